// tests/link_test.cpp — opening the kit, hanging up and leaving: what the caller and the local
// screen see, the port closed, the before-exit save run exactly once, and the reason logged.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "common/textnumber.h"
#include "doorkit/kitinternal.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "tests/kit_fixture.h"

namespace {

using doorkit::kit;
using kitfixture::Count;
using kitfixture::EndsCall;
using kitfixture::OpenCall;
using kitfixture::Row;

// ---- Opening ---------------------------------------------------------------------------------

struct OpenCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    std::string name;
    bool remote;
    doorkit::LinkSelector selector;
    bool localMode;
    // The link the kit should end up with, which need not be the one asked for: Detect and Uart
    // both lead to Uart for a remote caller here.
    doorkit::CommLink commMode;
    // Whether opening the kit has already closed the caller's channel, which the table expects
    // just for a remote caller with NoPort.
    bool channelClosed;
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, ChoosesTheLink) {
    const OpenCase& c = GetParam();
    auto fake = OpenCall({.remote = c.remote, .selector = c.selector});
    // LocalMode says whether the caller sits at this machine, CommMode which link is used. They
    // are checked apart because a remote caller with NoPort has LocalMode false and CommMode
    // Local.
    EXPECT_EQ(kit.LocalMode, c.localMode);
    EXPECT_EQ(kit.CommMode, c.commMode);
    EXPECT_EQ(fake.caller->carrierMode, doorkit::CarrierMode::Watched);
    EXPECT_EQ(fake.caller->closed, c.channelClosed);
    EXPECT_TRUE(kit.open);
}

// The selector matters for remote callers alone: a local call stays Local even when Uart is asked
// for.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenTest,
    testing::Values(
        OpenCase{"Local", false, doorkit::LinkSelector::Detect, true, doorkit::CommLink::Local, false},
        OpenCase{"RemoteFindsNoFossilTakesUart", true, doorkit::LinkSelector::Detect, false, doorkit::CommLink::Uart,
                 false},
        OpenCase{"RemoteUart", true, doorkit::LinkSelector::Uart, false, doorkit::CommLink::Uart, false},
        OpenCase{"RemoteNoPort", true, doorkit::LinkSelector::NoPort, false, doorkit::CommLink::Local, true},
        OpenCase{"LocalWithUartSelector", false, doorkit::LinkSelector::Uart, true, doorkit::CommLink::Local, false}),
    [](const testing::TestParamInfo<OpenCase>& p) { return p.param.name; });

TEST(Open, CopiesTheTablesAndSetsTheWindow) {
    fakes::InstallFakePlatform(true);
    // The tables are built here and not inside OpenCall, because the test has to change them after
    // the kit has opened.
    auto texts = kitfixture::GameTexts("Jane", "2400 BAUD", "2", "2", "45");
    auto settings = kitfixture::GameSettings();
    doorkit::DoorOpen(texts, settings, doorkit::LinkSelector::Detect);
    // Both tables are changed after opening. Had the kit kept references to them, the name would
    // now read "Changed" and the inactivity limit would be 1 instead of 600.
    texts[doorkit::kTextUserName] = "Changed";
    settings[doorkit::kSetInactivitySeconds] = 1;
    EXPECT_EQ(kit.texts[doorkit::kTextUserName], "Jane");
    EXPECT_EQ(kit.inactivityLimit, 600);
    EXPECT_EQ(kit.Emulation, 2);
    EXPECT_EQ(kit.portNumber, 2);
    // Rows are counted from 1 on a screen of 25, so rows 24 and 25 stay outside the window; row 25
    // holds the status line read below.
    EXPECT_EQ(kit.lastWindowRow, 23);
    EXPECT_EQ(kit.texts[doorkit::kTextConnectSpeed], "2400 BAUD");  // never " (Fossil)" here
    EXPECT_NE(Row(25).find("2400 BAUD"), std::string::npos);
    EXPECT_NE(Row(25).find(" 45 min. "), std::string::npos);
}

TEST(Open, ClearsTheCallersScreenAtTheEnd) {
    auto fake = OpenCall({});
    // ESC [2J is the ANSI sequence that erases the display. The check asks whether it was sent,
    // not where in the output it stands.
    EXPECT_NE(fake.caller->sent.find("\x1b[2J"), std::string::npos);
}

