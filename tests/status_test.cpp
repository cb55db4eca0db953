// tests/status_test.cpp — the status rows of the local screen and the sysop's Alt keys: end the
// call, hang up, shell, give or take time, chat (with its word wrap).
#include <cstdlib>

#include "tests/kit_fixture.h"

namespace {

using doorkit::kit;
using kitfixture::Count;
using kitfixture::EndsCall;
using kitfixture::OpenCall;
using kitfixture::Row;

// ---- Status rows -----------------------------------------------------------------------------

struct LayoutCase {
    // Becomes part of the test's name, so it may hold only characters googletest accepts there: no
    // blanks or dashes.
    std::string name;
    bool remote;
    std::string node;
    std::string row25;  // the whole row, trailing blanks included
};

class StatusLayoutTest : public testing::TestWithParam<LayoutCase> {};

// An 80-column row with each text placed at its column (counted from 1).
std::string RowWith(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string row(80, ' ');
    // A text running past column 80 makes the row longer, and the final substr cuts it back. The
    // clock text fits exactly: nine characters from column 72 end at 80.
    for (const auto& [column, text] : texts) row.replace(static_cast<size_t>(column - 1), text.size(), text);
    return row.substr(0, 80);
}

TEST_P(StatusLayoutTest, NameSpeedNodeAndClock) {
    const LayoutCase& c = GetParam();
    // Set up step by step rather than with OpenCall, because the node number has to be in place
    // before DoorOpen draws the row.
    fakes::InstallFakePlatform(c.remote);
    doorkit::callerInfo.nodeNumber = c.node;
    doorkit::DoorOpen(kitfixture::GameTexts("Jane Caller", "38400 BAUD,N,8,1", c.remote ? "1" : "0", "1", "30"),
                      kitfixture::GameSettings(), doorkit::LinkSelector::Detect);
    EXPECT_EQ(Row(25), c.row25);
    // Row 24 shows the text with index 24. It is built here with empty caller values, so nothing
    // about the caller may appear in it.
    EXPECT_EQ(Row(24), kitfixture::GameTexts("", "", "", "", "")[24]);
    // The attribute must hold across all 80 columns, blanks included, not just under the texts.
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(doorkit::LocalScreen().at(25, col).attr, 31) << col;
        EXPECT_EQ(doorkit::LocalScreen().at(24, col).attr, 31) << col;
    }
}

// A local call is given the same speed text but shows "Local Mode" in its place. The node label
// starts at column 61 and is left out when the number is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusLayoutTest,
    testing::Values(
        LayoutCase{"Local", false, "", RowWith({{2, "Jane Caller"}, {42, "Local Mode"}, {72, " 30 min. "}})},
        LayoutCase{"Remote", true, "", RowWith({{2, "Jane Caller"}, {42, "38400 BAUD,N,8,1"}, {72, " 30 min. "}})},
        LayoutCase{"RemoteWithNode", true, "3",
                   RowWith({{2, "Jane Caller"}, {42, "38400 BAUD,N,8,1"}, {61, "Node 3"}, {72, " 30 min. "}})},
        LayoutCase{"LocalWithNode", false, "12",
                   RowWith({{2, "Jane Caller"}, {42, "Local Mode"}, {61, "Node 12"}, {72, " 30 min. "}})}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return p.param.name; });

// The speed text has 19 characters and fills columns 42 to 60, so the label moves one column on to
// 62 to keep a blank between them. "Node 99999" would then reach column 71 and touch the clock
// field at 72, so it is dropped altogether.
TEST(StatusLine, NodeLabelGivesWayToALongSpeedText) {
    fakes::InstallFakePlatform(true);
    doorkit::callerInfo.nodeNumber = "7";
    doorkit::DoorOpen(kitfixture::GameTexts("A", "115200 BAUD,N,8,1 T", "1", "1", "30"), kitfixture::GameSettings(),
                      doorkit::LinkSelector::Detect);
    // Columns 42 to 71, everything between the name and the clock.
    EXPECT_EQ(Row(25).substr(41, 30), "115200 BAUD,N,8,1 T Node 7    ");
    doorkit::callerInfo.nodeNumber = "99999";
    doorkit::DoorRedrawStatus();
    EXPECT_EQ(Row(25).find("Node"), std::string::npos);  // no room before the clock field
}

