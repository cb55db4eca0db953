// tests/input_test.cpp — keys, the call clock, the time limit, inactivity and carrier loss, on the
// fakes: the fake clock moves only when the kit waits, so nothing here sleeps.
#include <csignal>

#include "doorkit/platform/host.h"
#include "tests/kit_fixture.h"

namespace {

using doorkit::kit;
using kitfixture::Count;
using kitfixture::EndsCall;
using kitfixture::OpenCall;
using kitfixture::Row;

std::string ClockField() { return Row(25).substr(71, 9); }

// ---- Call clock ------------------------------------------------------------------------------

struct ClockCase {
    std::string minutes;
    int elapsed;        // ticks after the start
    std::string field;  // columns 72-80 of row 25
};

class ClockFieldTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockFieldTest, ShowsMinutesLeftPlusOne) {
    const ClockCase& c = GetParam();
    auto fake = OpenCall({.minutes = c.minutes});
    fake.clock->Advance(c.elapsed);
    doorkit::DoorCheckTime();
    EXPECT_EQ(ClockField(), c.field);
    EXPECT_EQ(doorkit::LocalScreen().at(25, 72).attr, 31);
}

INSTANTIATE_TEST_SUITE_P(Table, ClockFieldTest,
                         testing::Values(ClockCase{"30", 0, " 30 min. "},  // 1799 s left
                                         ClockCase{"30", 1092, " 29 min. "},
                                         ClockCase{" 12", 0, " 12 min. "},    // leading blank
                                         ClockCase{"1", 1074, " 1 min.  "},   // 0 s left: still 1
                                         ClockCase{"120", 0, " 120 min."}));  // clipped at 80

TEST(ClockField, PausedWhenSetting9IsNotOne) {
    auto settings = kitfixture::GameSettings();
    settings[doorkit::kSetClockCounts] = 0;
    OpenCall({}, settings);
    EXPECT_EQ(ClockField(), " Paused  ");
}

TEST(ClockField, NotWrittenWithoutStatusLine) {
    auto settings = kitfixture::GameSettings();
    settings[doorkit::kSetLastWindowRow] = 25;  // no status line
    OpenCall({}, settings);
    doorkit::DoorCheckTime();
    EXPECT_EQ(doorkit::LocalScreen().at(25, 72).attr, 7);
}

struct LimitCase {
    int elapsed;
    bool ends;
};

class TimeLimitTest : public testing::TestWithParam<LimitCase> {};

// One minute: 1092 − 18 = 1074 ticks. Up to one second past it the call goes on (the seconds
// left round to −1); two seconds past, it ends.
TEST_P(TimeLimitTest, EndsTwoSecondsPastTheLimit) {
    auto fake = OpenCall({.minutes = "1"});
    fake.clock->Advance(GetParam().elapsed);
    EXPECT_EQ(EndsCall([] { doorkit::DoorCheckTime(); }), GetParam().ends);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeLimitTest,
                         testing::Values(LimitCase{1056, false},  // one second left
                                         LimitCase{1074, false},  // none left
                                         LimitCase{1101, false},  // −1.48 s rounds to −1
                                         LimitCase{1102, true},   // −1.54 s rounds to −2
                                         LimitCase{5000, true}));

TEST(TimeLimit, ExceededSequenceWarnsHangsUpAndLeaves) {
    auto fake = OpenCall({.minutes = "1"});
    int savesSeen = 0;
    size_t sentAtSave = 0;
    doorkit::SetBeforeExit([&] {
        ++savesSeen;
        sentAtSave = fake.caller->sent.size();
        doorkit::DoorPrint("saving");  // the save's own output must not start the sequence again
    });
    fake.caller->sent.clear();
    fake.clock->Advance(2000);
    const int64_t before = fake.clock->totalWaited;
    EXPECT_TRUE(EndsCall([] { doorkit::DoorPrint("x"); }));
    const std::string& sent = fake.caller->sent;
    const size_t warning = sent.find("**** Time Limit Exceeded. Call Back Tomorrow ****");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_EQ(Count(sent, "Time Limit Exceeded"), 1u);
    EXPECT_NE(sent.find('\a'), std::string::npos);
    EXPECT_LT(warning, sentAtSave);
    EXPECT_EQ(savesSeen, 1);
    EXPECT_EQ(fake.caller->dtrChanges, (std::vector<bool>{false, true}));
    EXPECT_EQ(fake.clock->totalWaited - before, 55);  // DTR held low for setting 1 ticks
    EXPECT_EQ(Row(24).substr(69, 10), "Exceeded  ");
    EXPECT_NE(Row(25).find("Returning to BBS..."), std::string::npos);
}

