// tests/platform_test.cpp — the Linux platform pieces on real descriptors: the stream channel
// over a socket pair and a pipe pair (with and without telnet), the serial channel on a pseudo
// terminal, the tick clock's wait, the date, child programs and the end-of-call signals.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "common/cp437.h"
#include "doorkit/cp437.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "tests/fakes/fakes.h"

namespace {

// ---- Which descriptor is the caller's line --------------------------------------------------

TEST(CallerLine, SameTerminalSamePipeSameSocket) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pipeFds[2], otherPipe[2], sockets[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(pipe(otherPipe), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const std::string slaveName = ttyname(slave);

    doorkit::SetCallerLine({slave, pipeFds[1], sockets[0]}, "");
    const int slaveAgain = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    const int pipeCopy = dup(pipeFds[1]);
    EXPECT_TRUE(doorkit::IsCallerLine(slaveAgain)) << "the same terminal opened again";
    EXPECT_TRUE(doorkit::IsCallerLinePath(slaveName));
    EXPECT_TRUE(doorkit::IsCallerLine(pipeCopy)) << "a copy of the line's descriptor";
    EXPECT_TRUE(doorkit::IsCallerLine(pipeFds[0])) << "the other end of the same pipe";
    EXPECT_TRUE(doorkit::IsCallerLine(master)) << "either end of the caller's pty is that terminal";
    EXPECT_FALSE(doorkit::IsCallerLine(otherPipe[1]));
    EXPECT_FALSE(doorkit::IsCallerLine(sockets[1])) << "the peer of a socket pair is another socket";
    EXPECT_FALSE(doorkit::IsCallerLinePath("/dev/null"));
    EXPECT_FALSE(doorkit::IsCallerLine(-1));

    // A serial line named by its device: only looked at, never opened.
    doorkit::SetCallerLine({}, slaveName);
    EXPECT_TRUE(doorkit::IsCallerLine(slaveAgain));
    EXPECT_FALSE(doorkit::IsCallerLine(pipeCopy));
    doorkit::SetCallerLine({}, "");
    EXPECT_FALSE(doorkit::IsCallerLine(slaveAgain));

    for (int fd : {master, slave, slaveAgain, pipeCopy, pipeFds[0], pipeFds[1], otherPipe[0], otherPipe[1], sockets[0],
                   sockets[1]})
        close(fd);
}

// Reads what the peer end has within a short while (the channel wrote it already).
std::string ReadAvailable(int fd) {
    std::string all;
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN)) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads until `count` bytes have come (or the line is gone).
std::string ReadKeys(doorkit::CallerChannel& channel, size_t count) {
    std::string keys;
    for (int tries = 0; keys.size() < count && tries < 200; ++tries) {
        while (channel.CharsWaiting() && keys.size() < count) keys.push_back(static_cast<char>(channel.ReadChar()));
        if (keys.size() < count) usleep(1000);
    }
    return keys;
}

struct SocketPair {
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    int door() const { return fds[0]; }
    int caller() const { return fds[1]; }
    void HangUpCaller() {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(StreamChannel, CarriesBytesBothWays) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    EXPECT_TRUE(channel->IsOpen());
    EXPECT_FALSE(channel->CharsWaiting());
    EXPECT_EQ(channel->ReadChar(), 0);
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    channel->Send(all);
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()), all);
    WriteAll(pair.caller(), all);
    EXPECT_EQ(ReadKeys(*channel, 256), all);
    EXPECT_FALSE(channel->CarrierLost());
    EXPECT_GE(channel->PollFd(), 0);
}

// What the kit sends is gathered and leaves in one write at the next Flush (the kit's next wait),
// at a hang-up, at the close, or at once when it grows long.
TEST(StreamChannel, GathersSendsIntoOneWrite) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    channel->Send("\x1b[35m");
    channel->Send("\x1b[18;25H");
    channel->Send("A");
    EXPECT_EQ(ReadAvailable(pair.caller()), "") << "nothing written before the flush";
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()), "\x1b[35m\x1b[18;25HA");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()), "") << "nothing twice";
    channel->Send(std::string(20000, 'x'));
    EXPECT_EQ(ReadAvailable(pair.caller()).size(), 20000u) << "a long screen goes at once";
    channel->Send("bye");
    channel->SetDtr(false);
    EXPECT_EQ(ReadAvailable(pair.caller()), "bye") << "the last words go before the hang-up";
}