// A window reaching down to row 25 leaves no room for status rows, so DoorOpen switches them off
// and a redraw writes nothing. Messages for the sysop are still put on row 25 and passed to the
// console.
TEST(StatusLine, NothingWithoutStatusLineButMessagesStillShow) {
    auto settings = kitfixture::GameSettings();
    settings[doorkit::kSetLastWindowRow] = 25;
    auto fake = OpenCall({}, settings);
    EXPECT_EQ(kit.settings[doorkit::kSetStatusShown], 0);
    EXPECT_EQ(kit.lastWindowRow, 25);
    doorkit::DoorRedrawStatus();
    EXPECT_EQ(doorkit::LocalScreen().at(25, 2).attr, 7);
    doorkit::DoorStatusMessage(" Hanging Up...");
    EXPECT_EQ(Row(25).substr(32, 14), " Hanging Up...");
    EXPECT_EQ(fake.console->presented.RowText(25).substr(32, 14), " Hanging Up...");
}

struct MessageCase {
    std::string text;
    int column;
};

class StatusMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(StatusMessageTest, CentredOnARowOfBlanks) {
    OpenCall({});
    doorkit::DoorStatusMessage(GetParam().text);
    const std::string row = Row(25);
    EXPECT_EQ(row.find(GetParam().text), static_cast<size_t>(GetParam().column - 1));
    // Nothing may remain to the right of the message, such as the clock that stood there before.
    EXPECT_EQ(row.find_first_not_of(' ', GetParam().column - 1 + GetParam().text.size()), std::string::npos);
    EXPECT_EQ(doorkit::LocalScreen().at(25, 1).attr, 31);
}

// The column is half of what the text leaves free, rounded down: 14 characters give (80 - 14) / 2
// = 33, 31 give 24 and 21 give 29. A text of 80 would come out at 0 and starts in column 1.
INSTANTIATE_TEST_SUITE_P(Table, StatusMessageTest,
                         testing::Values(MessageCase{" Hanging Up...", 33},
                                         MessageCase{"No Carrier, Communication Lost.", 24},
                                         MessageCase{"  Returning to BBS...", 29},
                                         MessageCase{std::string(80, 'x'), 1}));

// The presented copy must follow the local screen without waiting for a key, both after the
// opening and after a message.
TEST(StatusLine, ConsoleSeesTheStatusRows) {
    auto fake = OpenCall({});
    EXPECT_EQ(fake.console->presented.RowText(25), doorkit::LocalScreen().RowText(25));
    doorkit::DoorStatusMessage("for the sysop");
    EXPECT_NE(std::string(fake.console->presented.RowText(25)).find("for the sysop"), std::string::npos);
}

TEST(StatusLine, ClockFieldShowsAtTheNextWait) {
    auto fake = OpenCall({.minutes = "30"});
    // 1092 ticks are one minute at 18.2 ticks a second, so the field goes from 30 to 29.
    fake.clock->Advance(1092);
    doorkit::DoorCheckTime();
    fake.caller->TypeLater(1, "k");
    doorkit::DoorGetKey();
    EXPECT_EQ(std::string(fake.console->presented.RowText(25)).substr(71, 9), " 29 min. ");
}

TEST(StatusLine, AnIdleWaitDoesNotRedrawTheConsoleEveryTick) {
    auto fake = OpenCall({});
    // 910 ticks stay below the 1092 of a full minute, so the clock field can change once at most
    // during the wait.
    fake.caller->TypeLater(5 * 182, "k");  // fifty seconds
    const int before = fake.console->presents;
    doorkit::DoorGetKey();
    // Only when the clock field changes (once a minute at most) or something is written.
    EXPECT_LE(fake.console->presents - before, 2);
}

// Row 25 is written while the game's text stands elsewhere. If the cursor moved along, the next
// print would land in the status row.
TEST(StatusLine, StatusWritesLeaveTheCursorAlone) {
    OpenCall({});
    doorkit::DoorPrint("abc");
    const int row = doorkit::LocalScreen().cursorRow;
    const int col = doorkit::LocalScreen().cursorCol;
    doorkit::DoorRedrawStatus();
    doorkit::DoorStatusMessage("hello");
    EXPECT_EQ(doorkit::LocalScreen().cursorRow, row);
    EXPECT_EQ(doorkit::LocalScreen().cursorCol, col);
}

// ---- Sysop keys ------------------------------------------------------------------------------

struct SysopCase {
    std::string name;
    int scanCode;
    int setting;  // index of the setting the key depends on, 0 for none
    int settingValue;
    bool ends;
    bool hangsUp;
    // How far kit.clockStart moves. An earlier start (-60) makes more of the call count as used
    // and so takes time away; a later one (60) gives time.
    int32_t clockStartMove;
};