TEST(TimeWarning, GivenOnceBelowSetting13Seconds) {
    auto settings = kitfixture::GameSettings();
    settings[doorkit::kSetTimeWarningSeconds] = 120;
    auto fake = OpenCall({.minutes = "3"}, settings);  // 3258 ticks, 179 s
    fake.clock->Advance(1000);                         // 124 s left
    doorkit::DoorCheckTime();
    EXPECT_EQ(Count(fake.caller->sent, "Less than 2 minutes"), 0u);
    fake.clock->Advance(100);  // 118 s left
    doorkit::DoorCheckTime();
    fake.clock->Advance(100);
    doorkit::DoorCheckTime();
    EXPECT_EQ(Count(fake.caller->sent, "**** Warning: Less than 2 minutes remaining this call."), 1u);
}

TEST(TimeWarning, NeverWithSetting13Zero) {
    auto fake = OpenCall({.minutes = "3"});
    fake.clock->Advance(3000);
    doorkit::DoorCheckTime();
    EXPECT_EQ(Count(fake.caller->sent, "Less than 2 minutes"), 0u);
}

// The fake clock wraps at 1573040 like the BIOS counter; the correction adds 1573032.
TEST(Midnight, CallAcrossMidnightKeepsItsTimeAndCorrectsOncePerMidnight) {
    auto fake = OpenCall({.minutes = "60", .startTick = doorkit::kTicksPerDay - 500});
    fake.clock->Advance(1000);  // past midnight
    EXPECT_EQ(doorkit::DoorMinutesLeft(), 60);
    EXPECT_EQ(kit.midnightCorrection, 1573032);
    fake.clock->Advance(30 * 1092);
    EXPECT_EQ(doorkit::DoorMinutesLeft(), 30);  // 30 min and 992 ticks counted
    EXPECT_EQ(kit.midnightCorrection, 1573032);
    EXPECT_EQ(ClockField(), " 30 min. ");
}

TEST(Midnight, TwoMidnightsTwoCorrections) {
    auto fake = OpenCall({.minutes = "3000", .startTick = doorkit::kTicksPerDay - 10});
    fake.clock->Advance(20);
    doorkit::DoorCheckTime();
    fake.clock->Advance(doorkit::kTicksPerDay - 100);
    doorkit::DoorCheckTime();
    fake.clock->Advance(200);
    doorkit::DoorCheckTime();
    EXPECT_EQ(kit.midnightCorrection, 2 * 1573032);
}

TEST(Midnight, IdleTimerSurvivesMidnight) {
    auto fake = OpenCall({.startTick = doorkit::kTicksPerDay - 100});
    fake.caller->TypeLater(200, "k");
    EXPECT_FALSE(EndsCall([] { EXPECT_EQ(doorkit::DoorGetKey(), "k"); }));
}

// Alt-= moves the clock start later; several presses early in a call make the elapsed time
// negative, which must not be taken for midnight (that would end the call at once).
TEST(Midnight, SysopGivingTimeEarlyIsNotMidnight) {
    auto fake = OpenCall({.minutes = "30"});
    for (int i = 0; i < 5; ++i) fake.console->PressAlt(131);
    fake.caller->TypeLater(3, "k");
    EXPECT_FALSE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_EQ(kit.midnightCorrection, 0);
    EXPECT_EQ(doorkit::DoorMinutesLeft(), 30);
}

// ---- Inactivity ------------------------------------------------------------------------------

// A caller's line that notes the tick of everything sent.
class RecordingCaller : public fakes::ScriptedCaller {
public:
    explicit RecordingCaller(fakes::FakeClock* clock) : ScriptedCaller(clock), clock_(clock) {}
    void Send(std::string_view bytes) override {
        ScriptedCaller::Send(bytes);
        log.emplace_back(clock_->totalWaited, std::string(bytes));
    }
    int64_t TickOf(const std::string& text) const {
        for (const auto& [tick, bytes] : log)
            if (bytes.find(text) != std::string::npos) return tick;
        return -1;
    }
    std::vector<std::pair<int64_t, std::string>> log;

private:
    fakes::FakeClock* clock_;
};

