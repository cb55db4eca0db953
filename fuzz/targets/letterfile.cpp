// fuzz/targets/letterfile.cpp — VEXLO.DAT as the game reads it: the first byte sets how many
// games a day the configuration asks for (1..7), the rest is the file.
#include <cstdint>

#include "fuzz/support.h"
#include "formats/letterfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int games = 1 + data[0] % lettergen::kSegments;
    fuzzsupport::WriteScratchFile(lettergen::kLetterFileName, fuzzsupport::AsText(data + 1, size - 1));
    lettergen::DayLines lines{};
    std::string error;
    const auto status = lettergen::ReadLetterFile(fuzzsupport::ScratchPath(lettergen::kLetterFileName), lines,
                                                  lettergen::kSegmentLength * games, &error);
    if (status != lettergen::ReadStatus::Ok) return 0;
    for (int day = 1; day <= lettergen::kDays; ++day) {
        for (int segment = 1; segment <= lettergen::kSegments; ++segment) {
            const std::string letters = lettergen::Segment(lines[day], segment);
            fuzzsupport::Require(letters.size() <= static_cast<size_t>(lettergen::kSegmentLength),
                                 "a segment is at most 38 letters");
        }
    }
    return 0;
}