class SysopKeyTest : public testing::TestWithParam<SysopCase> {};

// One poll handles one key. The key must have its effect when its setting allows it, and otherwise
// leave the call, the line and the clock alone.
TEST_P(SysopKeyTest, ActsOnlyAsItShould) {
    const SysopCase& c = GetParam();
    auto settings = kitfixture::GameSettings();
    // 0 stands for no setting, so index 0 is left untouched.
    if (c.setting) settings[c.setting] = static_cast<int16_t>(c.settingValue);
    auto fake = OpenCall({}, settings);
    const int32_t clockStart = kit.clockStart;
    fake.console->PressAlt(c.scanCode);
    EXPECT_EQ(EndsCall([] { doorkit::DoorPoll(); }), c.ends);
    EXPECT_EQ(!fake.caller->dtrChanges.empty(), c.hangsUp);
    EXPECT_EQ(kit.clockStart - clockStart, c.clockStartMove);
    // A key without effect has to be taken from the queue as well, or it would stand in the way of
    // those behind it.
    EXPECT_FALSE(fake.console->PeekKey().has_value());  // consumed whatever it was
}

// Keys that act by default are repeated with their setting at 0, where they must do nothing: 12
// governs ending the call, 14 giving time, and a paused clock (9) stops the taking of time. The
// last two keys have no function at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SysopKeyTest,
    testing::Values(SysopCase{"AltR", 19, 0, 0, true, false, 0}, SysopCase{"AltX", 45, 0, 0, true, false, 0},
                    SysopCase{"AltXWithSetting12Off", 45, 12, 0, false, false, 0},
                    SysopCase{"AltRWithSetting12Off", 19, 12, 0, false, false, 0},
                    SysopCase{"AltH", 35, 0, 0, true, true, 0}, SysopCase{"AltMinus", 130, 0, 0, false, false, -60},
                    SysopCase{"AltEquals", 131, 0, 0, false, false, 60},
                    SysopCase{"AltEqualsWithSetting14Off", 131, 14, 0, false, false, 0},
                    SysopCase{"AltMinusWhilePaused", 130, 9, 0, false, false, 0},
                    SysopCase{"AltK", 37, 0, 0, false, false, 0}, SysopCase{"AltF1", 104, 0, 0, false, false, 0}),
    [](const testing::TestParamInfo<SysopCase>& p) { return p.param.name; });

TEST(SysopKeys, AltHShowsHangingUpAndDropsDtrFor55Ticks) {
    auto fake = OpenCall({});
    std::string status;
    // Keeps the status row as it was at the first tick of the wait, while the line is down.
    // Looking after the call has ended could find something else there.
    fake.clock->onAdvance = [&] {
        if (status.empty()) status = Row(25);
    };
    fake.console->PressAlt(35);
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_NE(status.find(" Hanging Up..."), std::string::npos);
    // The line is dropped and then raised again, so the modem is not left with DTR off. The 55
    // ticks between are about three seconds.
    EXPECT_EQ(fake.caller->dtrChanges, (std::vector<bool>{false, true}));
    EXPECT_EQ(fake.clock->totalWaited, 55);
}

// Without a remote caller there is no line to drop, so nothing is waited for either; the message
// alone appears.
TEST(SysopKeys, HangUpInALocalCallOnlyChangesTheStatusLine) {
    auto fake = OpenCall({.remote = false});
    doorkit::DoorHangUp();
    EXPECT_TRUE(fake.caller->dtrChanges.empty());
    EXPECT_EQ(fake.clock->totalWaited, 0);
    EXPECT_NE(Row(25).find(" Hanging Up..."), std::string::npos);
}

// An Alt key without a function must not reach the game as the plain letter: the "a" vanishes and
// DoorGetKey returns the "b" after it.
TEST(SysopKeys, NonSysopAltKeyDisappears) {
    auto fake = OpenCall({});
    fake.console->Press("a", true);
    fake.console->Press("b");
    EXPECT_EQ(doorkit::DoorGetKey(), "b");
}

TEST(SysopKeys, AltMinusShortensTheCall) {
    auto fake = OpenCall({.minutes = "1"});
    // One minute is 1092 ticks, so 18 are left, about a second. The minute taken by the key is
    // what pushes the call over its limit.
    fake.clock->Advance(1074);  // no time left, but not yet past the limit
    for (int i = 0; i < 1; ++i) fake.console->PressAlt(130);
    EXPECT_TRUE(EndsCall([] { doorkit::DoorGetKey(); }));
    EXPECT_NE(fake.caller->sent.find("Time Limit Exceeded"), std::string::npos);
}

