// fuzz/targets/letterfile.cpp — VEXLO.DAT as the game reads it: the first byte sets how many
// games a day the configuration asks for (1..7), the rest is the file.
#include <cstdint>

#include "fuzz/support.h"
#include "formats/letterfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int games = 1 + data[0] % formats::kSegments;
    fuzzsupport::WriteScratchFile(formats::kLetterFileName, fuzzsupport::AsText(data + 1, size - 1));
    formats::DayLines lines{};
    std::string error;
    const auto status = formats::ReadLetterFile(fuzzsupport::ScratchPath(formats::kLetterFileName), lines,
                                                formats::kSegmentLength * games, &error);
    if (status != formats::ReadStatus::Ok) return 0;
    for (int day = 1; day <= formats::kDays; ++day) {
        for (int segment = 1; segment <= formats::kSegments; ++segment) {
            const std::string letters = formats::Segment(lines[day], segment);
            fuzzsupport::Require(letters.size() <= static_cast<size_t>(formats::kSegmentLength),
                                 "a segment is at most 38 letters");
        }
    }
    return 0;
}
