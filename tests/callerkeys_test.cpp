// tests/callerkeys_test.cpp — the caller's key decoder: escape sequences of cursor and function
// keys become one ignored key, a lone ESC becomes ESC after its time-out, and everything else is
// a key as it is. Each case is also fed one byte per tick and split at every offset, since a
// line delivers arbitrary chunks. Time is passed in; nothing here sleeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/callerkeys.h"
#include "doorkit/platform/platform.h"

namespace {

using doorkit::CallerKeyDecoder;
using doorkit::kEscapeTimeoutTicks;
using doorkit::kIgnoredKey;

const std::string kEscKey = "\x1b";

// Feeds bytes at tick `at`, then lets the time-out pass, and collects every key.
std::vector<std::string> KeysOf(const std::string& bytes, size_t splitAt = std::string::npos) {
    CallerKeyDecoder decoder;
    std::vector<std::string> keys;
    const auto take = [&] {
        while (decoder.KeyReady()) keys.push_back(decoder.TakeKey());
    };
    int32_t now = 100;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == splitAt) take();  // a second read of the line, same tick
        decoder.Feed(static_cast<uint8_t>(bytes[i]), now);
    }
    take();
    decoder.Expire(now + kEscapeTimeoutTicks);
    take();
    return keys;
}

struct KeyCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> keys;
};

class CallerKeysTest : public testing::TestWithParam<KeyCase> {};

TEST_P(CallerKeysTest, DecodesWholeAndSplitAtEveryOffset) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(KeysOf(c.bytes), c.keys);
    for (size_t split = 1; split < c.bytes.size(); ++split)
        EXPECT_EQ(KeysOf(c.bytes, split), c.keys) << "split at " << split;
}

const std::string I = kIgnoredKey;

