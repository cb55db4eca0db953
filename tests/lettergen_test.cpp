// tests/lettergen_test.cpp — the built-in letter sets, the choice of set from configuration line
// 9, and the drawing of the month's streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lettergen/generator.h"

namespace {

using formats::DayLines;
using lettergen::DaySegments;
using lettergen::SlotLetters;

std::string SlotText(const SlotLetters& slots, int slot) {
    return std::string(slots[slot - 1].begin(), slots[slot - 1].end());
}

// True when every letter of `segment` can be credited to a different slot that holds it among
// its alternatives, all 38 slots used: a perfect bipartite matching of letters to slots. Letters
// repeat across slots, so counting letters alone would not do.
bool TakesOneLetterFromEverySlot(const std::string& segment, const SlotLetters& slots) {
    if (segment.size() != static_cast<std::size_t>(lettergen::kSlots)) return false;
    std::vector<int> letterOfSlot(lettergen::kSlots, -1);
    std::function<bool(int, std::vector<bool>&)> place = [&](int letter, std::vector<bool>& seen) {
        for (int t = 0; t < lettergen::kSlots; ++t) {
            const auto& alternatives = slots[t];
            if (seen[t] || std::find(alternatives.begin(), alternatives.end(), segment[letter]) == alternatives.end()) {
                continue;
            }
            seen[t] = true;
            if (letterOfSlot[t] < 0 || place(letterOfSlot[t], seen)) {
                letterOfSlot[t] = letter;
                return true;
            }
        }
        return false;
    };
    for (int letter = 0; letter < lettergen::kSlots; ++letter) {
        std::vector<bool> seen(lettergen::kSlots, false);
        if (!place(letter, seen)) return false;
    }
    return true;
}

DayLines GenerateWithSeed(int letterSet, std::uint64_t seed) {
    lettergen::SeededUniform source(seed);
    return lettergen::GenerateLetterFile(lettergen::LoadLetterSet(letterSet), source, {});
}

// Draws from a script first, then from a seeded generator, counting every draw.
class ScriptedSource : public lettergen::UniformSource {
public:
    explicit ScriptedSource(std::vector<double> script) : script_(std::move(script)) {}
    double Next() override {
        ++draws;
        if (next_ < script_.size()) return script_[next_++];
        return rest_.Next();
    }
    int draws = 0;

private:
    std::vector<double> script_;
    std::size_t next_ = 0;
    lettergen::SeededUniform rest_{1};
};

// The value that selects number `k` (1..n) of a draw ⌊n × u⌋ + 1, from inside its interval.
double Selecting(int k, int n) { return (k - 0.5) / n; }

struct SetFacts {
    int letterSet;
    int wildcards;
    int slotsWithWildcard;
};

const SetFacts kSetFacts[] = {
    {1, 16, 12}, {2, 35, 17}, {3, 36, 16}, {4, 37, 16}, {5, 54, 30},
};

TEST(LetterTable, HoldsFiveSetsOfCapitalsAndWildcards) {
    ASSERT_EQ(lettergen::LetterTable.size(), 1140u);
    for (char c : lettergen::LetterTable) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '*') << "unexpected letter " << c;
    }
}

TEST(LetterTable, WildcardsPerSetMatchTheTable) {
    for (const auto& facts : kSetFacts) {
        SCOPED_TRACE("letter set " + std::to_string(facts.letterSet));
        SlotLetters slots = lettergen::LoadLetterSet(facts.letterSet);
        int wildcards = 0;
        int slotsWithWildcard = 0;
        for (const auto& alternatives : slots) {
            auto inSlot = std::count(alternatives.begin(), alternatives.end(), '*');
            wildcards += static_cast<int>(inSlot);
            slotsWithWildcard += inSlot > 0 ? 1 : 0;
        }
        EXPECT_EQ(wildcards, facts.wildcards);
        EXPECT_EQ(slotsWithWildcard, facts.slotsWithWildcard);
    }
}

TEST(LetterTable, KnownSlots) {
    struct Case {
        int letterSet;
        int slot;
        const char* letters;
    };
    const Case cases[] = {
        {1, 1, "PRI*RR"},   // the very first slot
        {1, 17, "EEEEEE"},  // so every set-1 stream has an E
        {1, 23, "IIIIII"},  // and an I
        {2, 1, "ARISFY"},   // set 2 starts in the middle of row 8
        {5, 38, "ISCTEP"},  // the last six letters of the table
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SlotText(lettergen::LoadLetterSet(c.letterSet), c.slot), c.letters)
            << "set " << c.letterSet << " slot " << c.slot;
    }
}