TEST(StreamChannel, CloseSendsWhatIsGathered) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->Send("Returning to BBS");
    channel->Close();
    EXPECT_EQ(ReadAvailable(pair.caller()), "Returning to BBS");
}

TEST(StreamChannel, ClosedFarEndIsCarrierLoss) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    WriteAll(pair.caller(), "ab");
    pair.HangUpCaller();
    EXPECT_TRUE(channel->CarrierLost());
    EXPECT_EQ(channel->PollFd(), -1);        // nothing left to wake a poll for: no spinning on EOF
    EXPECT_EQ(ReadKeys(*channel, 2), "ab");  // what came before the hang-up is still there
    channel->Send("nobody");                 // dropped, no SIGPIPE
}

TEST(StreamChannel, SendToAVanishedSocketIsCarrierLossWithoutSigpipe) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    pair.HangUpCaller();
    channel->Send("x");  // MSG_NOSIGNAL: EPIPE, not a signal
    channel->Flush();
    channel->Send("y");
    channel->Flush();
    EXPECT_TRUE(channel->CarrierLost());
}

TEST(StreamChannel, PipesWork) {
    doorkit::InstallSignalHandlers();  // SIGPIPE ignored, as in vexlo
    int toDoor[2], fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    auto channel = doorkit::MakeStreamChannel(toDoor[0], fromDoor[1], false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    WriteAll(toDoor[1], "key");
    EXPECT_EQ(ReadKeys(*channel, 3), "key");
    channel->Send("echo");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(fromDoor[0]), "echo");
    close(fromDoor[0]);
    channel->Send("lost");  // EPIPE
    channel->Flush();
    EXPECT_TRUE(channel->CarrierLost());
    close(toDoor[1]);
    channel->Close();
}

TEST(StreamChannel, LargeSendOnANonBlockingSocketArrivesWhole) {
    SocketPair pair;
    const int door = dup(pair.door());
    fcntl(door, F_SETFL, fcntl(door, F_GETFL) | O_NONBLOCK);
    auto channel = doorkit::MakeStreamChannel(door, door, false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    std::string big(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        while (received.size() < big.size()) {
            const ssize_t n = read(pair.caller(), buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
        }
    });
    channel->Send(big);
    reader.join();
    EXPECT_TRUE(received == big);
    EXPECT_FALSE(channel->CarrierLost());
}

// The stalled-line limit in force for one test, then the usual one again.
class StalledLineLimit {
public:
    explicit StalledLineLimit(std::chrono::milliseconds limit) { doorkit::SetStalledLineLimit(limit); }
    ~StalledLineLimit() { doorkit::SetStalledLineLimit(std::chrono::minutes(2)); }
};

// A caller whose connection died without closing takes no more bytes: the send gives up once
// the line has taken nothing for the limit, and the line counts as lost, so the call ends (and
// saves) instead of outliving the caller's time.
TEST(StreamChannel, ALineThatTakesNothingForTheLimitIsLost) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    StalledLineLimit limit(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    channel->Send(std::string(8 * 1024 * 1024, 'x'));  // far more than the socket holds
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(channel->CarrierLost());
    channel->Send("more");  // dropped at once
}

// A slow reader is not a dead one: every pause shorter than the limit, everything arrives.
TEST(StreamChannel, ASlowReaderWithinTheLimitGetsEverything) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    StalledLineLimit limit(std::chrono::milliseconds(400));
    const std::string big(2 * 1024 * 1024, 'y');
    size_t received = 0;
    std::thread reader([&] {
        char buffer[256 * 1024];
        while (received < big.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const ssize_t n = read(pair.caller(), buffer, sizeof buffer);
            if (n <= 0) break;
            received += static_cast<size_t>(n);
        }
    });
    channel->Send(big);
    reader.join();
    EXPECT_EQ(received, big.size());
    EXPECT_FALSE(channel->CarrierLost());
}

TEST(StreamChannel, HangingUpEndsASocketConnection) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    channel->SetDtr(false);
    char byte;
    EXPECT_EQ(read(pair.caller(), &byte, 1), 0);  // the caller sees the end
    EXPECT_TRUE(channel->CarrierLost());
}

