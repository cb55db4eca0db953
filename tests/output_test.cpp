// tests/output_test.cpp — output to the caller and the local screen: the exact bytes per
// emulation for colours, cursor moves, clearing and @X codes, and the small text utilities.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doorkit/cp437.h"
#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"
#include "tests/fakes/fakes.h"

namespace {

using doorkit::kit;

// Runs the doorkit output calls against a fake platform and compares what reaches a recording
// caller, and what lands on the local screen, with literal expectations. The kit, the platform and
// the local screen are shared global state, so Start rebuilds them in a fixed order and clears the
// recordings last, and table rows call it again to begin from the same place. The colour, cursor
// and @X tables each feed one parameterised test, while smaller loops cover clearing, line ends
// and rub-outs. Tests that look at `sends` also pin how the output is cut into separate sends,
// whereas those that look at `sent` check the bytes alone. The name, path and number helpers at
// the end need no open kit.
constexpr int kAscii = 0;
constexpr int kAnsi = 1;
constexpr int kAvatar = 2;

std::string Esc(const std::string& rest) { return "\x1b" + rest; }
// Takes numbers rather than a string literal, so control bytes, a zero or values above 127 go in
// one by one; a zero does not end the string as it would in a C literal.
std::string Avatar(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// The caller's line, keeping every send apart so a test can see how text was cut into sends.
class RecordingCaller : public fakes::ScriptedCaller {
public:
    using fakes::ScriptedCaller::ScriptedCaller;
    // Copies the view into an owned string, because the sender's buffer need not outlive the call,
    // then passes the bytes on so the base class still sees the whole stream.
    void Send(std::string_view bytes) override {
        sends.emplace_back(bytes);
        fakes::ScriptedCaller::Send(bytes);
    }
    std::vector<std::string> sends;
};

// The kit's tables as the game fills them, for a call on port 1 (or a local one).
doorkit::DoorTexts CallTexts(int emulation, bool local) {
    doorkit::DoorTexts texts{};
    texts[doorkit::kTextBanner] = std::string(80, ' ');
    texts[doorkit::kTextUserName] = "Test Caller";
    texts[doorkit::kTextConnectSpeed] = "38400 Baud";
    // Start asserts that the kit reads port "0" as a local call and port "1" as a remote one.
    texts[doorkit::kTextCommPort] = local ? "0" : "1";
    texts[doorkit::kTextEmulation] = std::to_string(emulation);
    texts[doorkit::kTextMinutesLeft] = "60";
    texts[doorkit::kTextLocalMode] = "Local Mode";
    texts[doorkit::kTextMinutes] = " min. ";
    return texts;
}

// The values are matched by position, so inserting or reordering a DoorSettings member shifts the
// meaning of what follows it here.
doorkit::DoorSettings GameSettings() {
    return {0, 55, 15, 600, 18, 72, 23, 1, 31, 1, 0, 5, 1, 0, 1, 0, 0, 1, 42, 1, 1};
}

class Output : public testing::Test {
protected:
    // Opens the kit for a call, then starts each test from a known local screen (attribute 7,
    // cursor at the top left) with nothing recorded yet.
    void Start(int emulation, bool local = false, bool withConsole = true) {
        // The platform comes first because the recorder below needs its clock.
        fake_ = fakes::InstallFakePlatform(!local, withConsole);
        auto recorder = std::make_unique<RecordingCaller>(fake_.clock, !local);
        // The raw pointer is taken before the move gives ownership to the platform. It goes stale
        // once another channel replaces this one, which is why a further Start sets it again.
        caller = recorder.get();
        doorkit::ThePlatform().channel = std::move(recorder);
        console = fake_.console;
        doorkit::DoorOpen(CallTexts(emulation, local), GameSettings(), doorkit::LinkSelector::Uart);
        // A failed ASSERT leaves Start but not the test body that called it, so a test that calls
        // Start itself runs on after the failure.
        ASSERT_EQ(kit.Emulation, emulation);
        ASSERT_EQ(kit.LocalMode, local);
        doorkit::EmulatorReset(1, 1, 80, 23);
        doorkit::EmulatorSetAvatar(true);
        doorkit::LocalScreen() = doorkit::ScreenBuffer{};
        // Cleared after opening and resetting, so whatever those steps sent does not count against
        // the test.
        caller->sends.clear();
        caller->sent.clear();
        if (console) console->presents = 0;
    }
    // Gives each test an ANSI remote call by default; a test that needs another kind simply calls
    // Start again.
    void SetUp() override { Start(kAnsi); }

    RecordingCaller* caller = nullptr;
    fakes::FakeConsole* console = nullptr;

private:
    fakes::FakePlatform fake_{};
};

// ---- Colour sequences ----------------------------------------------------------------------------

struct ColourCase {
    const char* what;
    int emulation;
    // Background in the high four bits and foreground in the low four: 0x1F is foreground 15 on
    // background 1.
    uint8_t currentAttr;
    int fg, bg;
    std::string expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; failures then show the row's name instead of a byte dump.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.what; }

// ANSI numbers colours in another order than the attribute, so 1 is sent as 44 and 4 as 41. Going
// from bright to dark needs a reset, which also loses the background: 0x1F to 7 on 1 sends reset,
// 37 and 44, but 0x4F to 7 on 0 needs no background because the reset already left black. ANSI
// drops the top background bit (12 - 8 = 4, sent as 41). AVATAR sends 22, 1 and the full
// attribute, so 14 on 1 is 1 * 16 + 14 = 0x1E.
const ColourCase kColours[] = {
    {"ASCII sends nothing", kAscii, 0x07, 14, 1, ""},
    {"ANSI bright white on blue to grey on blue", kAnsi, 0x1F, 7, 1, Esc("[0m") + Esc("[37m") + Esc("[44m")},
    {"ANSI grey to bright yellow", kAnsi, 0x07, 14, 0, Esc("[1m") + Esc("[33m")},
    {"ANSI same colour", kAnsi, 0x07, 7, 0, ""},
    {"ANSI dark to dark foreground", kAnsi, 0x07, 3, 0, Esc("[36m")},
    {"ANSI bright to bright foreground", kAnsi, 0x0F, 14, 0, Esc("[33m")},
    {"ANSI background only", kAnsi, 0x07, 7, 4, Esc("[41m")},
    {"ANSI reset leaves black, so no black background is sent", kAnsi, 0x4F, 7, 0, Esc("[0m") + Esc("[37m")},
    {"ANSI background 8..15 shows as 0..7", kAnsi, 0x07, 7, 12, Esc("[41m")},
    {"ANSI reset then a background", kAnsi, 0x0F, 4, 12, Esc("[0m") + Esc("[31m") + Esc("[41m")},
    {"ANSI blink bit counts in the current background", kAnsi, 0x87, 7, 0, Esc("[40m")},
    {"ANSI brown after a reset", kAnsi, 0x0F, 6, 0, Esc("[0m") + Esc("[33m")},
    {"ANSI foreground and background change", kAnsi, 0x07, 9, 2, Esc("[1m") + Esc("[34m") + Esc("[42m")},
    {"AVATAR colour already in effect", kAvatar, 0x1E, 14, 1, ""},
    {"AVATAR new colour", kAvatar, 0x07, 14, 1, Avatar({22, 1, 0x1E})},
    {"AVATAR bright white on red", kAvatar, 0x07, 15, 4, Avatar({22, 1, 0x4F})},
    {"AVATAR blink background", kAvatar, 0x07, 15, 15, Avatar({22, 1, 0xFF})},
    {"emulation 3 is AVATAR too", 3, 0x07, 10, 0, Avatar({22, 1, 0x0A})},
};

class ColourSequences : public Output, public testing::WithParamInterface<ColourCase> {};

TEST_P(ColourSequences, SendExactlyTheChange) {
    const ColourCase& c = GetParam();
    Start(c.emulation);
    doorkit::SetCurrentAttr(c.currentAttr);
    // Asked for before the colour is set. If working out the sequence changed the current
    // attribute, DoorSetColor below would find nothing left to change and send nothing.
    EXPECT_EQ(doorkit::ColorSequence(c.fg, c.bg), c.expected) << c.what;
    doorkit::DoorSetColor(c.fg, c.bg);
    EXPECT_EQ(caller->sent, c.expected) << c.what;
    EXPECT_LE(caller->sends.size(), 1u) << c.what;  // one send at most
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourSequences, testing::ValuesIn(kColours));

TEST_F(Output, AsciiSetColorLeavesTheLocalAttribute) {
    Start(kAscii);
    doorkit::DoorSetColor(14, 1);
    // 14 on 1 would have been 0x1E; the attribute stays at the 7 that Start left.
    EXPECT_EQ(doorkit::CurrentAttr(), 7);
    EXPECT_TRUE(caller->sent.empty());
}

// ---- Cursor moves --------------------------------------------------------------------------------

struct MoveCase {
    const char* what;
    int emulation;
    int fromRow, fromCol;
    int row, col;
    std::vector<std::string> sends;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

// Must be defined above kMoves: both are initialised at run time, in order of definition, and the
// table copies this string.
const std::string kCrLf = "\r\n";

// ASCII has no cursor addressing, so a move is built from line ends and blanks. Each row down is
// one CR LF, after which the column counts from 1, and then target - current + 1 blanks follow in
// a single send. From 1,1 to 5,10 that is four line ends and 10 - 1 + 1 = 10 blanks; from column
// 10 to 5 the count is -4, so nothing goes out. Rows above cannot be reached.
const MoveCase kMoves[] = {
    {"AVATAR", kAvatar, 1, 1, 5, 10, {Avatar({22, 8, 5, 10})}},
    {"AVATAR row and column as single bytes", kAvatar, 1, 1, 23, 80, {Avatar({22, 8, 23, 80})}},
    {"ANSI", kAnsi, 1, 1, 5, 10, {Esc("[5;10H")}},
    {"ANSI two-digit numbers", kAnsi, 1, 1, 23, 80, {Esc("[23;80H")}},
    {"ASCII down and right lands one column right",
     kAscii,
     1,
     1,
     5,
     10,
     {kCrLf, kCrLf, kCrLf, kCrLf, std::string(10, ' ')}},
    {"ASCII same row", kAscii, 3, 5, 3, 7, {std::string(3, ' ')}},
    {"ASCII target above: only blanks", kAscii, 3, 5, 1, 7, {std::string(3, ' ')}},
    {"ASCII target on the current column: one blank", kAscii, 2, 4, 2, 4, {" "}},
    {"ASCII target left: nothing", kAscii, 2, 10, 2, 5, {}},
    {"ASCII down to the left edge: column from 1 after the line ends", kAscii, 2, 30, 4, 1, {kCrLf, kCrLf, " "}},
};

class CursorMoves : public Output, public testing::WithParamInterface<MoveCase> {};

TEST_P(CursorMoves, SendThePathOfTheEmulation) {
    const MoveCase& c = GetParam();
    Start(c.emulation);
    // Sets the starting position without sending; a byte sent here would show up in the comparison
    // below.
    doorkit::EmulatorMoveTo(c.fromRow, c.fromCol);
    doorkit::DoorMoveCursor(c.row, c.col);
    EXPECT_EQ(caller->sends, c.sends) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorMoves, testing::ValuesIn(kMoves));

TEST_F(Output, AsciiMoveLeavesTheLocalCursorOneColumnRight) {
    Start(kAscii);
    doorkit::DoorMoveCursor(5, 10);
    EXPECT_EQ(doorkit::EmulatorRow(), 5);
    // Ten blanks from column 1 leave the cursor at 11, and the local cursor follows what was
    // really sent rather than the column asked for.
    EXPECT_EQ(doorkit::EmulatorCol(), 11);
}

// ---- @X colour codes -----------------------------------------------------------------------------

struct PrintAtCase {
    const char* what;
    int emulation;
    std::string text;
    int row, col, fg, bg;
    std::vector<std::string> sends;
};
void PrintTo(const PrintAtCase& c, std::ostream* os) { *os << c.what; }

// The starting colour goes first, then the move, then the text in runs split at the codes. A
// colour equal to the current one is left out, as with 7 on 0 right after Start. A code is @X, one
// background digit and one foreground digit, both hexadecimal: @X1E gives 0x1E. Just two digits
// are taken, so in "@X0AB" the B is text. Empty text still moves the cursor.
const PrintAtCase kPrintAts[] = {
    {"plain text in one print after colour and move",
     kAnsi,
     "Hello world",
     3,
     5,
     14,
     0,
     {Esc("[1m") + Esc("[33m"), Esc("[3;5H"), "Hello world"}},
    {"code at the start",
     kAnsi,
     "@X0BGrid Column",
     2,
     1,
     7,
     0,
     {Esc("[2;1H"), Esc("[1m") + Esc("[36m"), "Grid Column"}},
    {"two at-signs: the first is dropped",
     kAvatar,
     "A@@X0AB",
     1,
     1,
     7,
     0,
     {Avatar({22, 8, 1, 1}), "A", Avatar({22, 1, 0x0A}), "B"}},
    {"runs between codes go out one each",
     kAvatar,
     "ab@X1Ecd@X4Fef",
     4,
     2,
     3,
     0,
     {Avatar({22, 1, 0x03}), Avatar({22, 8, 4, 2}), "ab", Avatar({22, 1, 0x1E}), "cd", Avatar({22, 1, 0x4F}), "ef"}},
    {"a lone at-sign is dropped", kAnsi, "me@home", 1, 1, 7, 0, {Esc("[1;1H"), "me", "home"}},
    {"lower-case x is no code", kAnsi, "@x0A", 1, 1, 7, 0, {Esc("[1;1H"), "x0A"}},
    {"at-sign at the end", kAnsi, "end@", 1, 1, 7, 0, {Esc("[1;1H"), "end"}},
    {"code cut short at the end is dropped", kAnsi, "AB@X0", 1, 1, 7, 0, {Esc("[1;1H"), "AB"}},
    {"non-digit background reads 0", kAvatar, "@XZ1x", 1, 1, 7, 0, {Avatar({22, 8, 1, 1}), Avatar({22, 1, 0x01}), "x"}},
    {"foreground digits and capitals",
     kAvatar,
     "@X29@X7C",
     1,
     1,
     7,
     0,
     {Avatar({22, 8, 1, 1}), Avatar({22, 1, 0x29}), Avatar({22, 1, 0x7C})}},
    {"ASCII: codes vanish, cursor by blanks",
     kAscii,
     "@X0BHi @X4Fthere",
     2,
     3,
     14,
     1,
     {kCrLf, std::string(3, ' '), "Hi ", "there"}},
    {"only codes: nothing but colours", kAvatar, "@X0E", 1, 1, 7, 0, {Avatar({22, 8, 1, 1}), Avatar({22, 1, 0x0E})}},
    {"empty text", kAnsi, "", 1, 1, 7, 0, {Esc("[1;1H")}},
};

class PrintAt : public Output, public testing::WithParamInterface<PrintAtCase> {};

TEST_P(PrintAt, TurnsCodesIntoColourChanges) {
    const PrintAtCase& c = GetParam();
    Start(c.emulation);
    doorkit::DoorPrintAt(c.text, c.row, c.col, c.fg, c.bg);
    EXPECT_EQ(caller->sends, c.sends) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintAt, testing::ValuesIn(kPrintAts));

TEST_F(Output, PrintAtShowsOnlyTheTextLocally) {
    Start(kAvatar);
    doorkit::DoorPrintAt("@X0BGrid@X0E!", 1, 1, 7, 0);
    // The blank after "Grid!" shows that neither code left characters behind or took up columns.
    EXPECT_EQ(doorkit::LocalScreen().RowText(1).substr(0, 6), "Grid! ");
}

// ---- Clearing, beeping, printing -------------------------------------------------------------------

struct ClearCase {
    int emulation;
    bool local;
    std::string sent;
};

TEST_F(Output, ClearScreenPerEmulation) {
    const ClearCase cases[] = {
        {kAnsi, false, Esc("[0m") + Esc("[2J")},
        {kAscii, false, "\f"},
        {kAvatar, false, "\f"},
        {kAnsi, true, ""},
    };
    for (const ClearCase& c : cases) {
        Start(c.emulation, c.local);
        const int presentsBefore = console->presents;
        doorkit::DoorClearScreen();
        EXPECT_EQ(caller->sent, c.sent) << "emulation " << c.emulation << " local " << c.local;
        // The ANSI reset and clear must travel together as one send.
        EXPECT_LE(caller->sends.size(), 1u);
        // The local screen saw it too (the status redraw that follows may present again).
        EXPECT_GE(console->presents, presentsBefore + 1);
    }
}

TEST_F(Output, BeepGoesToTheCallerOnly) {
    Start(kAnsi);
    doorkit::DoorBeep();
    EXPECT_EQ(caller->sent, "\a");
    // Start set the count to zero, so this means the beep did not redraw the local screen at all.
    EXPECT_EQ(console->presents, 0);
    EXPECT_EQ(console->bells, 0);
    // Written as a character, byte 7 would fill this cell. The outer parentheses keep the macro
    // from splitting the braces at their comma.
    EXPECT_EQ(doorkit::LocalScreen().at(1, 1), (doorkit::Cell{' ', 7}));

    Start(kAnsi, /*local=*/true);
    doorkit::DoorBeep();
    EXPECT_TRUE(caller->sends.empty());
    EXPECT_EQ(console->bells, 0);
}

TEST_F(Output, PrintSendsAndShows) {
    Start(kAnsi);
    doorkit::DoorPrint("Hi there");
    EXPECT_EQ(caller->sends, std::vector<std::string>{"Hi there"});
    EXPECT_EQ(doorkit::LocalScreen().RowText(1).substr(0, 9), "Hi there ");
    // One print gives exactly one present, not one for each character.
    EXPECT_EQ(console->presents, 1);
    EXPECT_EQ(console->presented.RowText(1).substr(0, 8), "Hi there");
}

TEST_F(Output, LocalCallSendsNothing) {
    Start(kAnsi, /*local=*/true);
    doorkit::DoorPrint("local");
    doorkit::DoorPrintNoCheck("only");
    doorkit::DoorSetColor(14, 1);
    doorkit::DoorMoveCursor(3, 3);
    EXPECT_TRUE(caller->sends.empty());
    // Both prints landed on row 1 one after the other, so the unchecked print also reaches the
    // screen; the cursor move comes too late to affect them.
    EXPECT_EQ(doorkit::LocalScreen().RowText(1).substr(0, 9), "localonly");
}

TEST_F(Output, PrintLineNewLinesBackspaces) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*run)();
        std::vector<std::string> sends;
    };
    // Repeated items go out as separate sends, while a printed line and its CR LF share one. A
    // rub-out steps back, overwrites with a blank and steps back again. Zero and negative counts
    // send nothing.
    const Case cases[] = {
        {"print line", [] { doorkit::DoorPrintLine("Hi"); }, {"Hi\r\n"}},
        {"empty print line", [] { doorkit::DoorPrintLine(""); }, {"\r\n"}},
        {"three new lines", [] { doorkit::DoorNewLines(3); }, {"\r\n", "\r\n", "\r\n"}},
        {"zero new lines", [] { doorkit::DoorNewLines(0); }, {}},
        {"negative new lines", [] { doorkit::DoorNewLines(-2); }, {}},
        {"two rub-outs", [] { doorkit::DoorBackspaces(2); }, {"\b \b", "\b \b"}},
        {"no rub-outs", [] { doorkit::DoorBackspaces(0); }, {}},
        {"print without check", [] { doorkit::DoorPrintNoCheck("x"); }, {"x"}},
    };
    for (const Case& c : cases) {
        Start(kAnsi);
        c.run();
        EXPECT_EQ(caller->sends, c.sends) << c.what;
    }
}

TEST_F(Output, LocalWriteMovesTheHardwareCursorAndPresents) {
    Start(kAnsi);
    doorkit::LocalWrite("ab\r\ncd");
    EXPECT_TRUE(caller->sends.empty());
    // The CR LF moves to row 2, column 1, and "cd" then leaves the cursor at column 3.
    EXPECT_EQ(doorkit::LocalScreen().cursorRow, 2);
    EXPECT_EQ(doorkit::LocalScreen().cursorCol, 3);
    EXPECT_EQ(console->presents, 1);
    EXPECT_EQ(console->presented.cursorRow, 2);
    EXPECT_EQ(console->presented.RowText(2).substr(0, 2), "cd");
}

TEST_F(Output, WorksWithoutAConsole) {
    Start(kAnsi, false, /*withConsole=*/false);
    doorkit::DoorPrint("no console");
    EXPECT_EQ(caller->sent, "no console");
    // The screen buffer is kept up to date even when there is no console to present it.
    EXPECT_EQ(doorkit::LocalScreen().RowText(1).substr(0, 10), "no console");
}

TEST_F(Output, Utf8CallerGetsConvertedTextLocalScreenKeepsCp437) {
    const std::string box = "\xC4\xC4 ok \xDB";
    Start(kAnsi);
    doorkit::DoorPrint(box);
    EXPECT_EQ(caller->sent, box);  // by default the caller gets the CP437 bytes

    Start(kAnsi);
    // Set once the kit is open, so the flag has to be honoured when text is printed and not just
    // at opening.
    kit.utf8Caller = true;
    doorkit::DoorPrint(box);
    EXPECT_EQ(caller->sent, doorkit::Cp437ToUtf8(box));
    EXPECT_EQ(doorkit::LocalScreen().at(1, 1).ch, 0xC4);
    // The local screen has one cell per CP437 byte, so the block is the seventh cell, although the
    // caller received 13 bytes of UTF-8 for the same text.
    EXPECT_EQ(doorkit::LocalScreen().at(1, 7).ch, 0xDB);
}

// ---- Text utilities ------------------------------------------------------------------------------

TEST(ProperName, CapitalisesEachPartOfAName) {
    // A letter is raised at the start or after a blank, apostrophe, hyphen or full stop, and
    // lowered elsewhere. Digits and CP437 letters do not start a new part, so "x1y" becomes "X1y".
    // The last expected string is split because a hex escape would otherwise swallow the "a" that
    // follows.
    const std::pair<std::string, std::string> cases[] = {
        {"o'brien-SMITH jr.", "O'Brien-Smith Jr."},
        {"", ""},
        {"JOHN DOE", "John Doe"},
        {"a", "A"},
        {"mary-jane o.k.", "Mary-Jane O.K."},
        {" lead", " Lead"},
        {"x1y 2z", "X1y 2z"},
        {"\x8e\x41X",
         "\x8e"
         "ax"},  // CP437 letters are left as they are
    };
    for (const auto& [name, proper] : cases) EXPECT_EQ(doorkit::ProperName(name), proper) << name;
}

TEST(AddBackslash, AppendsTheSeparatorWhenMissing) {
    // An empty path becomes "/", the root, and not the current directory; a path that already ends
    // in the separator is unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"", "/"}, {"dict", "dict/"}, {"dict/", "dict/"}, {"/", "/"}, {"a/b", "a/b/"}};
    for (const auto& [path, withSeparator] : cases) EXPECT_EQ(doorkit::AddBackslash(path), withSeparator);
}

TEST(NumText, PlainAndBlankBeforeForms) {
    struct Case {
        long n;
        const char* plain;
        const char* signedForm;
    };
    // The signed form puts a blank where a minus would stand, zero included, so 120 and -5 both
    // start with a sign column. 70000 does not fit in 16 bits and -32768 is the lowest value that
    // does.
    const Case cases[] = {{120, "120", " 120"},
                          {0, "0", " 0"},
                          {-5, "-5", "-5"},
                          {70000, "70000", " 70000"},
                          {-32768, "-32768", "-32768"}};
    for (const Case& c : cases) {
        EXPECT_EQ(doorkit::NumText(c.n), c.plain);
        EXPECT_EQ(doorkit::SignedNumText(c.n), c.signedForm);
    }
}

}  // namespace