TEST(LetterTable, SetNumbersOutsideOneToFiveAreLimited) {
    EXPECT_EQ(lettergen::LoadLetterSet(0), lettergen::LoadLetterSet(1));
    EXPECT_EQ(lettergen::LoadLetterSet(9), lettergen::LoadLetterSet(5));
    EXPECT_NE(lettergen::LoadLetterSet(4), lettergen::LoadLetterSet(5));
}

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfTheLine) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"3", 3},  {"  12abc", 12}, {"2.5", 2.5}, {"1.5 sets", 1.5}, {"-2", -2}, {"+4", 4},  {".5", 0.5},
        {"7.", 7}, {"1.2.3", 1.2},  {"", 0},      {"abc", 0},        {"-", 0},   {"\t5", 5}, {"x5", 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(lettergen::LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LetterSetFromLine, LimitsAndRoundsHalfToEven) {
    struct Case {
        const char* line9;
        int letterSet;
    };
    const Case cases[] = {
        {"1", 1},   {"0", 1},    {"", 1},     {"none", 1}, {"-3", 1},      {"5", 5},   {"7", 5},
        {"99", 5},  {"3", 3},    {"2", 2},    {"4", 4},    {"2.5", 3},     {"1.5", 1}, {"3.5", 3},
        {"4.5", 5}, {"2.51", 3}, {"2.49", 2}, {"3.6", 4},  {" 4 hard", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats::LetterSetFromLine(c.line9), c.letterSet) << '"' << c.line9 << '"';
    }
}

TEST(DrawOneTo, CoversOneToNAndNeverLeavesIt) {
    struct Case {
        double u;
        int n;
        int drawn;
    };
    const Case cases[] = {
        {0.0, 38, 1},
        {std::nextafter(1.0, 0.0), 38, 38},
        {std::nextafter(1.0, 0.0), 6, 6},
        {Selecting(17, 38), 38, 17},
        {1.0 / 6, 6, 2},
    };
    for (const auto& c : cases) {
        ScriptedSource source({c.u});
        EXPECT_EQ(lettergen::DrawOneTo(source, c.n), c.drawn) << "u " << c.u << " n " << c.n;
    }
}

TEST(SeededUniform, StaysInsideZeroToOne) {
    lettergen::SeededUniform source(12345);
    double low = 1;
    double high = 0;
    for (int i = 0; i < 100000; ++i) {
        double u = source.Next();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);
}

TEST(GenerateLetterFile, EveryStreamTakesOneLetterFromEachSlotOfItsSet) {
    for (const auto& facts : kSetFacts) {
        SCOPED_TRACE("letter set " + std::to_string(facts.letterSet));
        SlotLetters slots = lettergen::LoadLetterSet(facts.letterSet);
        DayLines lines = GenerateWithSeed(facts.letterSet, 1000u + static_cast<unsigned>(facts.letterSet));
        for (int day = 1; day <= formats::kDays; ++day) {
            ASSERT_EQ(lines[day].size(), static_cast<std::size_t>(formats::kLineLength));
            for (int k = 1; k <= formats::kSegments; ++k) {
                std::string segment = formats::Segment(lines[day], k);
                EXPECT_TRUE(TakesOneLetterFromEverySlot(segment, slots))
                    << "day " << day << " segment " << k << ": " << segment;
                EXPECT_LE(std::count(segment.begin(), segment.end(), '*'), facts.slotsWithWildcard);
            }
        }
    }
}

// The check above is only worth something if it rejects streams that break the make-up.
TEST(GenerateLetterFile, SlotCheckRejectsBrokenStreams) {
    SlotLetters set1 = lettergen::LoadLetterSet(1);
    std::string good = formats::Segment(GenerateWithSeed(1, 7)[1], 1);
    ASSERT_TRUE(TakesOneLetterFromEverySlot(good, set1));

    std::string allE(38, 'E');
    std::string noE = good;
    for (char& c : noE) {
        if (c == 'E') c = 'R';  // slot 17 has nothing but E
    }
    std::string withQ = good;
    withQ[5] = 'Q';
    EXPECT_FALSE(TakesOneLetterFromEverySlot(allE, set1));
    EXPECT_FALSE(TakesOneLetterFromEverySlot(noE, set1));
    EXPECT_FALSE(TakesOneLetterFromEverySlot(withQ, set1));
    EXPECT_FALSE(TakesOneLetterFromEverySlot(good.substr(1), set1));
    EXPECT_FALSE(TakesOneLetterFromEverySlot(std::string(38, '*'), lettergen::LoadLetterSet(5)));
}

TEST(GenerateLetterFile, DrawsSlotThenAlternativeAndRedrawsUsedSlots) {
    SlotLetters set1 = lettergen::LoadLetterSet(1);
    ScriptedSource source({
        Selecting(1, 38), Selecting(1, 6),   // slot 1, alternative 1: P
        Selecting(1, 38),                    // slot 1 again: used, so drawn again
        Selecting(2, 38), Selecting(6, 6),   // slot 2, alternative 6: O
        Selecting(17, 38), Selecting(3, 6),  // slot 17: E
    });
    DaySegments day = lettergen::GenerateDay(set1, source);
    EXPECT_EQ(day[0].substr(0, 3), std::string() + set1[0][0] + set1[1][5] + set1[16][2]);
    EXPECT_EQ(day[0].substr(0, 3), "POE");
    // 38 letters of 7 segments each need at least a slot and an alternative draw.
    EXPECT_GE(source.draws, 2 * 38 * 7 + 1);
}

TEST(GenerateLetterFile, DaysFollowOneAnotherInTheDrawOrder) {
    SlotLetters set2 = lettergen::LoadLetterSet(2);
    lettergen::SeededUniform byDay(77);
    DaySegments day1 = lettergen::GenerateDay(set2, byDay);
    DaySegments day2 = lettergen::GenerateDay(set2, byDay);
    DayLines whole = GenerateWithSeed(2, 77);
    EXPECT_EQ(whole[1], lettergen::JoinDayLine(day1));
    EXPECT_EQ(whole[2], lettergen::JoinDayLine(day2));
}

TEST(GenerateLetterFile, WritesAllThirtyOneDaysAndReportsEachInOrder) {
    lettergen::SeededUniform source(3);
    std::vector<int> reported;
    DayLines lines =
        lettergen::GenerateLetterFile(lettergen::LoadLetterSet(1), source, [&](int day) { reported.push_back(day); });
    std::vector<int> expected;
    for (int day = 1; day <= 31; ++day) expected.push_back(day);
    EXPECT_EQ(reported, expected);
    EXPECT_TRUE(lines[0].empty());
    EXPECT_EQ(lines[31].size(), 266u);  // day 31 exists in every month
}

TEST(GenerateLetterFile, SameSeedSameMonthOtherSeedOtherMonth) {
    EXPECT_EQ(GenerateWithSeed(3, 42), GenerateWithSeed(3, 42));
    EXPECT_NE(GenerateWithSeed(3, 42), GenerateWithSeed(3, 43));
    EXPECT_NE(GenerateWithSeed(3, 42), GenerateWithSeed(4, 42));
}

TEST(GenerateLetterFile, SegmentsOfADayAreDrawnIndependently) {
    DayLines lines = GenerateWithSeed(1, 5);
    for (int day = 1; day <= formats::kDays; ++day) {
        std::set<std::string> distinct;
        for (int k = 1; k <= formats::kSegments; ++k) {
            distinct.insert(formats::Segment(lines[day], k));
        }
        EXPECT_EQ(distinct.size(), 7u) << "day " << day;
    }
}

// Each slot gives a wildcard with the share of "*" among its alternatives, so a segment holds
// on average the set's wildcard count divided by 6: 16/6 for set 1, 9 for set 5.
TEST(GenerateLetterFile, WildcardsAverageTheSetsShare) {
    for (const auto& facts : kSetFacts) {
        DayLines lines = GenerateWithSeed(facts.letterSet, 2024);
        double total = 0;
        for (int day = 1; day <= formats::kDays; ++day) {
            total += static_cast<double>(std::count(lines[day].begin(), lines[day].end(), '*'));
        }
        double perSegment = total / (formats::kDays * formats::kSegments);
        EXPECT_NEAR(perSegment, facts.wildcards / 6.0, 0.6) << "letter set " << facts.letterSet;
    }
}

// The slots come in random order: set 1's slot 34 (J K B X Z *) is its only source of J, K, X
// and Z, so where those letters stand shows where the slot went.
TEST(GenerateLetterFile, SlotsComeInRandomOrder) {
    DayLines lines = GenerateWithSeed(1, 99);
    std::set<std::size_t> positions;
    for (int day = 1; day <= formats::kDays; ++day) {
        for (int k = 1; k <= formats::kSegments; ++k) {
            std::string segment = formats::Segment(lines[day], k);
            std::size_t at = segment.find_first_of("JKXZ");
            if (at != std::string::npos) positions.insert(at);
        }
    }
    EXPECT_GE(positions.size(), 30u);
}

}  // namespace