TEST(StreamChannel, FlushDropsWaitingInput) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), false);
    WriteAll(pair.caller(), "typed ahead");
    usleep(1000);
    channel->FlushInput();
    EXPECT_FALSE(channel->CharsWaiting());
}

TEST(StreamChannel, TelnetNegotiatesStripsAndEscapes) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), true);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    const std::string offer = ReadAvailable(pair.caller());
    EXPECT_NE(offer.find("\xFF\xFB\x01"), std::string::npos);  // WILL ECHO
    EXPECT_NE(offer.find("\xFF\xFD\x03"), std::string::npos);  // DO SGA
    WriteAll(pair.caller(), std::string("\xFF\xFD\x01"
                                        "a\xFF\xFF"
                                        "b\r\0"
                                        "c\r\n\xFF\xFD\x18",
                                        15));
    EXPECT_EQ(ReadKeys(*channel, 5),
              "a\xFF"
              "b\rc");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()), "\xFF\xFC\x18");  // WONT TTYPE
    channel->Send("\xFF");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()), "\xFF\xFF");
}

// A BBS's socket (DOOR32.SYS, fd:N): nothing of telnet goes out until the caller shows the line
// speaks it; then 0xFF is doubled. What arrives is stripped either way, and never answered.
TEST(StreamChannel, PassiveTelnetSendsNoCommandAndEscapesOnlyOnceTheCallerSpeaksIt) {
    SocketPair pair;
    auto channel = doorkit::MakeStreamChannel(dup(pair.door()), dup(pair.door()), doorkit::LineTelnet::kPassive);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    channel->Send(
        "\xFF"
        "first");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()),
              "\xFF"
              "first");
    WriteAll(pair.caller(), std::string("a\xFF\xFD\x18"
                                        "b\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"
                                        "c",
                                        18));
    EXPECT_EQ(ReadKeys(*channel, 3), "abc");
    channel->Send(
        "\xFF"
        "next");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller()),
              "\xFF\xFF"
              "next");  // no WONT, no DONT: only the data
}

// Stdio on a pty whose reader has stopped (a connection that died silently in front of the
// BBS): the blocking write is given up once the line has taken nothing for the limit.
TEST(StreamChannel, APtyNobodyReadsIsLostAfterTheLimit) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    auto channel = doorkit::MakeStreamChannel(dup(slave), dup(slave), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    StalledLineLimit limit(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    channel->Send(std::string(4 * 1024 * 1024, 'x'));
    channel->Flush();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(channel->CarrierLost());
    close(master);
    close(slave);
}

// The BBS ends the call while the door is stuck writing to a pty nobody reads: the write stops
// at once (not after the limit), so the kit can save and leave.
TEST(StreamChannel, AnEndSignalStopsAWriteThePtyDoesNotTake) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    doorkit::InstallSignalHandlers();
    auto channel = doorkit::MakeStreamChannel(dup(slave), dup(slave), false);
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    channel->Send(std::string(4 * 1024 * 1024, 'x'));  // the stalled-line limit is two minutes
    channel->Flush();
    signaller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(doorkit::EndSignalReceived(), SIGTERM);
    EXPECT_TRUE(channel->CarrierLost());
    doorkit::ClearEndSignal();
    close(master);
    close(slave);
}

TEST(StreamChannel, ChildProgramsDoNotInheritTheLine) {
    SocketPair pair;
    const int door = dup(pair.door());
    auto channel = doorkit::MakeStreamChannel(door, door, false);
    const std::string test = "[ ! -e /proc/self/fd/" + std::to_string(door) + " ]";
    EXPECT_EQ(doorkit::RunChildProgram({"/bin/sh", "-c", test}, false), 0);
}

// ---- A terminal as the line ------------------------------------------------------------------

struct Pty {
    Pty() { EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0); }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    int master = -1;
    int slave = -1;
    char name[128] = {};
};