TEST(Open, LocalCallSendsNothing) {
    auto fake = OpenCall({.remote = false});
    // Printing before the check makes it cover both the opening of the kit and ordinary output.
    doorkit::DoorPrint("hello");
    EXPECT_EQ(fake.caller->sent, "");
    EXPECT_NE(Row(25).find("Local Mode"), std::string::npos);
}

struct IntegerCase {
    std::string text;
    int value;
};

class LeadingIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(LeadingIntegerTest, ReadsTheNumberAtTheStart) {
    EXPECT_EQ(common::LeadingInteger(GetParam().text), GetParam().value);
}

// Blanks before the number are skipped and reading stops at the first character that does not fit,
// so "COM1" gives 0. "&H" starts a hexadecimal number: 1F is 16 + 15 = 31. Values of more than
// nine digits are held at 999999999 on either side of zero, so the result fits a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Table, LeadingIntegerTest,
                         testing::Values(IntegerCase{"30", 30}, IntegerCase{" 45 ", 45}, IntegerCase{"-5", -5},
                                         IntegerCase{"12abc", 12}, IntegerCase{"abc", 0}, IntegerCase{"", 0},
                                         IntegerCase{" -", 0}, IntegerCase{"&H1F", 31}, IntegerCase{"&hff", 255},
                                         IntegerCase{"0", 0}, IntegerCase{"COM1", 0},
                                         IntegerCase{"99999999999999", 999999999},
                                         IntegerCase{"-99999999999", -999999999}));

// The kit's rounding stands in for std::lround (libm's): the same whole number for ties, both
// signs, the last fractions below a half, and values where a double has no fraction left. Beyond
// a long's range (which is 32 bits on armhf) lround's answer is the platform's own (LONG_MIN on
// x86, saturated on ARM); the kit's is always LONG_MIN.
class NearestWholeTest : public testing::TestWithParam<double> {};

TEST_P(NearestWholeTest, RoundsAsLround) {
    const double value = GetParam();
    // Minus LONG_MIN is a power of two and exact as a double, while a 64-bit LONG_MAX is not. The
    // limit is thus right for both sizes of long.
    const double limit = -static_cast<double>(std::numeric_limits<long>::min());
    // A NaN fails both comparisons and so lands in the else branch with the infinities. LONG_MIN
    // itself goes there too, where the expected value is the same number.
    if (value > -limit && value < limit)
        EXPECT_EQ(common::NearestWhole(value), std::lround(value)) << value;
    else
        EXPECT_EQ(common::NearestWhole(value), std::numeric_limits<long>::min()) << value;
}

// Ties go away from zero: 2.5 gives 3 and -2.5 gives -3. 0.49999999999999994 has to give 0,
// although adding 0.5 to it in a double yields 1. Likewise 4503599627370497 is 2^52 + 1, where
// adding 0.5 would round up to the next even number. 9223372036854774784 is the largest double
// below 2^63.
INSTANTIATE_TEST_SUITE_P(Table, NearestWholeTest,
                         testing::Values(0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994,
                                         -0.49999999999999994, 2.4999999999999996, 1e-300, 7.0 / 18.2 * 10,
                                         4503599627370495.5, 4503599627370497.0, -4503599627370495.5,
                                         9223372036854774784.0, -9223372036854775808.0, 1e300, -1e300,
                                         std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN()));

// ---- Flushing and hanging up -----------------------------------------------------------------

TEST(FlushInput, DiscardsTheCallersBytesAndTheLocalKeys) {
    auto fake = OpenCall({});
    fake.caller->Type("abc");
    fake.console->Press("x");
    // Alt with code 45 ends the call when a key wait reads it, as the SysopAltX case below shows,
    // so the flush has to drop it without acting on it.
    fake.console->PressAlt(45);
    doorkit::DoorFlushInput();
    EXPECT_EQ(doorkit::DoorPollKey(), "");
    // The console's queue is looked at directly, since an empty answer from DoorPollKey alone
    // would not show that the queue was emptied.
    EXPECT_FALSE(fake.console->PeekKey().has_value());
}