INSTANTIATE_TEST_SUITE_P(
    Table, CallerKeysTest,
    testing::Values(
        KeyCase{"PlainKeys", "aB3\r", {"a", "B", "3", "\r"}}, KeyCase{"CursorRightIsOneIgnoredKey", "\x1b[C", {I}},
        KeyCase{"EveryArrow", "\x1b[A\x1b[B\x1b[C\x1b[D", {I, I, I, I}},
        KeyCase{"ParametersAndModifiers", "\x1b[1;5Dx", {I, "x"}}, KeyCase{"PrivateParameter", "\x1b[?25l", {I}},
        KeyCase{"EditingKeyWithTilde", "\x1b[3~q", {I, "q"}}, KeyCase{"Ss3ArrowAndF1", "\x1bOA\x1bOP", {I, I}},
        KeyCase{"LoneEscAfterTimeOut", "\x1b", {kEscKey}}, KeyCase{"EscThenLetterIsBoth", "\x1bx", {kEscKey, "x"}},
        KeyCase{"TwoEscs", "\x1b\x1b", {kEscKey, kEscKey}}, KeyCase{"EscThenSequence", "\x1b\x1b[C", {kEscKey, I}},
        KeyCase{"ControlByteCutsCsiShort", "\x1b[1\r", {"\r"}}, KeyCase{"EscCutsCsiShort", "\x1b[1\x1b[Dz", {I, "z"}},
        KeyCase{"ControlByteCutsSs3Short", "\x1bO\r", {"\r"}}, KeyCase{"CsiCutShortAtEndIsDropped", "\x1b[12", {}},
        KeyCase{"Ss3CutShortAtEndIsDropped", "\x1bO", {}},
        KeyCase{"HighBytesAreKeys", "\x9b\xff\x80", {"\x9b", "\xff", "\x80"}},
        KeyCase{"NulIsAKey", std::string("\0a", 2), {std::string(1, '\0'), "a"}},
        // However long, a CSI is passed over whole: none of its tail reaches a prompt.
        KeyCase{"LongCsiIsPassedOverWhole", "\x1b[" + std::string(40, '1') + "Z", {I}},
        KeyCase{"LongCsiBeforeTildeLeaksNothing", "\x1b[" + std::string(34, '1') + "3~5", {I, "5"}},
        KeyCase{"LongCsiStillCutShortByAControlByte", "\x1b[" + std::string(50, ';') + "\r", {"\r"}},
        // The Linux console's and PuTTY's F1..F5: the letter after "[[" is no column choice.
        KeyCase{"LinuxConsoleF1ToF5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[Ex", {I, I, I, I, I, "x"}},
        // X10 mouse report: ESC [ M, then button, column and row as 32 + value; the high ones
        // pass 127.
        KeyCase{"MouseX10Report", "\x1b[M !!\x1b[M#\xff\xa0y", {I, I, "y"}},
        KeyCase{"MouseX10ReportOfLetters", "\x1b[MABCd", {I, "d"}},
        KeyCase{"MouseSgrPressAndRelease", "\x1b[<0;12;5M\x1b[<0;12;5mq", {I, I, "q"}},
        KeyCase{"MouseUrxvtReport", "\x1b[32;12;5Mq", {I, "q"}},
        KeyCase{"OscEndedByBel", "\x1b]0;Some Title\x07y", {I, "y"}},
        KeyCase{"OscEndedBySt", "\x1b]11;rgb:0000/0000/0000\x1b\\y", {I, "y"}},
        KeyCase{"DcsAnswer", "\x1bP1$r0;1m\x1b\\n", {I, "n"}},
        KeyCase{"SosPmApcStrings",
                "\x1bXsos\x1b\\\x1b^pm\x1b\\\x1b_apc\x07"
                "a",
                {I, I, I, "a"}},
        KeyCase{"StringWithControlBytesAndHighBytes", "\x1b]52;c;\r\n\x9b\xffYN\x07Y", {I, "Y"}},
        KeyCase{"EscInsideAStringEndsItAndStartsASequence", "\x1b]abc\x1b[Dz", {I, I, "z"}},
        KeyCase{"StringCutShortAtEndIsDropped", "\x1b]0;title", {}},
        KeyCase{"BracketedPasteMarkersAroundText", "\x1b[200~ab\x1b[201~", {I, "a", "b", I}},
        KeyCase{"CrLfIsOneEnter", "1\r\n2", {"1", "\r", "2"}},
        KeyCase{"CrNulIsOneEnter",
                std::string("1\r\0"
                            "2",
                            4),
                {"1", "\r", "2"}},
        KeyCase{"TwoEntersAsCrLf", "\r\n\r\n", {"\r", "\r"}}, KeyCase{"LfAloneStaysAKey", "a\nb", {"a", "\n", "b"}},
        KeyCase{"LfAfterAKeyAfterCrStays", "\rx\n", {"\r", "x", "\n"}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return p.param.name; });

TEST(CallerKeys, LoneEscWaitsOutItsTimeOut) {
    CallerKeyDecoder decoder;
    decoder.Feed(0x1b, 1000);
    EXPECT_EQ(decoder.TicksUntilDue(1000), kEscapeTimeoutTicks);
    decoder.Expire(1000 + kEscapeTimeoutTicks - 1);
    EXPECT_FALSE(decoder.KeyReady());
    EXPECT_EQ(decoder.TicksUntilDue(1000 + kEscapeTimeoutTicks - 1), 1);
    decoder.Expire(1000 + kEscapeTimeoutTicks);
    EXPECT_EQ(decoder.TakeKey(), kEscKey);
    EXPECT_EQ(decoder.TicksUntilDue(1000 + kEscapeTimeoutTicks), std::nullopt);
}

TEST(CallerKeys, AKeyTypedAfterTheTimeOutIsAKey) {
    // ESC, then "[" and "C" typed slowly by hand: the ESC key, then two ordinary keys.
    CallerKeyDecoder decoder;
    std::vector<std::string> keys;
    int32_t now = 50;
    for (char c : std::string("\x1b[C")) {
        decoder.Feed(static_cast<uint8_t>(c), now);
        now += kEscapeTimeoutTicks;
    }
    decoder.Expire(now);
    while (decoder.KeyReady()) keys.push_back(decoder.TakeKey());
    EXPECT_EQ(keys, (std::vector<std::string>{kEscKey, "[", "C"}));
}

TEST(CallerKeys, ASequenceArrivingSlowlyButSteadilyStaysWhole) {
    CallerKeyDecoder decoder;
    int32_t now = 0;
    for (char c : std::string("\x1b[12;5~")) {
        decoder.Feed(static_cast<uint8_t>(c), now);
        now += kEscapeTimeoutTicks - 1;
    }
    EXPECT_EQ(decoder.TakeKey(), kIgnoredKey);
    EXPECT_FALSE(decoder.KeyReady());
}

TEST(CallerKeys, TimeOutAcrossMidnight) {
    // The tick counter wraps at midnight; the ESC read just before it still times out once.
    CallerKeyDecoder decoder;
    decoder.Feed(0x1b, doorkit::kTicksPerDay - 2);
    decoder.Expire(3);
    EXPECT_FALSE(decoder.KeyReady());
    decoder.Expire(kEscapeTimeoutTicks - 2);
    EXPECT_EQ(decoder.TakeKey(), kEscKey);
}

TEST(CallerKeys, ResetForgetsAnOpenSequence) {
    CallerKeyDecoder decoder;
    decoder.Feed(0x1b, 0);
    decoder.Feed('[', 0);
    decoder.Reset();
    decoder.Feed('C', 0);
    EXPECT_EQ(decoder.TakeKey(), "C");
}

}  // namespace