TEST(TtyChannel, RawWithHardwareFlowControlAndRestoredOnClose) {
    Pty pty;
    std::string error;
    auto channel = doorkit::MakeTtyChannel(pty.name, &error);
    ASSERT_TRUE(channel) << error;
    channel->SetCarrierMode(doorkit::CarrierMode::Watched);
    termios modes{};
    ASSERT_EQ(tcgetattr(pty.slave, &modes), 0);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(modes.c_iflag & ICRNL, 0u);
    EXPECT_EQ(modes.c_oflag & OPOST, 0u);
    EXPECT_NE(modes.c_cflag & CRTSCTS, 0u);
    WriteAll(pty.master, "\x03\r");
    EXPECT_EQ(ReadKeys(*channel, 2), "\x03\r");  // ^C is a key, CR stays CR
    channel->Send("out\r\n");
    channel->Flush();
    EXPECT_EQ(ReadAvailable(pty.master), "out\r\n");
    EXPECT_FALSE(channel->CarrierLost());  // a pty has no DCD to say otherwise
    channel->Close();
    ASSERT_EQ(tcgetattr(pty.slave, &modes), 0);
    EXPECT_NE(modes.c_lflag & ICANON, 0u);
}

TEST(TtyChannel, MissingDeviceIsAClearError) {
    std::string error;
    EXPECT_FALSE(doorkit::MakeTtyChannel("/dev/does-not-exist", &error));
    EXPECT_NE(error.find("/dev/does-not-exist"), std::string::npos);
    EXPECT_FALSE(doorkit::MakeTtyChannel("/dev/null", &error));
    EXPECT_NE(error.find("not a serial device"), std::string::npos);
}

TEST(StreamChannel, StdioOnAPtyIsMadeRawAndRestored) {
    Pty pty;
    const int in = dup(pty.slave);
    auto channel = doorkit::MakeStreamChannel(in, in, false);
    termios modes{};
    ASSERT_EQ(tcgetattr(pty.slave, &modes), 0);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    WriteAll(pty.master, "x");
    EXPECT_EQ(ReadKeys(*channel, 1), "x");
    EXPECT_EQ(ReadAvailable(pty.master), "");  // no echo by the kernel
    channel->Close();
    ASSERT_EQ(tcgetattr(pty.slave, &modes), 0);
    EXPECT_NE(modes.c_lflag & ECHO, 0u);
}

TEST(StreamChannel, ClosedPtyMasterIsCarrierLoss) {
    Pty pty;
    auto channel = doorkit::MakeStreamChannel(dup(pty.slave), dup(pty.slave), false);
    close(pty.master);
    pty.master = -1;
    EXPECT_TRUE(channel->CarrierLost());
}

TEST(ClosedChannel, IsSilent) {
    auto channel = doorkit::MakeClosedChannel();
    channel->Send("x");
    EXPECT_FALSE(channel->IsOpen());
    EXPECT_FALSE(channel->CharsWaiting());
    EXPECT_FALSE(channel->CarrierLost());
    EXPECT_EQ(channel->PollFd(), -1);
}

// ---- UTF-8 callers ---------------------------------------------------------------------------

TEST(Utf8Channel, CallersUtf8BecomesCp437) {
    fakes::FakeClock clock;
    auto inner = std::make_unique<fakes::ScriptedCaller>(&clock);
    fakes::ScriptedCaller* caller = inner.get();
    auto channel = doorkit::MakeUtf8Channel(std::move(inner));
    caller->Type(
        "a\xC3\xA9"
        "b\xE2\x82\xAC"
        "c\xC3"
        "d\x80");  // é, €, a cut sequence, a stray byte
    std::string keys;
    while (channel->CharsWaiting()) keys.push_back(static_cast<char>(channel->ReadChar()));
    // é is the CP437 byte whose glyph it is.
    char e = '?';
    for (int b = 128; b < 256; ++b)
        if (common::Cp437ToUnicode(static_cast<uint8_t>(b)) == U'\u00E9') e = static_cast<char>(b);
    EXPECT_EQ(keys, std::string("a") + e + "b?c?d?");
    channel->Send("plain");
    EXPECT_EQ(caller->sent, "plain");
}