TEST(Inactivity, WarnsAfter570SecondsAndHangsUpAfter600) {
    auto fake = OpenCall({});
    auto recording = std::make_unique<RecordingCaller>(fake.clock);
    RecordingCaller* caller = recording.get();
    doorkit::ThePlatform().channel = std::move(recording);
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    // Seconds are ticks \ 18: more than 570 of them from tick 571 × 18, more than 600 from 601 × 18.
    EXPECT_EQ(caller->TickOf("inactivity timeout in 30 seconds"), 571 * 18);
    EXPECT_EQ(caller->TickOf("User inactivity timeout, Hanging Up"), 601 * 18);
    EXPECT_EQ(Count(caller->sent, "inactivity timeout in 30 seconds"), 1u);
    EXPECT_EQ(caller->dtrChanges, (std::vector<bool>{false, true}));
    EXPECT_EQ(fake.clock->totalWaited, 601 * 18 + 54 + 55);
}

TEST(Inactivity, AKeyStartsTheTimerAfresh) {
    auto fake = OpenCall({});
    fake.caller->TypeLater(580 * 18, "a");
    EXPECT_EQ(doorkit::DoorGetKey(), "a");
    fake.caller->TypeLater(580 * 18, "b");
    EXPECT_FALSE(EndsCall([] { EXPECT_EQ(doorkit::DoorGetKey(), "b"); }));
}

TEST(Inactivity, SysopKeyResetsTheTimer) {
    auto fake = OpenCall({});
    fake.console->PressAlt(131, 590 * 18);  // Alt-= resets the idle timer
    fake.caller->TypeLater(1000 * 18, "z");
    EXPECT_FALSE(EndsCall([] { EXPECT_EQ(doorkit::DoorGetKey(), "z"); }));
}

// ---- Carrier ---------------------------------------------------------------------------------

TEST(Carrier, LostDuringAWaitEndsTheCallAfterTheMessage) {
    auto fake = OpenCall({});
    fake.caller->DropCarrierAtTick(100);
    std::string statusDuringWait;
    fake.clock->onAdvance = [&] {
        if (fake.clock->totalWaited > 100 && statusDuringWait.empty()) statusDuringWait = Row(25);
    };
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_NE(statusDuringWait.find("No Carrier, Communication Lost."), std::string::npos);
    EXPECT_EQ(fake.clock->totalWaited, 100 + 18);
    EXPECT_TRUE(fake.caller->dtrChanges.empty());
}

TEST(Carrier, LostDuringASendDropsTheTextAndTheNextWaitEnds) {
    auto fake = OpenCall({});
    fake.caller->DropCarrierAtTick(0);
    fake.caller->sent.clear();
    EXPECT_FALSE(EndsCall([] { doorkit::DoorPrint("nobody hears this"); }));
    EXPECT_EQ(fake.caller->sent, "");
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_EQ(fake.clock->totalWaited, 18);
}

TEST(Carrier, NotWatchedWithSetting7Zero) {
    auto settings = kitfixture::GameSettings();
    settings[doorkit::kSetWatchCarrier] = 0;
    auto fake = OpenCall({}, settings);
    fake.caller->DropCarrierAtTick(10);
    fake.caller->TypeLater(50, "q");
    EXPECT_FALSE(EndsCall([] { EXPECT_EQ(doorkit::DoorGetKey(), "q"); }));
}

TEST(Signals, TerminationEndsTheCallInOrder) {
    doorkit::InstallSignalHandlers();
    auto fake = OpenCall({});
    bool saved = false;
    doorkit::SetBeforeExit([&] { saved = true; });
    fake.caller->TypeLater(100, "never read");
    std::raise(SIGTERM);
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(fake.clock->totalWaited, 18);
    doorkit::ClearEndSignal();
}

// ---- Keys ------------------------------------------------------------------------------------

TEST(Keys, LocalKeyWinsOverTheCallersByte) {
    auto fake = OpenCall({});
    fake.caller->Type("c");
    fake.console->Press("L");
    EXPECT_EQ(doorkit::DoorPollKey(), "L");
    EXPECT_EQ(doorkit::DoorPollKey(), "c");
    EXPECT_EQ(doorkit::DoorPollKey(), "");
}

