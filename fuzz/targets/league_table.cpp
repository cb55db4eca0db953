// fuzz/targets/league_table.cpp — VEXLEAGUE.DAT, the league table, as the door reads it back.
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "league/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto table = league::DecodeTable(fuzzsupport::AsText(data, size), &error);
    if (!table) {
        fuzzsupport::Require(!error.empty(), "a refused table comes with a reason");
        return 0;
    }
    // What the door writes back reads back the same.
    const std::string written = league::EncodeTable(*table);
    const auto again = league::DecodeTable(written, &error);
    fuzzsupport::Require(again.has_value(), "a written table reads back");
    fuzzsupport::Require(league::EncodeTable(*again) == written, "a written table is stable");
    return 0;
}
