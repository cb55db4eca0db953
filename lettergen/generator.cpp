// lettergen/generator.cpp — the built-in letter sets and the drawing of the month's streams.
#include "lettergen/generator.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <limits>

namespace lettergen {

namespace {

// 38 rows of 30 letters; every quoted group of six is one slot ("*" is a wildcard). The sets
// start at rows 1, 8 (letter 19), 16 (letter 7), 23 (letter 25) and 31 (letter 13).
// The table keeps its rows: five slots a row, as the table is laid out.
// clang-format off
constexpr char kLetterTableText[] =
    "PRI*RR" "NUWTOO" "CEIITL" "AEAE*E" "AEMGEU"  // row 1
    "FSRYIP" "ATSRFI" "IMIETT" "AIN*LF" "HODRNL"  // row 2
    "HOR*LN" "HOTDND" "WVORRG" "AENGMN" "*PNDB*"  // row 3
    "ET*LIC" "EEEEEE" "*EDRTA" "OOOTUT" "A*AFSR"  // row 4
    "FSRYIP" "AASRFT" "IIIIII" "ARISFY" "HODRNL"  // row 5
    "EAOEGT" "HOTDND" "WVOR*G" "AENGMN" "ISCTEP"  // row 6
    "HHLRDO" "NNENDA" "NTCSEC" "JKBXZ*" "T*TOEM"  // row 7
    "ETPLIC" "**S*L*" "IRIETT" "ARISFY" "HODRNL"  // row 8
    "PRI*RR" "NUWTOO" "CEIITL" "AEAE*E" "AEMGEU"  // row 9
    "FSRYIP" "A*SRFI" "IMIETT" "**N***" "HODRNL"  // row 10
    "HOR*LN" "HOTDND" "WVORRG" "AENGMN" "*P**B*"  // row 11
    "ET*LIC" "E*EEEE" "**D*T*" "OOOTUT" "A*AFSR"  // row 12
    "FSRYIP" "*ASRFT" "III*II" "ARISFY" "HODRNL"  // row 13
    "**O*G*" "HOTDND" "WVOR*G" "AENGMN" "******"  // row 14
    "HHLRDO" "NNENDA" "NTCSEC" "JKBXZ*" "T*TOEM"  // row 15
    "ETPLIC" "**S*L*" "IRIETT" "ARISFY" "HODRNL"  // row 16
    "PRI*RR" "NUWTOO" "CEIITL" "AEAE*E" "AEMGEU"  // row 17
    "FSRYIP" "A*SRFI" "IMIETT" "**N***" "HODRNL"  // row 18
    "HOR*LN" "HOTDND" "*****G" "AENGMN" "*P**B*"  // row 19
    "ET*LIC" "E*EEEE" "**D*T*" "OOOTUT" "A*AFSR"  // row 20
    "FSRYIP" "AASRFT" "II*III" "ARISFY" "HODRNL"  // row 21
    "**O*G*" "HOTDND" "WVOR*G" "AENGMN" "ISCTEP"  // row 22
    "HHLRDO" "NNENDA" "NTCSEC" "JKBXZ*" "T*TOEM"  // row 23
    "ETPLIC" "**S***" "*RIETT" "ARISFY" "HODRNL"  // row 24
    "PRI*RR" "NUWTOO" "CEIITL" "AEAE*E" "AEMGEU"  // row 25
    "FSRYIP" "*E**A*" "IMIETT" "**N***" "HODRNL"  // row 26
    "HOR*LN" "HOTDND" "WVORRG" "AENGMN" "*P**B*"  // row 27
    "ET*LIC" "E*EEEE" "**D*T*" "OOOTUT" "A*AFSR"  // row 28
    "FSRYIP" "AASRFT" "*I*III" "ARISFY" "HODRNL"  // row 29
    "**O*G*" "HOTDND" "WVOR*G" "AENGMN" "ISCTEP"  // row 30
    "HHLRDO" "NNENDA" "NTCSEC" "JKBXZ*" "T*TOEM"  // row 31
    "ETPLIC" "***A**" "IRIETT" "ARISFY" "HODRNL"  // row 32
    "PRI*RR" "NUWTO*" "CEIIT*" "AEAE*E" "AEM*EU"  // row 33
    "F*RYIP" "A*SRF*" "IMIETT" "**N*A*" "HODRN*"  // row 34
    "HOR*L*" "HOT*ND" "WVO*RG" "AENGMN" "*P**B*"  // row 35
    "ET*LIC" "E**A**" "**D*T*" "OO*TUT" "A*AFSR"  // row 36
    "FSR*IP" "A*SRFT" "*I*III" "ARIS*Y" "HO*RNL"  // row 37
    "**O*G*" "HOT*ND" "*VOR*G" "A*NG*N" "ISCTEP";  // row 38
// clang-format on

static_assert(sizeof(kLetterTableText) - 1 == kLetterSets * kSetLetters);

}  // namespace

const std::string_view LetterTable(kLetterTableText, sizeof(kLetterTableText) - 1);

SlotLetters LoadLetterSet(int letterSet) {
    letterSet = std::clamp(letterSet, 1, kLetterSets);
    std::size_t first = static_cast<std::size_t>(letterSet - 1) * kSetLetters;
    SlotLetters slots{};
    for (int t = 0; t < kSlots; ++t) {
        for (int a = 0; a < kAlternatives; ++a) {
            slots[t][a] = LetterTable[first + static_cast<std::size_t>(t * kAlternatives + a)];
        }
    }
    return slots;
}

double SeededUniform::Next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

std::uint64_t SeedFromClock() {
    auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto mono = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return wall ^ (mono << 32 | mono >> 32);
}

// The draws must be the same on every machine, since league boards draw their letters apart
// from one seed: the Mersenne Twister is fixed by the standard, u is exact (53 bits), and n * u
// is one IEEE-754 double multiplication, which rounds alike wherever doubles are evaluated as
// doubles. A build that would evaluate it in wider registers (x87) is refused here.
static_assert(std::numeric_limits<double>::is_iec559, "the draws need IEEE-754 doubles");
static_assert(FLT_EVAL_METHOD == 0, "the draws need doubles evaluated as doubles (SSE2, not x87)");

int DrawOneTo(UniformSource& source, int n) {
    int drawn = static_cast<int>(std::floor(n * source.Next()));
    return std::clamp(drawn, 0, n - 1) + 1;
}

DaySegments GenerateDay(const SlotLetters& slots, UniformSource& source) {
    DaySegments segments;
    for (auto& text : segments) {
        std::bitset<kSlots> used;
        text.reserve(formats::kSegmentLength);
        for (int letter = 0; letter < formats::kSegmentLength; ++letter) {
            int t = DrawOneTo(source, kSlots);
            while (used[t - 1]) t = DrawOneTo(source, kSlots);
            used[t - 1] = true;
            int a = DrawOneTo(source, kAlternatives);
            text.push_back(slots[t - 1][a - 1]);
        }
    }
    return segments;
}

std::string JoinDayLine(const DaySegments& segments) {
    std::string line;
    line.reserve(formats::kLineLength);
    for (const auto& text : segments) line += text;
    return line;
}

formats::DayLines GenerateLetterFile(const SlotLetters& slots, UniformSource& source,
                                     const std::function<void(int day)>& onDay) {
    formats::DayLines lines;
    for (int day = 1; day <= formats::kDays; ++day) {
        lines[day] = JoinDayLine(GenerateDay(slots, source));
        if (onDay) onDay(day);
    }
    return lines;
}

}  // namespace lettergen
