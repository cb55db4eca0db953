// fuzz/targets/playerfile.cpp — VEXLO.ply as a call loads it, then ranked, searched and written
// back to an image: whatever was read, the image is 50 whole slots and reads back as itself.
#include <cstdint>

#include "fuzz/support.h"
#include "state/gamestate.h"
#include "formats/playerfile.h"
#include "store/playerstore.h"
#include "rules/ranking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteScratchFile(formats::kPlayerFileName, fuzzsupport::AsText(data, size));
    const fuzzsupport::InScratchDir inScratch;  // the player file is the door directory's
    state::ResetWorld();
    std::string error;
    if (!store::LoadPlayerTable(state::TheWorld(), &error)) return 0;
    formats::PlayerTable table = state::TheWorld().playerTable;
    rules::SortPlayerTable(table);
    const int row = store::FindPlayerRow(table, "Pat Player");
    fuzzsupport::Require(row == 0 || (row >= 2 && row <= 50), "the caller's row is 2..50 or none");
    const std::string image = formats::EncodePlayerTable(table);
    fuzzsupport::Require(image.size() == 50 * 84, "the image is 50 slots of 84 bytes");
    fuzzsupport::Require(formats::EncodePlayerTable(formats::DecodePlayerTable(image)) == image,
                         "a written image reads back as itself");
    return 0;
}