TEST(HangUp, RemoteDropsDtrForSetting1Ticks) {
    auto settings = kitfixture::GameSettings();
    settings[doorkit::kSetHangUpTicks] = 30;
    auto fake = OpenCall({}, settings);
    bool dtrLowDuringWait = false;
    // Runs when the fake clock moves, that is during the wait. The list has to hold exactly one
    // change, to low: a line raised again before the wait would read {false, true} and clear the
    // flag.
    fake.clock->onAdvance = [&] { dtrLowDuringWait = fake.caller->dtrChanges == std::vector<bool>{false}; };
    doorkit::DoorHangUp();
    EXPECT_TRUE(dtrLowDuringWait);
    // DTR is raised again after the wait, so the port is not left with the line low.
    EXPECT_EQ(fake.caller->dtrChanges, (std::vector<bool>{false, true}));
    // The whole hang-up takes the 30 ticks of the setting, with no other wait added.
    EXPECT_EQ(fake.clock->totalWaited, 30);
    EXPECT_NE(Row(25).find(" Hanging Up..."), std::string::npos);
}

// ---- Leaving ---------------------------------------------------------------------------------

struct ExitCase {
    std::string name;
    bool remote;
    // The emulation as the text the kit gets at opening; in this table "1" stands for ANSI, "2"
    // for Avatar and "0" for plain ASCII.
    std::string emulation;
    bool resetSent;
};

class ExitTest : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitTest, ResetsColoursShowsTheRightThingAndClosesThePort) {
    const ExitCase& c = GetParam();
    auto fake = OpenCall({.remote = c.remote, .emulation = c.emulation});
    doorkit::DoorPrint("some text");
    // Drops the output of the opening and of the print, so that what remains is what the exit
    // itself sends.
    fake.caller->sent.clear();
    // DoorExit does not come back to its caller the normal way. EndsCall runs the function and
    // tells whether it ended the call, so the test can go on with its checks.
    EXPECT_TRUE(EndsCall([] { doorkit::DoorExit(); }));
    // Compares two truth values. For Local the right side is false in spite of resetSent, because
    // there is no caller to send to; for the remote cases without a reset it says just that the
    // output is not that one sequence.
    EXPECT_EQ(fake.caller->sent == "\x1b[0m", c.resetSent && c.remote);
    if (c.remote) {
        EXPECT_EQ(Row(25).find("  Returning to BBS..."), 28u);  // column 29
        EXPECT_TRUE(fake.caller->closed);
    } else {
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
        EXPECT_EQ(doorkit::LocalScreen().cursorRow, 1);
        EXPECT_EQ(doorkit::LocalScreen().cursorCol, 1);
    }
    // The console shows what was last presented to it, so the exit has to present the screen once
    // more after changing it, or the sysop would keep seeing the old status line.
    EXPECT_EQ(fake.console->presented.RowText(25), doorkit::LocalScreen().RowText(25));
}

INSTANTIATE_TEST_SUITE_P(Table, ExitTest,
                         testing::Values(ExitCase{"RemoteAnsi", true, "1", true},
                                         ExitCase{"RemoteAvatar", true, "2", true},
                                         ExitCase{"RemoteAscii", true, "0", false},
                                         ExitCase{"RemoteEmptyEmulation", true, "", false},
                                         ExitCase{"Local", false, "1", true}),
                         [](const testing::TestParamInfo<ExitCase>& p) { return p.param.name; });

