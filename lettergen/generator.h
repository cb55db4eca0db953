// lettergen/generator.h — the built-in letter sets and the month's letter streams.
//
// A letter set is 38 slots of 6 alternative letters. Every stream of 38 letters takes exactly
// one letter from each slot, the slots in random order, so every game follows the make-up of
// the set and only the order and the choice among a slot's alternatives vary.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "common/textnumber.h"
#include "formats/letterfile.h"

namespace lettergen {

inline constexpr int kLetterSets = 5;
inline constexpr int kSlots = formats::kSegmentLength;  // one letter from every slot makes a stream
inline constexpr int kAlternatives = 6;
inline constexpr int kSetLetters = kSlots * kAlternatives;  // 228

// The five sets back to back, 1140 letters: set s is letters 228 * (s - 1) + 1 .. 228 * s,
// slot t of a set its letters 6 * (t - 1) + 1 .. 6 * t.
extern const std::string_view LetterTable;

// Slot t (1..38), alternative a (1..6) is at [t - 1][a - 1].
using SlotLetters = std::array<std::array<char, kAlternatives>, kSlots>;
// The slots of letter set `letterSet`, limited to 1..5.
SlotLetters LoadLetterSet(int letterSet);

// The leading number of a text, read as the game reads VEXLO.CFG ("  12abc" gives 12, "2.5"
// gives 2.5); 0 when there is none.
using common::LeadingNumber;

// Draws u with 0 <= u < 1, one per call.
class UniformSource {
public:
    virtual ~UniformSource() = default;
    virtual double Next() = 0;
};

// The standard Mersenne Twister. The draw takes the top 53 bits of one output, so u is exactly
// uniform on the doubles k / 2^53 and can never be 1 (which some generate_canonical versions
// could return).
class SeededUniform : public UniformSource {
public:
    explicit SeededUniform(std::uint64_t seed) : engine_(seed) {}
    double Next() override;

private:
    std::mt19937_64 engine_;
};

// A seed from the clock for a run that need not be repeated: wall-clock and monotonic
// nanoseconds mixed, so two runs within the same second still differ.
std::uint64_t SeedFromClock();

// ⌊n × u⌋ + 1 for one draw: a number 1..n.
int DrawOneTo(UniformSource& source, int n);

using DaySegments = std::array<std::string, formats::kSegments>;

// One day: segments 1..7 in order; for each of the 38 letters a slot is drawn (drawn again while
// it has already given a letter to this segment), then one of its alternatives.
DaySegments GenerateDay(const SlotLetters& slots, UniformSource& source);
// The seven segments back to back, the day's line of the letter file.
std::string JoinDayLine(const DaySegments& segments);
// Days 1..31 in order, whatever the month's length; `onDay` (may be empty) hears each day once
// its letters are drawn.
formats::DayLines GenerateLetterFile(const SlotLetters& slots, UniformSource& source,
                                     const std::function<void(int day)>& onDay);

}  // namespace lettergen