// Every glyph of the upper half of the code page, as a UTF-8 terminal sends it, is the byte the
// door draws it with: the two tables are one, read both ways.
TEST(Utf8Channel, EveryGlyphComesBackAsItsCp437Byte) {
    fakes::FakeClock clock;
    auto inner = std::make_unique<fakes::ScriptedCaller>(&clock);
    fakes::ScriptedCaller* caller = inner.get();
    auto channel = doorkit::MakeUtf8Channel(std::move(inner));
    std::string bytes;
    for (int b = 128; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    caller->Type(doorkit::Cp437ToUtf8(bytes));
    std::string keys;
    while (channel->CharsWaiting()) keys.push_back(static_cast<char>(channel->ReadChar()));
    EXPECT_EQ(keys, bytes);
}

// Bytes that a decoder taking every lead byte's bits would read as a character, but that no
// terminal sends: overlong forms of ASCII, of ESC and of the C1 CSI (which would open or dodge a
// sequence), surrogates and code points past U+10FFFF. Each is one "?", and the key after it is
// read as it is.
struct BadUtf8Case {
    const char* name;
    std::string bytes;
};

class Utf8ChannelRefuses : public testing::TestWithParam<BadUtf8Case> {};

TEST_P(Utf8ChannelRefuses, MalformedFormsAsOneQuestionMark) {
    fakes::FakeClock clock;
    auto inner = std::make_unique<fakes::ScriptedCaller>(&clock);
    fakes::ScriptedCaller* caller = inner.get();
    auto channel = doorkit::MakeUtf8Channel(std::move(inner));
    caller->Type(GetParam().bytes + "x");
    std::string keys;
    while (channel->CharsWaiting()) keys.push_back(static_cast<char>(channel->ReadChar()));
    EXPECT_EQ(keys, "?x");
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8ChannelRefuses,
                         testing::Values(BadUtf8Case{"OverlongDigitInThreeBytes", "\xE0\x80\xB3"},
                                         BadUtf8Case{"OverlongDigitInFourBytes", "\xF0\x80\x80\xB3"},
                                         BadUtf8Case{"OverlongEsc", "\xE0\x80\x9B"},
                                         BadUtf8Case{"OverlongC1Csi", "\xE0\x82\x9B"},
                                         BadUtf8Case{"OverlongEAcute", "\xE0\x83\xA9"},
                                         BadUtf8Case{"HighSurrogate", "\xED\xA0\x80"},
                                         BadUtf8Case{"LowSurrogate", "\xED\xBF\xBF"},
                                         BadUtf8Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80"}),
                         [](const testing::TestParamInfo<BadUtf8Case>& p) { return std::string(p.param.name); });

// A UTF-8 caller's C1 controls are the 7-bit sequences they stand for (CSI "\xC2\x9B" is ESC
// "["), so the key decoder passes over them; the other C1 controls are dropped, and none of
// them becomes a "?" that the prompts would take as a key.
TEST(Utf8Channel, C1ControlsBecomeTheir7BitForms) {
    fakes::FakeClock clock;
    auto inner = std::make_unique<fakes::ScriptedCaller>(&clock);
    fakes::ScriptedCaller* caller = inner.get();
    auto channel = doorkit::MakeUtf8Channel(std::move(inner));
    caller->Type(
        "\xC2\x9B"
        "A"
        "\xC2\x8F"
        "P"
        "\xC2\x9D"
        "0;t\xC2\x9C"
        "\xC2\x90"
        "q\xC2\x9C"
        "\xC2\x85"
        "\xC2\x8E"
        "x");
    std::string keys;
    while (channel->CharsWaiting()) keys.push_back(static_cast<char>(channel->ReadChar()));
    EXPECT_EQ(keys, "\x1b[A\x1bOP\x1b]0;t\x1b\\\x1bPq\x1b\\x");
}

// ---- Clock, date ---------------------------------------------------------------------------

TEST(SteadyClock, WaitEndsWhenAnFdIsReadable) {
    auto clock = doorkit::MakeSteadyTickClock();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WriteAll(fds[1], "x");
    const int32_t before = clock->Now();
    clock->WaitTicks(200, {fds[0]});  // 11 s if the fd were ignored
    EXPECT_LT(clock->Now() - before, 100);
    close(fds[0]);
    close(fds[1]);
}

TEST(SteadyClock, WaitWithoutFdsLetsTheTicksPass) {
    auto clock = doorkit::MakeSteadyTickClock();
    const int32_t before = clock->Now();
    clock->WaitTicks(2, {});
    EXPECT_GE(clock->Now() - before, 2);
}

TEST(SystemDate, IsMonthDayYear) {
    auto date = doorkit::MakeSystemDate();
    const std::string today = date->Today();
    EXPECT_TRUE(std::regex_match(today, std::regex("(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{4}"))) << today;
}

// ---- Child programs --------------------------------------------------------------------------

struct ChildCase {
    std::string name;
    std::vector<std::string> argv;
    int status;
};

class ChildProgramTest : public testing::TestWithParam<ChildCase> {};

TEST_P(ChildProgramTest, RunsDirectlyAndReportsItsStatus) {
    EXPECT_EQ(doorkit::RunChildProgram(GetParam().argv, false), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChildProgramTest,
    testing::Values(ChildCase{"True", {"/bin/true"}, 0}, ChildCase{"False", {"/bin/false"}, 1},
                    ChildCase{"ExitStatus", {"/bin/sh", "-c", "exit 7"}, 7}, ChildCase{"FoundOnThePath", {"true"}, 0},
                    ChildCase{"Missing", {"/nonexistent/vexldat"}, -1}, ChildCase{"Empty", {}, -1},
                    // No shell in between: the argument is not split or expanded.
                    ChildCase{"NoShellInBetween", {"/bin/test", "a b", "=", "a b"}, 0},
                    // Output goes nowhere near the caller.
                    ChildCase{"OutputToDevNull", {"/bin/sh", "-c", "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ]"}, 0},
                    ChildCase{
                        "InputFromDevNull", {"/bin/sh", "-c", "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ]"}, 0},
                    // The child may be stopped the usual way; SIGPIPE is not left ignored.
                    ChildCase{"DefaultSignals", {"/bin/sh", "-c", "kill -PIPE $$"}, 128 + SIGPIPE}),
    [](const testing::TestParamInfo<ChildCase>& p) { return p.param.name; });

TEST(ChildProgram, InteractiveSuspendsAndResumesTheConsole) {
    auto fake = fakes::InstallFakePlatform(true, true);
    EXPECT_EQ(doorkit::RunChildProgram({"/bin/true"}, true), 0);
    EXPECT_EQ(fake.console->suspends, 1);
    EXPECT_EQ(fake.console->resumes, 1);
}

// A program that only shows its progress draws over the console's screen, which is drawn again
// after it: the console never gives the terminal up, so nothing of it stays on the terminal.
TEST(ChildProgram, ShownProgramKeepsTheConsoleAndRedrawsAfterIt) {
    auto fake = fakes::InstallFakePlatform(true, true);
    EXPECT_EQ(doorkit::RunShownProgram({"/bin/sh", "-c", "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ]"}), 0)
        << "its input is not the sysop's keyboard";
    EXPECT_EQ(fake.console->suspends, 0);
    EXPECT_EQ(fake.console->resumes, 0);
    EXPECT_EQ(fake.console->redraws, 1);
}

TEST(ChildProgram, ShownProgramWithoutAConsoleGetsDevNull) {
    fakes::InstallFakePlatform(true, false);
    EXPECT_EQ(doorkit::RunShownProgram({"/bin/sh", "-c", "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ]"}), 0);
    EXPECT_EQ(doorkit::RunShownProgram({"/nonexistent/program"}), -1);
}

TEST(ChildProgram, InteractiveWithoutAConsoleGetsDevNull) {
    fakes::InstallFakePlatform(true, false);
    EXPECT_EQ(doorkit::RunChildProgram({"/bin/sh", "-c", "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ]"}, true), 0);
}

// ---- Signals ---------------------------------------------------------------------------------

TEST(Signals, HangUpSetsTheFlagAndWakesThePoll) {
    doorkit::InstallSignalHandlers();
    doorkit::ClearEndSignal();
    EXPECT_EQ(doorkit::EndSignalReceived(), 0);
    std::raise(SIGHUP);
    EXPECT_EQ(doorkit::EndSignalReceived(), SIGHUP);
    pollfd wake{doorkit::SignalWakeFd(), POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 1);
    doorkit::DrainSignalWake();
    EXPECT_EQ(poll(&wake, 1, 0), 0);
    EXPECT_EQ(doorkit::EndSignalReceived(), SIGHUP);  // draining keeps the flag
    doorkit::ClearEndSignal();
    EXPECT_EQ(doorkit::EndSignalReceived(), 0);
}

}  // namespace