TEST(Exit, BeforeExitRunsOnceAndFirst) {
    auto fake = OpenCall({});
    std::vector<std::string> order;
    doorkit::SetBeforeExit([&] {
        // Records whether the port was still open when the callback ran. A save that prints needs
        // the line, so the callback has to come before the closing.
        order.push_back(fake.caller->closed ? "closed" : "open");
        doorkit::DoorPrint("saved");
    });
    fake.caller->sent.clear();
    EXPECT_TRUE(EndsCall([] { doorkit::DoorExit(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"open"}));
    // Position 0 means that the callback's text is the first thing sent after the clear above.
    EXPECT_EQ(fake.caller->sent.find("saved"), 0u);  // before the colour reset
    EXPECT_NE(fake.caller->sent.find("\x1b[0m"), std::string::npos);
}

TEST(Exit, DoorExitInsideTheCallbackDoesNotRecurse) {
    auto fake = OpenCall({});
    int calls = 0;
    doorkit::SetBeforeExit([&] {
        ++calls;
        doorkit::DoorPrint("before");
        // The exit is already under way here. The nested call must neither start the callback
        // again, which would go on without end, nor keep the outer exit from closing the port and
        // writing row 25.
        doorkit::DoorExit();  // e.g. the save met a dropped line
    });
    EXPECT_TRUE(EndsCall([] { doorkit::DoorExit(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fake.caller->closed);  // the outer exit finished its work
    EXPECT_NE(Row(25).find("Returning to BBS"), std::string::npos);
}

TEST(Exit, CarrierLossDuringTheSaveStillEndsInOrder) {
    auto fake = OpenCall({});
    int calls = 0;
    doorkit::SetBeforeExit([&] {
        ++calls;
        // The carrier is gone from tick 0 on, so the key wait below notices it at once. A dropped
        // line is itself a reason to end the call, which here happens in the middle of an exit.
        fake.caller->DropCarrierAtTick(0);
        doorkit::DoorGetKey();  // a save that waits meets the dropped line
    });
    EXPECT_TRUE(EndsCall([] { doorkit::DoorExit(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fake.caller->closed);
}

TEST(Exit, AFailingSaveDoesNotStopTheExit) {
    auto fake = OpenCall({});
    // An exception from the callback has to stay inside the exit: the call still ends and the port
    // is still closed.
    doorkit::SetBeforeExit([] { throw std::runtime_error("disk full"); });
    EXPECT_TRUE(EndsCall([] { doorkit::DoorExit(); }));
    EXPECT_TRUE(fake.caller->closed);
}

// ---- Work after the first screen -------------------------------------------------------------

// A caller's line that keeps what had been handed on at its last flush.
class FlushedCaller : public fakes::ScriptedCaller {
public:
    using ScriptedCaller::ScriptedCaller;
    // Takes a copy of all that has been sent so far. Text written after the last flush is missing
    // from `flushed`, which is how a test can tell written output from output handed on.
    void Flush() override { flushed = sent; }
    std::string flushed;
};

struct FirstWaitCase {
    std::string name;
    // Gets the caller's line so that it can script keys, now or some ticks later, before it waits
    // for them.
    std::function<void(FlushedCaller&)> waits;  // what the door does after writing its screen
    int runs;                                   // times the task ran
};

class FirstWaitTest : public testing::TestWithParam<FirstWaitCase> {};

// The task runs once, at the first wait, when the screen written before it has gone out.
TEST_P(FirstWaitTest, RunsOnceAfterTheScreenLeft) {
    auto fake = OpenCall({});
    // Shares the clock of the fake platform, so the ticks given to TypeLater are the same ticks
    // that pass while the kit waits.
    auto line = std::make_unique<FlushedCaller>(fake.clock);
    // Taken before the pointer is moved away below; the object lives on in the platform's channel.
    FlushedCaller& caller = *line;
    // The line is exchanged after opening, so what the opening sent is not in it. From here on the
    // test uses `caller` and not fake.caller.
    doorkit::ThePlatform().channel = std::move(line);
    int runs = 0;
    std::string outWhenRun;
    // Set after OpenCall, so waits during the opening cannot use up the single run.
    doorkit::SetFirstWaitTask([&] {
        ++runs;
        // Copies what had been flushed at the moment the task ran. Looking after the wait would
        // prove nothing, as the screen has gone out by then in either order.
        outWhenRun = caller.flushed;
    });
    doorkit::DoorPrint("TITLE SCREEN");
    EXPECT_EQ(runs, 0);  // writing alone does not run it
    // The result is not checked, because just one case of the table ends the call; the others
    // return from their waits.
    EndsCall([&] { GetParam().waits(caller); });
    EXPECT_EQ(runs, GetParam().runs);
    if (runs > 0) {
        EXPECT_NE(outWhenRun.find("TITLE SCREEN"), std::string::npos);
    }
}

// A pause counts as a wait just as a key does, and so does a DoorGetKey that finds its key already
// typed. After the first wait the task is used up, so the three waits of TwoWaits still give one
// run.
INSTANTIATE_TEST_SUITE_P(Table, FirstWaitTest,
                         testing::Values(FirstWaitCase{"KeyWait",
                                                       [](FlushedCaller& c) {
                                                           // The key comes 5 ticks later, so DoorGetKey finds
                                                           // nothing at first and really has to wait.
                                                           c.TypeLater(5, "x");
                                                           doorkit::DoorGetKey();
                                                       },
                                                       1},
                                         FirstWaitCase{"KeyTypedAhead",
                                                       [](FlushedCaller& c) {
                                                           c.Type("x");
                                                           doorkit::DoorGetKey();
                                                       },
                                                       1},
                                         FirstWaitCase{"Pause", [](FlushedCaller&) { doorkit::DoorPause(1); }, 1},
                                         FirstWaitCase{"TwoWaits",
                                                       [](FlushedCaller& c) {
                                                           // "x" answers the first DoorGetKey and "y" the one
                                                           // after the pause, so neither runs into the
                                                           // inactivity limit.
                                                           c.Type("xy");
                                                           doorkit::DoorGetKey();
                                                           doorkit::DoorPause(1);
                                                           doorkit::DoorGetKey();
                                                       },
                                                       1},
                                         // The call ends before it ever waited: the exit's own waits do not run it.
                                         FirstWaitCase{"EndsFirst", [](FlushedCaller&) { doorkit::DoorExit(); }, 0}),
                         [](const testing::TestParamInfo<FirstWaitCase>& p) { return p.param.name; });

// ---- Why the call ended ----------------------------------------------------------------------

struct ReasonCase {
    std::string name;
    std::function<void(fakes::FakePlatform&)> scenario;
    // The text expected after "call ended: ", up to the end of the line.
    std::string logged;
};

class EndReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(EndReasonTest, IsLogged) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    // The limit of 30 minutes is what the TimeLimit case runs past.
    auto fake = OpenCall({.minutes = "30"});
    EXPECT_TRUE(EndsCall([&] { GetParam().scenario(fake); }));
    // The log is shared by the whole process. It is closed before the file is read, and so that
    // later tests do not write to it.
    doorkit::CloseDoorLog();
    const std::string log = dir.Read("door.log");
    // The line end belongs to the search: without it "sysop" would also be found in "sysop hung
    // up", and the two sysop cases could not be told apart.
    EXPECT_NE(log.find("call ended: " + GetParam().logged + "\n"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "call ended"), 1u);
}

// The Inactivity case types nothing and lets DoorGetKey wait until the limit is reached; with the
// fake clock this takes no real time. The Alt codes are keyboard scan codes, 45 for X and 35 for
// H.
INSTANTIATE_TEST_SUITE_P(
    Table, EndReasonTest,
    testing::Values(ReasonCase{"Normal", [](fakes::FakePlatform&) { doorkit::DoorExit(); }, "normal"},
                    ReasonCase{"DroppedLine",
                               [](fakes::FakePlatform& f) {
                                   f.caller->DropCarrierAtTick(3);
                                   doorkit::DoorGetKey();
                               },
                               "dropped line"},
                    ReasonCase{"TimeLimit",
                               [](fakes::FakePlatform& f) {
                                   // At 18.2 ticks a second a minute has 1092 ticks, so this is 31
                                   // minutes, one more than the call has. The DoorPrint that
                                   // follows has to notice it without any wait for a key.
                                   f.clock->Advance(31 * 1092);
                                   doorkit::DoorPrint("x");
                               },
                               "time limit"},
                    ReasonCase{"Inactivity", [](fakes::FakePlatform&) { doorkit::DoorGetKey(); }, "inactivity"},
                    ReasonCase{"SysopAltX",
                               [](fakes::FakePlatform& f) {
                                   f.console->PressAlt(45);
                                   doorkit::DoorGetKey();
                               },
                               "sysop"},
                    ReasonCase{"SysopAltH",
                               [](fakes::FakePlatform& f) {
                                   f.console->PressAlt(35);
                                   doorkit::DoorGetKey();
                               },
                               "sysop hung up"}),
    [](const testing::TestParamInfo<ReasonCase>& p) { return p.param.name; });

TEST(Log, NothingReachesTheCaller) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), true, &error));
    auto fake = OpenCall({});
    // Clears what the opening sent, so that anything found below could come only from the log
    // call.
    fake.caller->sent.clear();
    doorkit::DoorLog("maintenance ran for Jane\x1b[2J");
    doorkit::CloseDoorLog();
    EXPECT_EQ(fake.caller->sent, "");
    const std::string log = dir.Read("door.log");
    // The ESC byte stands in the log as the four characters \x1B, so a terminal showing the file
    // does not carry out the sequence.
    EXPECT_NE(log.find("maintenance ran for Jane\\x1B[2J\n"), std::string::npos) << log;
}

TEST(Log, VerboseWritesTheDropFileLines) {
    fakes::TempDoorDir dir;
    dir.Write("DORINFO1.DEF", "MY BBS\r\nJOHN\r\nCOM1\r\n");
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), true, &error));
    doorkit::DoorLogDropFile((dir.path() / "DORINFO1.DEF").string());
    doorkit::CloseDoorLog();
    const std::string log = dir.Read("door.log");
    EXPECT_NE(log.find("drop file line 1: MY BBS\n"), std::string::npos) << log;
    EXPECT_NE(log.find("drop file line 3: COM1\n"), std::string::npos) << log;
}

