// fuzz/targets/config_vexldat.cpp — VEXLO.CFG as vexldat reads it, down to the letter set that
// line 9 chooses.
#include <cstdint>

#include "fuzz/support.h"
#include "lettergen/genconfig.h"
#include "lettergen/generator.h"

// Takes the input through the line reader and the set choice, and loads the set only once its
// number has passed the range check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteScratchFile(lettergen::kConfigFileName, fuzzsupport::AsText(data, size));
    std::vector<std::string> lines;
    std::string error;
    // A refused file is an accepted outcome, so it ends this input without a finding.
    if (lettergen::ReadConfigLines(fuzzsupport::ScratchDir(), lines, &error) != lettergen::ConfigStatus::Ok) return 0;
    fuzzsupport::Require(lines.size() >= static_cast<size_t>(lettergen::kConfigLines), "13 lines read");
    const int set = formats::LetterSetFromLine(lines[lettergen::kLetterSetLine - 1]);
    fuzzsupport::Require(set >= 1 && set <= lettergen::kLetterSets, "a letter set of 1..5");
    (void)lettergen::LoadLetterSet(set);
    return 0;
}