TEST(Keys, ExtendedLocalKeyIsTwoBytes) {
    auto fake = OpenCall({});
    fake.console->Press(std::string("\0H", 2));  // cursor up
    EXPECT_EQ(doorkit::DoorGetKey(), std::string("\0H", 2));
}

TEST(Keys, AltKeysAreNotInputEvenAtAPollingPrompt) {
    auto fake = OpenCall({});
    fake.console->PressAlt(35);  // Alt-H
    fake.caller->Type("y");
    EXPECT_EQ(doorkit::DoorPollKey(), "y");  // the Alt key waits for DoorPoll
    EXPECT_TRUE(EndsCall([] { doorkit::DoorInputReady(); }));
}

TEST(Keys, InputReadyTellsLocalFromRemote) {
    auto fake = OpenCall({});
    EXPECT_EQ(doorkit::DoorInputReady(), 0);
    fake.caller->Type("r");
    EXPECT_NE(doorkit::DoorInputReady(), 0);
    fake.console->Press("l");
    EXPECT_EQ(doorkit::DoorInputReady(), 1);
    EXPECT_EQ(doorkit::DoorPollKey(), "l");  // not consumed by the test
}

// Whatever bytes the caller sends, they arrive as ordinary keys and never act as a sysop key:
// not NUL + a scan code, not ESC + a letter. A whole escape sequence (a cursor key with Alt held)
// is one ignored key, NUL + 0, which no prompt takes.
struct CallerBytesCase {
    std::string bytes;
    std::vector<std::string> keys;
};

class CallerBytesTest : public testing::TestWithParam<CallerBytesCase> {};

TEST_P(CallerBytesTest, ArriveAsOrdinaryKeys) {
    auto fake = OpenCall({});
    const CallerBytesCase& c = GetParam();
    fake.caller->Type(c.bytes);
    std::vector<std::string> received;
    EXPECT_FALSE(EndsCall([&] {
        for (size_t i = 0; i < c.keys.size(); ++i) received.push_back(doorkit::DoorGetKey());
    }));
    EXPECT_EQ(received, c.keys);
    EXPECT_EQ(doorkit::kit.settings[doorkit::kSetChatRunning], 0);  // no chat started
    EXPECT_EQ(fake.console->suspends, 0);                           // no shell started
}

// Each byte of `bytes` as a key of its own.
CallerBytesCase ByteByByte(const std::string& bytes) {
    CallerBytesCase c{bytes, {}};
    for (char b : bytes) c.keys.emplace_back(1, b);
    return c;
}

INSTANTIATE_TEST_SUITE_P(Table, CallerBytesTest,
                         testing::Values(ByteByByte(std::string("\0\x2D", 2)),  // NUL + Alt-X
                                         ByteByByte(std::string("\0\x13", 2)),  // NUL + Alt-R
                                         ByteByByte(std::string("\0\x23", 2)),  // NUL + Alt-H
                                         ByteByByte(std::string("\0\x24", 2)),  // NUL + Alt-J
                                         ByteByByte(std::string("\0\x2E", 2)),  // NUL + Alt-C
                                         ByteByByte("\x1bx\x1bh\x1bj\x1b"
                                                    "c"),
                                         CallerBytesCase{"\x1b[1;3A\x1b-\x1b=",
                                                         {doorkit::kIgnoredKey, "\x1b", "-", "\x1b", "="}}));

// ---- Line input ------------------------------------------------------------------------------

struct LineCase {
    std::string name;
    std::string typed;
    int maxLen;
    std::string result;
};

class ReadLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLineTest, EditsAsTheCallerTypes) {
    const LineCase& c = GetParam();
    auto fake = OpenCall({});
    fake.caller->Type(c.typed);
    std::string line;
    EXPECT_FALSE(EndsCall([&] { line = doorkit::DoorReadLine("Name: ", 15, 1, c.maxLen); }));
    EXPECT_EQ(line, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadLineTest,
                         testing::Values(LineCase{"Plain", "ab\r", 5, "ab"},
                                         LineCase{"ThirdKeyIgnoredAtMaxLen2", "abc\r", 2, "ab"},
                                         LineCase{"EscClears",
                                                  "ab\x1b"
                                                  "cd\r",
                                                  5, "cd"},
                                         LineCase{"BackspaceDropsLast", "ab\bc\r", 5, "ac"},
                                         LineCase{"BackspaceOnEmpty", "\b\bx\r", 5, "x"},
                                         LineCase{"NegativeMaxLenUpperCases", "abc\r", -3, "ABC"},
                                         LineCase{"UpperCaseLeavesOthers", "a1-\x82\r", -4, "A1-\x82"},
                                         LineCase{"NulIgnored", std::string("a\0b\r", 4), 5, "ab"},
                                         LineCase{"ControlBytesAccepted", "a\x01\tb\r", 5, "a\x01\tb"},
                                         LineCase{"EmptyLine", "\r", 5, ""}, LineCase{"LfIsALetter", "\n\r", 5, "\n"},
                                         LineCase{"DelDropsLastLikeBackspace",
                                                  "ab\x7f"
                                                  "c\r",
                                                  5, "ac"},
                                         LineCase{"DelOnEmpty", "\x7fx\r", 5, "x"},
                                         LineCase{"CursorKeysIgnored", "a\x1b[Db\x1bOC\x1b[3~\r", 5, "ab"}),
                         [](const testing::TestParamInfo<LineCase>& p) { return p.param.name; });

TEST(ReadLine, DrawsTheFieldAndEchoesAndRubsOut) {
    auto fake = OpenCall({});
    fake.caller->Type(
        "ab\x1b"
        "c\r");
    fake.caller->sent.clear();
    doorkit::DoorReadLine("> ", 15, 1, 3);
    const std::string& sent = fake.caller->sent;
    const size_t field = sent.find("   \x1b[3D");
    ASSERT_NE(field, std::string::npos);
    const size_t echo = sent.find("ab\b \b\b \bc", field);
    EXPECT_NE(echo, std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\n", echo), std::string::npos);
}

TEST(ReadLine, LoneEscClearsOnceItsTimeOutPasses) {
    auto fake = OpenCall({});
    auto recording = std::make_unique<RecordingCaller>(fake.clock);
    RecordingCaller* caller = recording.get();
    doorkit::ThePlatform().channel = std::move(recording);
    caller->Type("ab\x1b");
    caller->TypeLater(40, "c\r");
    EXPECT_EQ(doorkit::DoorReadLine("> ", 15, 1, 5), "c");
    // The field is rubbed out when nothing has followed the ESC for the time-out, not when the
    // next key comes.
    EXPECT_EQ(caller->TickOf("\b \b"), doorkit::kEscapeTimeoutTicks);
}

TEST(Keys, ACursorKeyFromTheCallerIsOneIgnoredKey) {
    auto fake = OpenCall({});
    fake.caller->Type(
        "\x1b[C"
        "C");
    EXPECT_EQ(doorkit::DoorGetKey(), doorkit::kIgnoredKey);
    EXPECT_EQ(doorkit::DoorGetKey(), "C");
    EXPECT_EQ(fake.clock->totalWaited, 0);
}

TEST(Keys, FlushedInputTakesAnOpenSequenceAlong) {
    auto fake = OpenCall({});
    fake.caller->Type("\x1b[");
    EXPECT_EQ(doorkit::DoorPollKey(), "");  // the sequence is open: no key yet
    doorkit::DoorFlushInput();
    fake.caller->Type("C");
    EXPECT_EQ(doorkit::DoorGetKey(), "C");
}

TEST(ReadLine, LocalKeysTypeToo) {
    auto fake = OpenCall({});
    fake.console->Press("o");
    fake.console->Press(std::string("\0K", 2));  // cursor left: ignored
    fake.console->Press("k");
    fake.console->Press("\r");
    EXPECT_EQ(doorkit::DoorReadLine("", 7, 0, 4), "ok");
}

// ---- Pause -----------------------------------------------------------------------------------

struct PauseCase {
    int seconds;
    int64_t ticks;
};

class PauseTest : public testing::TestWithParam<PauseCase> {};

TEST_P(PauseTest, LastsSecondsTimes18Point2) {
    auto fake = OpenCall({});
    const int64_t before = fake.clock->totalWaited;
    doorkit::DoorPause(GetParam().seconds);
    EXPECT_EQ(fake.clock->totalWaited - before, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, PauseTest,
                         testing::Values(PauseCase{0, 0}, PauseCase{-3, 0}, PauseCase{1, 18}, PauseCase{3, 55},
                                         PauseCase{10, 182}));

TEST(Pause, LocalKeyEndsItAndStays) {
    auto fake = OpenCall({});
    fake.console->Press("x", false, 5);
    doorkit::DoorPause(10);
    EXPECT_EQ(fake.clock->totalWaited, 5);
    EXPECT_EQ(doorkit::DoorPollKey(), "x");
}

TEST(Pause, CallersKeyDoesNotShortenIt) {
    auto fake = OpenCall({});
    fake.caller->TypeLater(5, "y");
    doorkit::DoorPause(2);
    EXPECT_EQ(fake.clock->totalWaited, 36);
    EXPECT_EQ(doorkit::DoorPollKey(), "y");
}

TEST(Pause, WatchesTheCarrier) {
    auto fake = OpenCall({});
    fake.caller->DropCarrierAtTick(10);
    EXPECT_TRUE(EndsCall([] { doorkit::DoorPause(60); }));
    EXPECT_EQ(fake.clock->totalWaited, 10 + 18);
}

TEST(LocalBell, RingsOnTheConsoleOnly) {
    auto fake = OpenCall({});
    fake.caller->sent.clear();
    doorkit::DoorLocalBell();
    EXPECT_EQ(fake.console->bells, 1);
    EXPECT_EQ(fake.caller->sent, "");
}

// An idle wait sleeps until something falls due (at most a second) and wakes at once for a key:
// a real poll() ends when the line stirs, and the fakes end a wait at the next scripted event.
TEST(Waiting, IdleWaitWakesForTheKeyAndAboutOnceASecondOtherwise) {
    auto fake = OpenCall({});
    fake.caller->TypeLater(200, "w");
    const int64_t callsBefore = fake.clock->waitCalls;
    EXPECT_EQ(doorkit::DoorGetKey(), "w");
    EXPECT_EQ(fake.clock->totalWaited, 200);
    EXPECT_LE(fake.clock->waitCalls - callsBefore, 200 / 18 + 1);
}

// With a sysop watching, an idle wait wakes on the tick the minutes in the clock field change, and
// only then: 60 minutes less the 18-tick margin show "60" until tick 1084, when the seconds left
// round to 3539.
TEST(Waiting, IdleWaitWakesWhenTheClockFieldChanges) {
    auto fake = OpenCall({});
    fake.caller->TypeLater(1085, "w");
    const int64_t callsBefore = fake.clock->waitCalls;
    EXPECT_EQ(doorkit::DoorGetKey(), "w");
    EXPECT_EQ(fake.clock->waitCalls - callsBefore, 2);
    EXPECT_EQ(std::string(fake.console->presented.RowText(25).substr(71)), " 59 min. ");
}

// Without a console nobody reads the clock field: an idle call sleeps until the inactivity
// warning falls due, looking at the clock once a minute on the way.
TEST(Waiting, IdleWaitWithoutAConsoleSleepsUntilSomethingFallsDue) {
    auto fake = OpenCall({.console = false});
    fake.caller->TypeLater(5 * 1092, "w");
    const int64_t callsBefore = fake.clock->waitCalls;
    EXPECT_EQ(doorkit::DoorGetKey(), "w");
    EXPECT_LE(fake.clock->waitCalls - callsBefore, 6);
}

TEST(Waiting, IdleWaitStillMeetsTheTimeLimitOnTheTick) {
    auto fake = OpenCall({.minutes = "1"});
    auto recording = std::make_unique<RecordingCaller>(fake.clock);
    RecordingCaller* caller = recording.get();
    doorkit::ThePlatform().channel = std::move(recording);
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_EQ(caller->TickOf("Time Limit Exceeded"), 1074 + 28);  // seconds left round to −2
}

TEST(Waiting, PauseSleepsThroughAndChatLooksEveryTick) {
    auto fake = OpenCall({});
    const int64_t callsBefore = fake.clock->waitCalls;
    doorkit::DoorPause(1);
    EXPECT_EQ(fake.clock->waitCalls - callsBefore, 1);  // nothing due: one wait of 18 ticks
    fake.console->PressAlt(46);
    fake.console->Press("\x1b", false, 30);
    const int64_t chatBefore = fake.clock->waitCalls;
    doorkit::DoorPoll();
    EXPECT_EQ(fake.clock->waitCalls - chatBefore, 30);  // the chat loop waits a tick at a time
}

}  // namespace