TEST(Log, NotVerboseLeavesTheDropFileOut) {
    fakes::TempDoorDir dir;
    dir.Write("DORINFO1.DEF", "MY BBS\r\n");
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error));
    // The call is made all the same; it is the `false` given to OpenDoorLog that keeps the drop
    // file's lines out.
    doorkit::DoorLogDropFile((dir.path() / "DORINFO1.DEF").string());
    doorkit::CloseDoorLog();
    EXPECT_EQ(dir.Read("door.log"), "");
}

TEST(Log, UnwritablePathIsAClearError) {
    std::string error;
    EXPECT_FALSE(doorkit::OpenDoorLog("/nonexistent-dir/door.log", false, &error));
    EXPECT_NE(error.find("/nonexistent-dir/door.log"), std::string::npos);
    doorkit::DoorLog("goes nowhere");  // and does not crash
}

}  // namespace

// ---- A console that goes away ----------------------------------------------------------------

TEST(Console, HungUpIsDroppedAndTheCallGoesOn) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    auto fake = OpenCall({});
    fake.caller->TypeLater(5, "x");
    // The hang-up is set before the wait, so DoorGetKey meets it first and still has to go on to
    // the key due at tick 5.
    fake.console->hungUp = true;
    EXPECT_EQ(doorkit::DoorGetKey(), "x");
    // The kit lets go of the console altogether, so the rest of the test no longer touches
    // fake.console.
    EXPECT_EQ(doorkit::ThePlatform().console, nullptr);
    // Further output and waits run without a console.
    doorkit::DoorPrint("still here");
    fake.caller->TypeLater(5, "y");
    EXPECT_EQ(doorkit::DoorGetKey(), "y");
    EXPECT_NE(fake.caller->sent.find("still here"), std::string::npos);
    doorkit::CloseDoorLog();
    // Printing and a second key wait came after the hang-up, but it is noted a single time.
    EXPECT_EQ(Count(dir.Read("door.log"), "sysop console hung up"), 1u);
}