// The shell runs inside DoorGetKey: the caller is told before and after it, and the wait then goes
// on until the "k" arrives.
TEST(SysopKeys, DosShellRunsTheShellOnTheConsoleAndComesBack) {
    auto fake = OpenCall({});
    // /bin/true exits at once, so the test needs nobody to type EXIT. The variable is removed
    // again afterwards, because it would stay set for later tests in this process.
    setenv("SHELL", "/bin/true", 1);
    fake.console->PressAlt(36);
    fake.caller->TypeLater(5, "k");
    fake.caller->sent.clear();
    EXPECT_EQ(doorkit::DoorGetKey(), "k");
    unsetenv("SHELL");
    const std::string& sent = fake.caller->sent;
    const size_t away = sent.find("\r\n\r\nThe Sysop has shelled to DOS...\r\n");
    const size_t back = sent.find("\r\n\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n");
    ASSERT_NE(away, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(away, back);
    EXPECT_EQ(sent.find("Type EXIT"), std::string::npos);  // the shell's hint is for the sysop
    EXPECT_GE(fake.console->suspends, 1);
    EXPECT_EQ(fake.console->resumes, 1);
    // The hint is also written on the terminal the shell runs on.
    EXPECT_EQ(fake.console->messages,
              (std::vector<std::string>{"", "Sysop DOS Shell Function:", "", "Type EXIT to return to door"}));
    EXPECT_EQ(kit.settings[doorkit::kSetAfterChatOrShell], 1);
    EXPECT_FALSE(kit.inShell);
    EXPECT_NE(Row(25).find("Jane Caller"), std::string::npos);  // status redrawn afterwards
}

// Records the local screen as it was when the console gave the terminal to the shell.
class ShellWatchConsole : public fakes::FakeConsole {
public:
    using FakeConsole::FakeConsole;
    void Suspend() override {
        // Copied before the base class acts, so it shows what was on the console at the moment of
        // handing over. A further Suspend would overwrite it.
        atSuspend = presented;
        FakeConsole::Suspend();
    }
    doorkit::ScreenBuffer atSuspend;
};

TEST(SysopKeys, DosShellLeavesTheHintAndTheCursorAtRow5ForTheSysop) {
    auto fake = OpenCall({});
    auto console = std::make_unique<ShellWatchConsole>(fake.clock);
    // The platform takes over ownership in the next line, so the plain pointer is the test's way
    // to the console from then on. fake.console no longer stands for the installed one.
    ShellWatchConsole* watch = console.get();
    doorkit::ThePlatform().console = std::move(console);
    setenv("SHELL", "/bin/true", 1);
    watch->PressAlt(36);
    doorkit::DoorPoll();
    unsetenv("SHELL");
    EXPECT_GE(watch->suspends, 1);
    EXPECT_EQ(std::string(watch->atSuspend.RowText(2)).substr(0, 25), "Sysop DOS Shell Function:");
    EXPECT_EQ(std::string(watch->atSuspend.RowText(4)).substr(0, 27), "Type EXIT to return to door");
    // The status row is blank while the shell has the terminal; the redraw comes after the return.
    EXPECT_EQ(std::string(watch->atSuspend.RowText(25)), std::string(80, ' '));
    EXPECT_EQ(watch->atSuspend.cursorRow, 5);
    EXPECT_EQ(watch->atSuspend.cursorCol, 1);
}

// ---- Chat ------------------------------------------------------------------------------------

TEST(Chat, GreetsTypesAndEndsOnTheSysopsEsc) {
    // The sysop and the caller type into the same line: "Hi" comes from the console, "yo" from the
    // caller two ticks later, and together they are sent as "Hiyo". Esc on the console ends the
    // chat.
    auto fake = OpenCall({.minutes = "30"});
    fake.console->PressAlt(46);
    fake.caller->Type("lost");  // waiting before the chat: flushed
    fake.console->Press("H", false, 2);
    fake.console->Press("i", false, 2);
    fake.caller->TypeLater(4, "yo\r");
    fake.console->Press("\x1b", false, 10);
    // Looks at the clock field during the chat itself, as it is back to the minutes by the time
    // DoorPoll returns.
    fake.clock->onAdvance = [&] {
        if (kit.settings[doorkit::kSetChatRunning] == 1) {
            EXPECT_EQ(Row(25).substr(71, 9), " Paused  ");
        }
    };
    fake.caller->sent.clear();
    doorkit::DoorPoll();
    fake.clock->onAdvance = nullptr;
    const std::string& sent = fake.caller->sent;
    const size_t start = sent.find("\f\r\n\r\nSysop Chat Mode Entered...\r\n");
    const size_t hello = sent.find("\r\nHello Jane Caller, this is the Sysop.\r\n\r\n");
    const size_t typed = sent.find("Hiyo\r\n");
    const size_t end = sent.find("\r\n\r\nSysop Chat Mode Ended.\r\n\r\n");
    ASSERT_NE(start, std::string::npos) << sent;
    ASSERT_NE(hello, std::string::npos) << sent;
    ASSERT_NE(typed, std::string::npos) << sent;
    ASSERT_NE(end, std::string::npos) << sent;
    // Each text is found by itself first; the order is what proves that greeting, chat and ending
    // follow one another.
    EXPECT_TRUE(start < hello && hello < typed && typed < end);
    EXPECT_EQ(sent.find("lost"), std::string::npos);
    EXPECT_EQ(sent.find("ESC to End Chat Mode"), std::string::npos);  // the sysop's hint only
    EXPECT_EQ(kit.settings[doorkit::kSetChatRunning], 0);
    EXPECT_EQ(kit.settings[doorkit::kSetAfterChatOrShell], 1);
    EXPECT_EQ(kit.settings[doorkit::kSetClockCounts], 1);
    EXPECT_EQ(Row(25).substr(71, 9), " 30 min. ");
}

TEST(Chat, BackspaceAndDelBothRubOut) {
    for (const char* rubOut : {"\b", "\x7f"}) {
        auto fake = OpenCall({.minutes = "30"});
        fake.console->PressAlt(46);
        // Rubbing out sends backspace, blank, backspace, which wipes the x on the caller's screen
        // before the o takes its place. Both codes must produce the same three bytes.
        fake.caller->TypeLater(2, std::string("yox") + rubOut + "o\r");
        fake.console->Press("\x1b", false, 10);
        fake.caller->sent.clear();
        doorkit::DoorPoll();
        const std::string& sent = fake.caller->sent;
        EXPECT_NE(sent.find("yox\b \bo\r\n"), std::string::npos) << int(rubOut[0]) << ": " << sent;
        EXPECT_EQ(sent.find('\x7f'), std::string::npos) << "DEL is never echoed";
    }
}

// The 5 * 1092 + 10 ticks before the chat use up five of the 30 minutes. Were the 20 minutes of
// chat counted too, 5 would be left instead of 25.
TEST(Chat, GivesBackTheTimeItTook) {
    auto fake = OpenCall({.minutes = "30"});
    fake.clock->Advance(5 * 1092 + 10);  // 25 minutes left (DoorMinutesLeft says 25)
    fake.console->PressAlt(46);
    fake.console->Press("\x1b", false, 20 * 1092);  // a 20-minute chat
    doorkit::DoorPoll();
    EXPECT_EQ(doorkit::DoorMinutesLeft(), 25);
}

TEST(Chat, CallersEscDoesNotEndIt) {
    auto fake = OpenCall({});
    fake.console->PressAlt(46);
    fake.caller->TypeLater(2, "\x1bq");
    fake.console->Press("\x1b", false, 10);
    fake.caller->sent.clear();
    doorkit::DoorPoll();
    // The chat lasted until the sysop's Esc at tick 10, not the caller's at tick 2, and the q
    // behind the caller's Esc still came through.
    EXPECT_EQ(fake.clock->totalWaited, 10);
    EXPECT_NE(fake.caller->sent.find("q"), std::string::npos);
}

// Both keys fall due at tick 3. One pass takes one key, the console's first, and the caller's byte
// is thrown away rather than kept for the next pass.
TEST(Chat, LocalKeyWinsAndTheCallersByteOfTheSamePassIsDropped) {
    auto fake = OpenCall({});
    fake.console->PressAlt(46);
    fake.caller->TypeLater(3, "#");
    fake.console->Press("s", false, 3);
    fake.console->Press("\x1b", false, 5);
    fake.caller->sent.clear();
    doorkit::DoorPoll();
    EXPECT_NE(fake.caller->sent.find("s\r\n\r\nSysop Chat Mode Ended."), std::string::npos);
    EXPECT_EQ(fake.caller->sent.find('#'), std::string::npos);
}

TEST(Chat, BackspaceAndEnter) {
    auto fake = OpenCall({});
    fake.console->PressAlt(46);
    fake.caller->Type("");
    fake.console->Press("a", false, 1);
    fake.console->Press("\b", false, 1);
    fake.console->Press("\b", false, 1);  // nothing left to rub out
    fake.console->Press("b", false, 1);
    fake.console->Press("\r", false, 1);
    fake.console->Press("\x1b", false, 1);
    fake.caller->sent.clear();
    doorkit::DoorPoll();
    // One rub-out for two backspaces: at the start of a line the second sends nothing and cannot
    // eat into the text before it. Of the three line ends the first is the Enter, the other two
    // belong to the closing text.
    EXPECT_NE(fake.caller->sent.find("a\b \bb\r\n\r\n\r\nSysop Chat Mode Ended."), std::string::npos)
        << fake.caller->sent;
}

// A second Alt key for chat must not start a chat within the chat, so the greeting is sent once.
// The shell may be used from inside it, and the "z" typed afterwards shows that the chat goes on.
TEST(Chat, AltCDuringAChatDoesNothingAndAltJRunsTheShellAndReturns) {
    auto fake = OpenCall({});
    setenv("SHELL", "/bin/true", 1);
    fake.console->PressAlt(46);
    fake.console->PressAlt(46, 1);
    fake.console->PressAlt(36, 2);
    fake.console->Press("z", false, 3);
    fake.console->Press("\x1b", false, 4);
    fake.caller->sent.clear();
    doorkit::DoorPoll();
    unsetenv("SHELL");
    const std::string& sent = fake.caller->sent;
    EXPECT_EQ(Count(sent, "Sysop Chat Mode Entered"), 1u);
    EXPECT_EQ(fake.console->resumes, 1);
    const size_t shell = sent.find("Thanks for Waiting!");
    ASSERT_NE(shell, std::string::npos);
    EXPECT_NE(sent.find("z", shell), std::string::npos);
    EXPECT_NE(sent.find("Sysop Chat Mode Ended."), std::string::npos);
}

struct WrapCase {
    std::string name;
    std::string typed;
    std::string printed;  // what the caller receives between the greeting and the end
};

class ChatWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(ChatWrapTest, WrapsAt80) {
    auto fake = OpenCall({});
    fake.console->PressAlt(46);
    // Each character goes in as a key of its own, so the chat counts and wraps them one by one.
    for (char c : GetParam().typed) fake.console->Press(std::string(1, c), false, 1);
    fake.console->Press("\x1b", false, 1);
    fake.caller->sent.clear();
    doorkit::DoorPoll();
    const std::string& sent = fake.caller->sent;
    const std::string greeting = "this is the Sysop.\r\n\r\n";
    // Cuts out what lies between the greeting and the closing text, so the comparison covers every
    // byte sent, rub-outs included.
    const size_t from = sent.find(greeting) + greeting.size();
    const size_t to = sent.find("\r\n\r\nSysop Chat Mode Ended.");
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(sent.substr(from, to - from), GetParam().printed);
}

std::string Times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The byte that completes the 80 is not sent on the old line: in "CarriesTheLastWord" the e
// appears just once, after the line end, and in "BlankAt80" the blank gives way to it.
// "EnterStartsOver" has 60 + 30 = 90 letters but no wrap, since Enter sets the count back.
INSTANTIATE_TEST_SUITE_P(Table, ChatWrapTest,
                         testing::Values(
                             // 85 letters without a blank: all printed, the terminal wraps by itself.
                             WrapCase{"NoBlank", std::string(85, 'a'), std::string(85, 'a')},
                             // The 80th byte completes "bcde" after the blank at 76: three rubbed out, carried over.
                             WrapCase{"CarriesTheLastWord", std::string(75, 'a') + " bcdef",
                                      std::string(75, 'a') + " bcd" + Times(3, "\b \b") + "\r\nbcdef"},
                             // A blank as the 80th byte: nothing to carry over, the next line starts empty.
                             WrapCase{"BlankAt80", std::string(79, 'a') + " x", std::string(79, 'a') + "\r\nx"},
                             // After Enter the line starts over.
                             WrapCase{"EnterStartsOver", std::string(60, 'a') + "\r" + std::string(30, 'b'),
                                      std::string(60, 'a') + "\r\n" + std::string(30, 'b')}),
                         [](const testing::TestParamInfo<WrapCase>& p) { return p.param.name; });

}  // namespace
