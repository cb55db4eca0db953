// fuzz/targets/dropfile.cpp — a drop file of one kind, the kind its name chooses
// (VEXLO_FUZZ_DROPFILE_NAME, set per target): read as the door reads it, then made into the
// kit's texts as the game makes them.
#include <cstdint>

#include "doorkit/doorkit.h"
#include "doorkit/kitinternal.h"
#include "fuzz/support.h"
#include "game/doortexts.h"

#ifndef VEXLO_FUZZ_DROPFILE_NAME
#error "each drop-file target names its file"
#endif
#define VEXLO_FUZZ_TEXT(name) #name
#define VEXLO_FUZZ_NAME_OF(name) VEXLO_FUZZ_TEXT(name)

namespace {
const char* const kDropFileName = VEXLO_FUZZ_NAME_OF(VEXLO_FUZZ_DROPFILE_NAME);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteScratchFile(kDropFileName, fuzzsupport::AsText(data, size));
    // By its name in the current directory, as a BBS names it: the kind rules look at the
    // whole path, which must not be the scratch directory's.
    const fuzzsupport::InScratchDir inScratch;
    if (!doorkit::ReadDropFile(kDropFileName)) return 0;  // refused with the error line, as the door ends
    const doorkit::CallerInfo& caller = doorkit::callerInfo;
    fuzzsupport::Require(caller.dropFileRead, "a drop file that was read says so");
    for (char c : caller.userName)
        fuzzsupport::Require(static_cast<unsigned char>(c) >= 32 && c != 127, "no control byte in a name");
    const doorkit::DoorTexts texts = game::MakeDoorTexts(caller, 0);
    (void)common::LeadingInteger(texts[doorkit::kTextMinutesLeft]);
    (void)doorkit::ProperName(caller.userName);
    (void)doorkit::SplitText(caller.connectSpeed, 4, ',');
    return 0;
}