// ---- The log keeps secrets out -------------------------------------------------------------

struct SecretCase {
    std::string file;
    std::string bytes;
    // Eight stars stand for a password of six letters, so the log does not give away its length
    // either.
    std::string hiddenLine;  // how the password line reads in the log
};

class DropFileSecretTest : public testing::TestWithParam<SecretCase> {};

TEST_P(DropFileSecretTest, PasswordIsHidden) {
    const SecretCase& c = GetParam();
    fakes::TempDoorDir dir;
    dir.Write(c.file, c.bytes);
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), true, &error)) << error;
    doorkit::DoorLogDropFile((dir.path() / c.file).string());
    doorkit::CloseDoorLog();
    const std::string log = dir.Read("door.log");
    // Searches the whole log and not just the password's line, so a second copy elsewhere would
    // fail the test too.
    EXPECT_EQ(log.find("S3CRET"), std::string::npos) << log;
    EXPECT_NE(log.find(c.hiddenLine), std::string::npos) << log;
    EXPECT_NE(log.find("Jane"), std::string::npos) << log;  // the other lines are there
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// PCBOARD.SYS is one record with fields at fixed places and no line ends. The name starts at
// offset 25, the password at 40 and the full name at 84; the blanks in between have to be kept, or
// the fields would move.
std::string PcBoardRecord() {
    std::string record(127, ' ');
    record.replace(25, 4, "JANE");
    record.replace(40, 6, "S3CRET");
    record.replace(84, 11, "Jane Caller");
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DropFileSecretTest,
    testing::Values(SecretCase{"DOOR.SYS", Lines({"COM1:", "38400", "8",           "1",    "N",   "Y", "Y",
                                                  "Y",     "Here",  "Jane Caller", "555",  "555", "x", "S3CRET",
                                                  "100",   "1",     "01-01-2026",  "3600", "60",  "GR"}),
                               "drop file line 14: ********\n"},
                    SecretCase{"CALLINFO.BBS", Lines({"Jane Caller", "3", "Here", "10", "60", "COLOR", "S3CRET", "1"}),
                               "drop file line 7: ********\n"},
                    SecretCase{"SFDOORS.DAT", Lines({"1", "Jane Caller", "S3CRET", "Jane", "38400", "1", "60"}),
                               "drop file line 3: ********\n"},
                    SecretCase{
                        "PCBOARD.SYS", PcBoardRecord(),
                        "drop file record: " + std::string(25, ' ') + "JANE" + std::string(11, ' ') + "********"}),
    [](const testing::TestParamInfo<SecretCase>& p) {
        // Test names may not hold a dot, so DOOR.SYS becomes DOOR_SYS.
        std::string name = p.param.file;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

TEST(Log, CreatedForItsOwnerOnlyAndNeverThroughALink) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    doorkit::CloseDoorLog();
    // The mask leaves the nine permission bits; reading and writing for the owner is 0600.
    EXPECT_EQ(std::filesystem::status(dir.path() / "door.log").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The target exists and can be written, so opening the link would succeed if it were followed.
    // The refusal is thus due to the link alone.
    dir.Write("elsewhere.txt", "");
    std::filesystem::create_symlink(dir.path() / "elsewhere.txt", dir.path() / "linked.log");
    EXPECT_FALSE(doorkit::OpenDoorLog((dir.path() / "linked.log").string(), false, &error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    // A refused open must leave no log behind, so this text goes nowhere and the target of the
    // link stays as it was.
    doorkit::DoorLog("must not arrive");
    EXPECT_EQ(dir.Read("elsewhere.txt"), "");
}

TEST(Log, BytesOutsidePrintableAsciiAreEscaped) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    // The literal is split after \x9B because a hex escape takes in all hex digits that follow,
    // and the "2" would become part of it. 0x9B is the one-byte form of ESC [, which some
    // terminals obey.
    doorkit::DoorLog(
        "name \x9B"
        "2J\x1b]0;x\x07 \x84 tab\tend\n");
    doorkit::CloseDoorLog();
    // The tab and the line end inside the message are escaped as well, so one message stays one
    // line of the log; the last line end is the log's own.
    EXPECT_NE(dir.Read("door.log").find("name \\x9B2J\\x1B]0;x\\x07 \\x84 tab\\x09end\\x0A\n"), std::string::npos)
        << dir.Read("door.log");
}

// ---- Where the sysop's notes go --------------------------------------------------------------

TEST(SysopNote, ConsoleAndLogWhenBothAreThere) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    auto fake = OpenCall({});
    ::testing::internal::CaptureStderr();
    // The note goes to the console and to the log, and the checks below also make sure that
    // neither stderr nor the caller gets a copy.
    doorkit::DoorSysopNote("Dictionary file X missing");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    doorkit::CloseDoorLog();
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_EQ(fake.console->messages[0], "Dictionary file X missing");
    EXPECT_EQ(Count(dir.Read("door.log"), "note: Dictionary file X missing\n"), 1u);
    EXPECT_EQ(fake.caller->sent.find("Dictionary"), std::string::npos);
}

TEST(SysopNote, LogWithoutAConsoleLeavesStderrAlone) {
    fakes::TempDoorDir dir;
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    // With no console the log takes the note by itself. Stderr has to stay silent, since the note
    // already has a place to go.
    OpenCall({.console = false});
    ::testing::internal::CaptureStderr();
    doorkit::DoorSysopNote("Bulletin B skipped");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    doorkit::CloseDoorLog();
    EXPECT_EQ(Count(dir.Read("door.log"), "note: Bulletin B skipped\n"), 1u);
}

TEST(SysopNote, StderrWhenItIsNotTheCallersLine) {
    // No log is open here, which relies on the tests before this one having closed theirs. With no
    // console either, stderr is the last place left.
    OpenCall({.console = false});
    // Sets the caller's line before the note, since stderr may be used just when it is not the
    // connection to the caller.
    doorkit::SetCallerLine({}, "");
    ::testing::internal::CaptureStderr();
    doorkit::DoorSysopNote("Bulletin B skipped");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vexlo: Bulletin B skipped\n");
}
