// tests/telnet_test.cpp — the telnet layer alone: what we offer, how we answer, what the caller's
// bytes become, and what goes out on the wire.
#include <gtest/gtest.h>

#include "doorkit/platform/telnet.h"

namespace {

constexpr char IAC = '\xFF';
constexpr char DONT = '\xFE';
constexpr char DO = '\xFD';
constexpr char WONT = '\xFC';
constexpr char WILL = '\xFB';
constexpr char SB = '\xFA';
constexpr char SE = '\xF0';
constexpr char ECHO = 1;
constexpr char SGA = 3;
constexpr char BINARY = 0;
constexpr char TTYPE = 24;
constexpr char NAWS = 31;
constexpr char COMPRESS2 = 86;
// "hello" as one zlib stream, as a caller compressing its side (MCCP) sends it.
const std::string kCompressedHello("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);

std::string Bytes(std::initializer_list<char> bytes) { return std::string(bytes); }

struct Wire {
    std::string sent;
    doorkit::TelnetCodec codec{[this](std::string_view raw) { sent.append(raw); }};
};

TEST(Telnet, OffersEchoGoAheadSuppressionAndBinary) {
    Wire wire;
    wire.codec.Start();
    const std::string& s = wire.sent;
    for (const std::string& expected : {Bytes({IAC, WILL, ECHO}), Bytes({IAC, WILL, SGA}), Bytes({IAC, DO, SGA}),
                                        Bytes({IAC, WILL, BINARY}), Bytes({IAC, DO, BINARY})})
        EXPECT_NE(s.find(expected), std::string::npos);
    EXPECT_EQ(s.size(), 15u);
}

struct AnswerCase {
    std::string name;
    std::string received;
    std::string answer;  // what we send back
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class TelnetAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(TelnetAnswerTest, AnswersTheCallersNegotiation) {
    Wire wire;
    wire.codec.Start();
    wire.sent.clear();
    std::string data;
    wire.codec.Receive(GetParam().received, data);
    EXPECT_EQ(wire.sent, GetParam().answer);
    EXPECT_EQ(data, "");
}

INSTANTIATE_TEST_SUITE_P(Table, TelnetAnswerTest,
                         testing::Values(
                             // Agreement to what we offered needs no answer.
                             AnswerCase{"AgreesToOurEcho", Bytes({IAC, DO, ECHO}), ""},
                             AnswerCase{"AgreesToBinaryBothWays", Bytes({IAC, DO, BINARY, IAC, WILL, BINARY}), ""},
                             AnswerCase{"AgreesToSga", Bytes({IAC, DO, SGA, IAC, WILL, SGA}), ""},
                             // What we do not speak is refused.
                             AnswerCase{"RefusesTerminalType", Bytes({IAC, WILL, TTYPE}), Bytes({IAC, DONT, TTYPE})},
                             AnswerCase{"RefusesWindowSize", Bytes({IAC, DO, NAWS}), Bytes({IAC, WONT, NAWS})},
                             // The caller echoing too would double every key.
                             AnswerCase{"RefusesTheCallersEcho", Bytes({IAC, WILL, ECHO}), Bytes({IAC, DONT, ECHO})}),
                         [](const testing::TestParamInfo<AnswerCase>& p) { return p.param.name; });

struct InputCase {
    std::string name;
    std::vector<std::string> chunks;  // as they arrive from the socket
    std::string data;                 // what the kit reads
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class TelnetInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(TelnetInputTest, StripsCommandsAndFoldsEnter) {
    Wire wire;
    wire.codec.Start();
    std::string data;
    for (const std::string& chunk : GetParam().chunks) wire.codec.Receive(chunk, data);
    EXPECT_EQ(data, GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TelnetInputTest,
    testing::Values(
        InputCase{"Plain", {"hello"}, "hello"}, InputCase{"CrLfIsOneEnter", {"a\r\nb"}, "a\rb"},
        InputCase{"CrNulIsOneEnter", {std::string("a\r\0b", 4)}, "a\rb"},
        InputCase{"CrAloneStays", {"a\rb\r"}, "a\rb\r"}, InputCase{"EnterSplitAcrossReads", {"a\r", "\nb"}, "a\rb"},
        InputCase{"TwoEnters", {"\r\n\r\n"}, "\r\r"}, InputCase{"LfAloneStays", {"\n"}, "\n"},
        InputCase{"DoubledIacIsOneFF", {Bytes({'x', IAC, IAC, 'y'})}, "x\xFFy"},
        InputCase{"CommandInTheMiddle", {Bytes({'a', IAC, DO, ECHO, 'b'})}, "ab"},
        InputCase{"CommandSplitAcrossReads", {Bytes({'a', IAC}), Bytes({WILL}), Bytes({NAWS, 'b'})}, "ab"},
        InputCase{"SubnegotiationStripped", {Bytes({'a', IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, 'b'})}, "ab"},
        InputCase{"NopAndAreYouThereStripped", {Bytes({'a', IAC, '\xF1', IAC, '\xF6', 'b'})}, "ab"},
        // After the caller's compression marker its bytes are inflated (libtelnet through
        // zlib, bound when first needed), and plain again once its stream ends.
        InputCase{
            "CompressedStreamInflated", {Bytes({'a', IAC, SB, COMPRESS2, IAC, SE}) + kCompressedHello, "b"}, "ahellob"},
        // A sysop's Alt keys look like NUL + scan code or ESC + letter; from the caller they are
        // just bytes and stay so.
        InputCase{"NulAndEscPassThrough", {std::string("\0\x2D\x1bx", 4)}, std::string("\0\x2D\x1bx", 4)}),
    [](const testing::TestParamInfo<InputCase>& p) { return p.param.name; });

// A caller repeating a refused request for ever gets a bounded number of answers.
TEST(Telnet, AnswersToANegotiationStormAreBounded) {
    Wire wire;
    wire.codec.Start();
    wire.sent.clear();
    std::string storm, data;
    for (int i = 0; i < 100000; ++i) storm += Bytes({IAC, DO, static_cast<char>(40 + i % 200)});
    wire.codec.Receive(storm, data);
    EXPECT_EQ(data, "");
    EXPECT_GT(wire.sent.size(), 0u);
    EXPECT_LE(wire.sent.size(), doorkit::kMaxNegotiationAnswerBytes);
    // Data still goes out, escaped.
    wire.sent.clear();
    wire.codec.Send("\xFF");
    EXPECT_EQ(wire.sent, Bytes({IAC, IAC}));
}

// A BBS's socket: no offers, no answers; the caller's commands are still stripped, and once one
// has come, 0xFF is doubled.
TEST(Telnet, PassiveSendsNoCommandAndEscapesFromTheFirstCommandOn) {
    std::string sent;
    doorkit::TelnetCodec codec([&](std::string_view raw) { sent.append(raw); }, doorkit::TelnetCodec::Role::kPassive);
    codec.Start();
    EXPECT_EQ(sent, "");
    codec.Send(
        "\xFF"
        "a");
    EXPECT_EQ(sent,
              "\xFF"
              "a");
    EXPECT_FALSE(codec.CommandSeen());
    sent.clear();
    std::string data;
    codec.Receive(Bytes({'x', IAC, DO, ECHO, IAC, WILL, TTYPE, IAC, DO, NAWS, 'y', '\r', '\n'}), data);
    EXPECT_EQ(data, "xy\r");
    EXPECT_EQ(sent, "") << "not even a refusal";
    EXPECT_TRUE(codec.CommandSeen());
    codec.Send(
        "\xFF"
        "b");
    EXPECT_EQ(sent, Bytes({IAC, IAC, 'b'}));
}

TEST(Telnet, DoublesIacInWhatWeSend) {
    Wire wire;
    wire.codec.Send(
        std::string("a\xFF"
                    "b\r\n",
                    5));
    EXPECT_EQ(wire.sent, std::string("a\xFF\xFF"
                                     "b\r\n",
                                     6));
}

TEST(Telnet, SendsCp437BytesUnchanged) {
    Wire wire;
    std::string all;
    for (int b = 1; b < 255; ++b) all.push_back(static_cast<char>(b));
    wire.codec.Send(all);
    EXPECT_EQ(wire.sent, all);
}

}  // namespace
