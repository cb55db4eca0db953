// tests/badinput_test.cpp — bad input of every kind, in-process on the fakes: drop files of every
// kind that are empty, cut short, binary, full of NUL bytes or absurdly large; configuration,
// letter, player and dictionary files in the same states; and a caller who types junk (escape
// sequences, telnet commands, NUL + scan codes, CP437 high bytes) at every prompt. Each call must
// end through DoorExit (a clear message or the game played on), never throw anything else, never
// take a caller's byte for a sysop key, and never damage what is already saved.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/plaintext.h"
#include "common/falsewarnings.h"
#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/telnet.h"
#include "formats/config.h"
#include "game/dictionary.h"
#include "formats/playerfile.h"
#include "game/playscreen.h"
#include "game/startup.h"
#include "formats/letterfile.h"
#include "tests/callsetup.h"
#include "store/playerstore.h"
#include "rules/ranking.h"

namespace {

using callsetup::Slot;

constexpr const char* kToday = "06-15-2026";
constexpr const char* kPlayGame = "3 -  Play Game";
constexpr const char* kCannotRun = "Sorry, VEXLO cannot run right now";
constexpr size_t kMegabyte = 1 << 20;

// ---- Bad bytes -----------------------------------------------------------------------------

std::string RandomBytes(std::mt19937& random, size_t count) {
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// `good` spoilt in the ways a BBS, a full disk or a copy gone wrong spoil a file.
struct BadFile {
    std::string name;
    std::string bytes;
};

std::vector<BadFile> SpoiltVersionsOf(const std::string& good, unsigned seed) {
    std::mt19937 random(seed);
    std::string nulInside = good;
    for (size_t i = 0; i < nulInside.size(); i += 7) nulInside[i] = '\0';
    std::string hugeLines;  // every line of the good file, each grown to a megabyte
    {
        std::istringstream in(good);
        std::string line;
        for (int n = 0; n < 12 && std::getline(in, line); ++n) hugeLines += line + std::string(kMegabyte, 'x') + "\r\n";
    }
    std::string tenMegabytes = good;
    while (tenMegabytes.size() < 10 * kMegabyte) tenMegabytes += std::string(78, 'Z') + "\r\n";
    std::vector<std::string> absurd;
    for (int n = 0; n < 40; ++n)
        absurd.push_back(n % 4 == 0 ? "99999999999" : n % 4 == 1 ? "-5" : n % 4 == 2 ? "NaN" : "1e999");
    return {
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"first line only, no line end", good.substr(0, good.find('\r'))},
        {"NUL bytes", std::string(4096, '\0')},
        {"NUL bytes inside its lines", nulInside},
        {"random bytes", RandomBytes(random, 8192)},
        {"lines of a megabyte", hugeLines},
        {"ten megabytes", tenMegabytes},
        {"absurd numbers", Lines(absurd)},
        {"bare line feeds",
         [&] {
             std::string lf;
             for (char c : good)
                 if (c != '\r') lf.push_back(c);
             return lf;
         }()},
        {"control bytes and colour codes",
         [&] {
             std::string dirty = good;
             size_t at = 0;
             while ((at = dirty.find("Pat", at)) != std::string::npos) {
                 dirty.replace(at, 3,
                               "@X4F\x1b[2J\x07P\x16\x19"
                               "at\x0c");
                 at += 10;
             }
             return dirty;
         }()},
    };
}

bool HasControlBytes(const std::string& text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) return true;
    }
    return false;
}

// ---- A door directory and a call ------------------------------------------------------------

// The drop file of each kind for caller "Pat Player", 60 minutes, ANSI, port 1.
struct DropKind {
    const char* kind;
    const char* fileName;
    std::string text;
};

std::vector<DropKind> GoodDropFiles() {
    std::vector<std::string> chain(32);
    chain[1] = "PAT";
    chain[2] = "Pat Player";
    chain[13] = "1";
    chain[15] = "3600";
    chain[19] = "38400";
    chain[20] = "1";
    std::vector<std::string> callinfo = {"Pat Player", "3", "Springfield", "", "60", "COLOR"};
    callinfo.resize(27);
    callinfo.push_back("REMOTE");
    callinfo.push_back("COM1");
    std::string pcboard(128, ' ');
    pcboard[11] = 'Y';
    pcboard.replace(18, 5, "38400");
    pcboard.replace(84, 10, "Pat Player");
    pcboard[109] = 60;
    pcboard[110] = 0;
    pcboard[125] = '1';
    return {
        {"DORINFO", "DORINFO1.DEF", callsetup::DorinfoText("PAT", "PLAYER", "1", "60")},
        {"DOOR.SYS", "DOOR.SYS",
         Lines({"COM1:", "38400", "8",  "1",   "N", "Y",          "Y",    "Y",  "Springfield", "Pat Player",
                "555",   "555",   "PW", "100", "1", "01-01-2026", "3600", "60", "60",          "GR"})},
        {"INFO.BBS", "EXITINFO.BBS", Lines({"Pat Player", "38400", "1", "", "FALSE", "", "60", "TRUE", ""})},
        {"CALLINFO", "CALLINFO.BBS", Lines(callinfo)},
        {"SFDOORS", "SFDOORS.DAT", Lines({"1", "Pat Player", "", "", "38400", "1", "60", "", "", "TRUE", ""})},
        {"CHAIN.TXT", "CHAIN.TXT", Lines(chain)},
        {"PCBOARD", "PCBOARD.SYS", pcboard},
        {"DOBBS", "DOBBS.BAT", Lines({"DOOR 38400 1"})},
        {"DOOR32", "DOOR32.SYS",
         Lines({"0", "0", "38400", "Test BBS", "1", "Pat Player", "Pat Player", "100", "60", "1", "1"})},
    };
}

// This month's player file: last month's champion and two players.
std::string GoodPlayerFile() {
    Slot champion;
    champion.name = "Old Champ";
    champion.playedDate = champion.lastOnDate = "06-01-2026";
    champion.best = 640;
    champion.total = 210;
    Slot ann;
    ann.name = "Ann Ray";
    ann.playedDate = ann.lastOnDate = "06-14-2026";
    ann.best = 60;
    ann.total = 300;
    ann.marks = std::string(13, '2') + std::string(17, '0') + "1";
    Slot bob = ann;
    bob.name = "Bob Stone";
    bob.total = 120;
    return callsetup::PlayerFileBytes({champion, ann, bob}, "06-01-2026");
}

// Column A reads SHORTS; nothing else in the grid is a word of S1.dic below.
const std::string kLetters = std::string("SHORTS") + "QZJXVQ" + "ZJXVQZ" + "JXVQZJ" + "XVQZJX" + "VQZJXV" + "WW";

struct BadInputTest : ::testing::Test {
    fakes::TempDoorDir dir;
    fakes::FakePlatform fake;
    std::vector<std::string> screens_;  // the local screen each time the door waited

    void SetUp() override { WriteDoor(); }
    void TearDown() override { doorkit::CloseDoorLog(); }

    void WriteDoor() {
        dir.Write("DORINFO1.DEF", callsetup::DorinfoText("PAT", "PLAYER", "1", "60"));
        dir.Write("VEXLO.CFG", callsetup::ConfigText(1, 1, "HOME", "BULL1.TXT", "BULL2.TXT"));
        dir.Write("S1.dic", "SHORT\r\nSHORTS\r\n");
        dir.Write("VEXLO.ply", GoodPlayerFile());
        dir.Write("VEXLO.DAT", callsetup::LetterFileText(15, 1, kLetters));
    }

    // A call from the drop file on, as main runs it; the caller types `keys` (one every
    // `gapTicks` when given, so each screen stays up a while), then sits idle until the kit
    // hangs up. False when the call ended any other way than through DoorExit.
    bool Call(const std::string& dropFile, const std::string& keys, std::string* failure = nullptr, int gapTicks = 0) {
        fake = fakes::InstallFakePlatform(true, true, kToday);
        state::ResetWorld();
        screens_.clear();
        fakes::FakeClock* clock = fake.clock;
        clock->onAdvance = [this, clock] {
            if (clock->totalWaited > callsetup::kRunawayTicks) throw std::runtime_error("the call waited for ever");
            // A local call sends nothing down the line; what it shows is read off the screen.
            const std::string screen = fakes::ScreenText(doorkit::LocalScreen());
            if (screens_.empty() || screens_.back() != screen) screens_.push_back(screen);
        };
        doorkit::CloseDoorLog();
        std::string error;
        EXPECT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
        if (gapTicks > 0) {
            for (size_t i = 0; i < keys.size(); ++i)
                fake.caller->TypeLater(static_cast<int64_t>(i + 1) * gapTicks, keys.substr(i, 1));
        } else {
            fake.caller->Type(keys);
        }
        try {
            const bool ended = callsetup::EndsTheCall([&dropFile] {
                // A drop file refused ends the call there, as the door's own start does.
                if (!doorkit::ReadDropFile(dropFile)) throw doorkit::DoorExitSignal{0};
                game::RunGame();
            });
            doorkit::CloseDoorLog();
            return ended;
        } catch (const std::exception& e) {
            doorkit::CloseDoorLog();
            if (failure) *failure = e.what();
            return false;
        }
    }

    std::string Sent() const { return fake.caller->sent; }
    // The caller was sent `text`, or the local screen showed it while the door waited.
    bool Shown(const std::string& text) const {
        if (fake.caller->sent.find(text) != std::string::npos) return true;
        for (const std::string& screen : screens_)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    }
    std::string Log() const { return dir.Read("door.log"); }

    // Nothing in the log says a sysop key acted, and the call ended for `reason`.
    ::testing::AssertionResult NoSysopAction(const std::string& reason) const {
        const std::string log = Log();
        for (const char* sign : {"sysop", "shell", "chat"}) {
            if (log.find(sign) != std::string::npos)
                return ::testing::AssertionFailure() << "the log shows \"" << sign << "\":\n" << log;
        }
        if (fake.console->suspends != 0) return ::testing::AssertionFailure() << "the console was given away";
        if (log.find("call ended: " + reason) == std::string::npos)
            return ::testing::AssertionFailure() << "the call did not end for " << reason << ":\n" << log;
        return ::testing::AssertionSuccess();
    }
};

// ---- Drop files ------------------------------------------------------------------------------

TEST_F(BadInputTest, SpoiltDropFilesOfEveryKindEndInOrderAndTouchNoFile) {
    const std::string ply = dir.Read("VEXLO.ply");
    for (const DropKind& kind : GoodDropFiles()) {
        for (const BadFile& bad : SpoiltVersionsOf(kind.text, 7)) {
            SCOPED_TRACE(std::string(kind.kind) + ", " + bad.name);
            dir.Write(kind.fileName, bad.bytes);
            std::string failure;
            // C passes the warning a caller without ANSI gets; 4 leaves from the menu.
            ASSERT_TRUE(Call(kind.fileName, "C4", &failure, 40)) << failure;
            EXPECT_FALSE(HasControlBytes(doorkit::callerInfo.userName));
            const std::string& sent = Sent();
            const bool refused = Shown("DON'T HAVE ENOUGH SYSTEM TIME");
            const bool played = Shown(kPlayGame);
            const bool notRead = doorkit::callerInfo.dropFileKind <= 0 || !doorkit::callerInfo.dropFileRead;
            if (notRead) {
                EXPECT_TRUE(sent.empty());
                ASSERT_FALSE(fake.console->messages.empty());
                EXPECT_NE(fake.console->messages.back().find("not found or BBS type not recognized."),
                          std::string::npos);
            } else {
                // A drop file that lost the caller's name is refused before anything is saved.
                const bool nameless = doorkit::callerInfo.userName.find_first_not_of(' ') == std::string::npos &&
                                      !fake.console->messages.empty() &&
                                      fake.console->messages.back().find("no caller name") != std::string::npos;
                EXPECT_TRUE(refused || played || nameless) << sent.substr(0, 400);
            }
            EXPECT_EQ(dir.Read("VEXLO.ply"), ply);
            std::filesystem::remove(dir.path() / kind.fileName);
        }
    }
}

TEST_F(BadInputTest, ControlBytesInADropFileNameNeverReachEitherScreen) {
    dir.Write("DORINFO1.DEF", callsetup::DorinfoText("P\x1b[2J"
                                                     "AT\x07",
                                                     "PLA\x0c"
                                                     "YER\x16\x01\x4f",
                                                     "1", "60"));
    ASSERT_TRUE(Call("DORINFO1.DEF", "4"));
    EXPECT_EQ(doorkit::callerInfo.userName, "P[2jat Playero");
    EXPECT_EQ(Sent().find("\x1b[2J"
                          "AT"),
              std::string::npos);
    EXPECT_EQ(Sent().find('\x07'), std::string::npos);
    EXPECT_EQ(Sent().find('\x16'), std::string::npos);
}

// ---- Configuration ---------------------------------------------------------------------------

TEST_F(BadInputTest, SpoiltConfigurationEndsWithAMessageOrPlaysWithSaneValues) {
    const std::string ply = dir.Read("VEXLO.ply");
    std::vector<BadFile> cases = SpoiltVersionsOf(callsetup::ConfigText(3, 3), 11);
    for (const char* number :
         {"99999999999", "-5", "NaN", "Inf", "1e999", "-1e999", "0x10", "  +2.5", "3abc", "\x01"}) {
        std::vector<std::string> lines = {"VEXLO", "Test BBS", "Pat",  "Sysop", "",     number, number,
                                          "",      number,     "NONE", "NONE",  number, number};
        cases.push_back({std::string("number ") + number, Lines(lines)});
    }
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        dir.Write("VEXLO.CFG", bad.bytes);
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", "4", &failure)) << failure;
        const bool refused = Sent().find(kCannotRun) != std::string::npos;
        const bool played = Sent().find(kPlayGame) != std::string::npos;
        EXPECT_NE(refused, played) << Sent().substr(0, 400);
        if (refused) {
            EXPECT_FALSE(fake.console->messages.empty());
        }
        const formats::Config& config = state::TheWorld().config;
        if (played) {
            EXPECT_GE(config.gamesPerDay, 1);
            EXPECT_LE(config.gamesPerDay, 3);
            EXPECT_GE(config.daysPerCall, 0);
            EXPECT_LE(config.daysPerCall, 3);
        }
        EXPECT_EQ(dir.Read("VEXLO.ply"), ply);
    }
}

// ---- Letter file -----------------------------------------------------------------------------

TEST_F(BadInputTest, SpoiltLetterFileIsMadeAfreshAndTheGamePlaysOn) {
    std::mt19937 random(3);
    const std::string good = callsetup::LetterFileText();
    std::string lower = good;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<BadFile> cases = SpoiltVersionsOf(good, 13);
    cases.push_back({"lower case letters", lower});
    cases.push_back({"a line of digits", [&] {
                         std::string digits = good;
                         for (size_t i = 10 * 268; i < 10 * 268 + 266; ++i) digits[i] = '7';
                         return digits;
                     }()});
    cases.push_back({"high bytes", [&] {
                         std::string high = good;
                         for (size_t i = 0; i < high.size(); i += 5)
                             if (high[i] != '\r' && high[i] != '\n')
                                 high[i] = static_cast<char>(0x80 | (random() & 0x7F));
                         return high;
                     }()});
    const std::string ply = dir.Read("VEXLO.ply");
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        dir.Write("VEXLO.DAT", bad.bytes);
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", "4", &failure)) << failure;
        EXPECT_NE(Sent().find(kPlayGame), std::string::npos) << Sent().substr(0, 400);
        for (int day = 1; day <= 31; ++day) {
            const std::string& letters = state::TheWorld().monthLetters[day][1];
            ASSERT_EQ(letters.size(), 38u) << day;
            for (char c : letters) ASSERT_TRUE((c >= 'A' && c <= 'Z') || c == '*') << day;
        }
        EXPECT_EQ(dir.Read("VEXLO.ply"), ply);
    }
}

// ---- Player file -----------------------------------------------------------------------------

// A file that is no player file at all is left for the sysop: the month check must not take it
// for last month's and replace it with an empty table.
TEST_F(BadInputTest, ADamagedPlayerFileIsNeverReplacedByAFreshMonth) {
    std::mt19937 random(5);
    std::string slotOneDate = GoodPlayerFile();
    slotOneDate.replace(25, 10, "\x01\x02garbage!");
    const BadFile cases[] = {
        {"empty", ""},
        {"shorter than a slot", GoodPlayerFile().substr(0, 60)},
        {"NUL bytes", std::string(4200, '\0')},
        {"random bytes", RandomBytes(random, 4200)},
        {"random bytes, ten megabytes", RandomBytes(random, 10 * kMegabyte)},
        {"no date in slot 1", slotOneDate},
        {"month 13 in slot 1",
         [] {
             std::string bad = GoodPlayerFile();
             bad.replace(25, 10, "13-01-2026");
             return bad;
         }()},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        dir.Write("VEXLO.ply", bad.bytes);
        const std::string letters = dir.Read("VEXLO.DAT");
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", "34", &failure)) << failure;
        EXPECT_NE(Sent().find(kCannotRun), std::string::npos) << Sent().substr(0, 400);
        EXPECT_EQ(Sent().find("Running Monthly Maintenance"), std::string::npos);
        EXPECT_EQ(Sent().find(kPlayGame), std::string::npos);
        ASSERT_FALSE(fake.console->messages.empty());
        EXPECT_NE(fake.console->messages.back().find("VEXLO.ply"), std::string::npos);
        EXPECT_TRUE(dir.Read("VEXLO.ply") == bad.bytes);
        EXPECT_EQ(dir.Read("VEXLO.DAT"), letters);
    }
}

// A file whose first slot is sound plays on, whatever the other slots hold; a game's save keeps
// every whole slot, writes only finite scores and names without control bytes, and the
// bulletins carry no control bytes either.
TEST_F(BadInputTest, GarbledPlayerSlotsPlayOnAndTheSaveWritesASoundFile) {
    std::mt19937 random(9);
    const std::string good = GoodPlayerFile();
    auto floats = [&good](float best, float total) {
        std::string bad = good;
        std::memcpy(bad.data() + 84 + 35, &best, 4);
        std::memcpy(bad.data() + 84 + 39, &total, 4);
        std::memcpy(bad.data() + 35, &total, 4);
        return bad;
    };
    auto withSlot = [&good](int n, const std::string& slot) {
        std::string bad = good;
        bad.replace(static_cast<size_t>(n - 1) * 84, 84, slot);
        return bad;
    };
    Slot dirty;
    dirty.name = "@X4F\x1b[2J\x07Zed\x16\x19Z\x7f@X";
    dirty.playedDate = "\x1b[H\x08\x08\x08\x08\x08\x08\x08";
    dirty.lastOnDate = "@X0F@X\x01\x02\x03\x04";
    dirty.marks = std::string(
                      "\0\x1b\xff"
                      "9Z",
                      5) +
                  std::string(26, '\x07');
    dirty.total = 400;
    const BadFile cases[] = {
        {"NaN and infinity", floats(std::nanf(""), INFINITY)},
        {"minus infinity and huge", floats(-INFINITY, 3.0e38f)},
        {"huge negative", floats(-3.0e38f, -2.5e9f)},
        {"control bytes and colour codes", withSlot(3, callsetup::SlotBytes(dirty))},
        {"random slots after the first", good.substr(0, 84) + RandomBytes(random, 4116)},
        {"one and a half slots", good.substr(0, 126)},
        {"ten megabytes", good + RandomBytes(random, 10 * kMegabyte)},
    };
    std::string keys = "3";
    for (int cell = 1; cell <= 36; ++cell) {
        VEXLO_FALSE_RESTRICT_BEGIN
        keys +=
            "G" + std::string(1, static_cast<char>('A' + (cell - 1) / 6)) + std::to_string((cell - 1) % 6 + 1) + "Y";
        VEXLO_FALSE_RESTRICT_END
    }
    keys +=
        "DYDY"
        "Y"
        " ";  // the last two letters discarded, the top scores, a key
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        dir.Write("VEXLO.ply", bad.bytes);
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", keys, &failure)) << failure;
        EXPECT_NE(Sent().find("Returning you to Test BBS"), std::string::npos);
        const std::string ply = dir.Read("VEXLO.ply");
        ASSERT_EQ(ply.size(), 4200u);
        const formats::PlayerTable before = formats::DecodePlayerTable(bad.bytes);
        const formats::PlayerTable after = formats::DecodePlayerTable(ply);
        EXPECT_EQ(after[1].playerName, before[1].playerName);
        EXPECT_EQ(after[1].playedDate, before[1].playedDate);
        bool foundPat = false;
        for (int n = 1; n <= 50; ++n) {
            const Slot s = callsetup::ReadSlot(ply, n);
            EXPECT_TRUE(std::isfinite(s.best) && std::isfinite(s.total)) << n;
            EXPECT_FALSE(HasControlBytes(s.name)) << n;
            if (s.name == callsetup::Field("Pat Player", 25)) {
                foundPat = true;
                EXPECT_EQ(s.total, 50);
                EXPECT_EQ(s.marks[14], '2');
            }
        }
        EXPECT_TRUE(foundPat);
        // Every player of the old file is still there under the same name; only a full table
        // gives up its last row to the new caller.
        int missing = 0;
        for (int n = 2; n <= 50; ++n) {
            const std::string& name = before[n].playerName;
            if (name.starts_with("No One")) continue;
            const int row = store::FindPlayerRow(after, name);
            if (row == 0 || after[row].playerName != name) ++missing;
        }
        EXPECT_EQ(missing, store::FindPlayerRow(before, "Pat Player") == 0 ? 1 : 0);
        for (const char* bulletin : {"BULL1.TXT", "BULL2.TXT"}) {
            std::string text = dir.Read(bulletin);
            std::erase(text, '\r');
            std::erase(text, '\n');
            EXPECT_FALSE(HasControlBytes(text)) << bulletin;
        }
    }
}

// ---- Dictionary files ------------------------------------------------------------------------

TEST_F(BadInputTest, SpoiltDictionaryFilesFindNothingFalseAndNeverFail) {
    std::mt19937 random(17);
    struct Case {
        const char* name;
        std::optional<std::string> file;  // S1.dic; none: no file
        formats::Lookup shorts;           // what a search for SHORTS gives
    };
    const std::string hugeBefore = std::string(kMegabyte, 'S') + "\r\n";
    const Case cases[] = {
        {"missing", std::nullopt, formats::Lookup::NoFile},
        {"empty", std::string(), formats::Lookup::EndOfFile},
        {"lower case", "short\r\nshorts\r\n", formats::Lookup::PassedItsPlace},
        {"unsorted, word after its place", "STAND\r\nSHORTS\r\n", formats::Lookup::PassedItsPlace},
        {"unsorted, word before its place", "SHORTS\r\nSALT\r\n", formats::Lookup::Found},
        {"a megabyte line before the word", "SALT\r\n" + std::string(kMegabyte, 'R') + "\r\nSHORTS\r\n",
         formats::Lookup::Found},
        {"a megabyte line of the word's start", "SALT\r\n" + hugeBefore + "SHORTS\r\n",
         formats::Lookup::PassedItsPlace},
        {"NUL bytes", std::string(100000, '\0'), formats::Lookup::EndOfFile},
        {"NUL bytes around the word", std::string(10, '\0') + std::string("\r\nSHORTS\0\r\n", 11),
         formats::Lookup::PassedItsPlace},
        {"blanks and tabs", "  SHORT \t\r\n\tSHORTS  \r\n", formats::Lookup::Found},
    };
    fake = fakes::InstallFakePlatform(true, true, kToday);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.path() / "S1.dic");
        if (c.file) dir.Write("S1.dic", *c.file);
        EXPECT_EQ(game::LookUpWord("", "SHORTS"), c.shorts);
    }
    // Binary files of every size around the read buffer: any answer, but an answer.
    for (size_t size : {1u, 16383u, 16384u, 16385u, 100000u, 10u * static_cast<unsigned>(kMegabyte)}) {
        dir.Write("S1.dic", RandomBytes(random, size));
        const formats::Lookup result = game::LookUpWord("", "SHORTS");
        EXPECT_NE(result, formats::Lookup::NoFile) << size;
    }
    // A dictionary "directory" that is a huge line, a file, or holds control bytes.
    for (const std::string& bad :
         {std::string(kMegabyte, 'd') + "/", std::string("S1.dic/"), std::string("\x1b[2J\x07/")}) {
        EXPECT_EQ(game::LookUpWord(bad, "SHORTS"), formats::Lookup::NoFile);
    }
}

// A whole game against a dictionary directory full of binary files still scores and saves.
TEST_F(BadInputTest, BinaryDictionaryFilesStillLetTheGameEnd) {
    std::mt19937 random(19);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        dir.Write(std::string(1, letter) + "1.dic", RandomBytes(random, 40000));
    std::string keys = "3";
    for (int cell = 1; cell <= 36; ++cell) {
        VEXLO_FALSE_RESTRICT_BEGIN
        keys +=
            "G" + std::string(1, static_cast<char>('A' + (cell - 1) / 6)) + std::to_string((cell - 1) % 6 + 1) + "Y";
        VEXLO_FALSE_RESTRICT_END
    }
    keys +=
        "DYDY"
        "N";
    ASSERT_TRUE(Call("DORINFO1.DEF", keys));
    EXPECT_NE(Sent().find("Returning you to Test BBS"), std::string::npos);
    EXPECT_EQ(callsetup::ReadSlot(dir.Read("VEXLO.ply"), 2).marks.size(), 31u);
}

// ---- Caller bytes ----------------------------------------------------------------------------

// Junk a caller's terminal or line can send: escape sequences (cursor keys, Alt as ESC prefix),
// telnet commands, NUL + scan codes (the BIOS form of Alt-X, Alt-H, Alt-J, Alt-C, Alt-=),
// CP437 high bytes and control bytes. Bytes that the prompt at hand accepts are left out, so the
// junk must change nothing at all.
std::string Junk(std::mt19937& random, const std::string& allowed, size_t pieces) {
    static const std::vector<std::string> kPieces = {
        "\x1b",
        "\x1bx",
        "\x1bh",
        "\x1bj",
        "\033c",
        "\x1b=",
        "\x1b-",
        "\x1b[A",
        "\x1b[1;5D",
        "\x1b[?25l",
        "\x1bO",
        "\x1b[",
        std::string("\0\x2d", 2),
        std::string("\0\x23", 2),
        std::string("\0\x24", 2),
        std::string("\0\x2e", 2),
        std::string("\0\x13", 2),
        std::string("\0\x82", 2),
        std::string("\0\x83", 2),
        std::string(1, '\0'),
        "\xff\xfb\x01",
        "\xff\xfd\x03",
        "\xff\xfa\x18\x01\xff\xf0",
        "\xff\xff",
        "\xff\xf4",
        "\xff",
        "\x16\x01\x4f",
        "\x16\x19",
        "\x0c",
        "\x07",
        "\x08",
        "\x7f",
        "\x09",
        "\x0a",
        "\x03",
        "\x1a",
        "\xb0\xb1\xb2\xdb",
        "\x80\x9a\xe1",
        "@X4F",
        "@",
        "%s%n",
        "+++",
        "~`!#$^&*()_={}[]|\\:;\"'<>,.?/",
    };
    std::string junk;
    for (size_t i = 0; i < pieces; ++i) {
        std::string piece = kPieces[random() % kPieces.size()];
        if (random() % 4 == 0) piece = std::string(1, static_cast<char>(0x80 | (random() & 0x7F)));
        for (char c : piece) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // A CR would answer a line prompt; a letter or digit the prompt takes would answer it.
            if (c == '\r' || (c != '\0' && allowed.find(upper) != std::string::npos)) continue;
            junk.push_back(c);
        }
    }
    return junk;
}

// Junk typed right before an answer must not leave an escape sequence open: the answer would
// be taken as its last byte, as a terminal's ESC "[" "A" is one cursor key. A CAN ends it (and
// is a key no prompt takes).
std::string Closed(std::string junk) {
    doorkit::CallerKeyDecoder decoder;
    for (char c : junk) decoder.Feed(static_cast<uint8_t>(c), 0);
    if (decoder.state() != doorkit::CallerKeyDecoder::State::kGround) junk.push_back('\x18');
    return junk;
}

struct Answer {
    std::string allowed;  // what the prompt takes
    std::string key;
};

// One game: play it, place the 36 letters column by column, discard the last two, no top scores.
std::vector<Answer> OneGame() {
    std::vector<Answer> answers = {{"1234", "3"}};
    for (int cell = 1; cell <= 36; ++cell) {
        answers.push_back({"GSDQ", "G"});
        answers.push_back({"QABCDEF", std::string(1, static_cast<char>('A' + (cell - 1) / 6))});
        answers.push_back({"Q123456", std::to_string((cell - 1) % 6 + 1)});
        answers.push_back({"YN", "Y"});
    }
    for (int i = 0; i < 2; ++i) {
        answers.push_back({"GSDQ", "D"});
        answers.push_back({"YN", "Y"});
    }
    answers.push_back({"YN", "N"});  // View the top scores?
    return answers;
}

TEST_F(BadInputTest, JunkAtEveryPromptChangesNothing) {
    // The call without junk, then with junk before every answer: the same screens' words, the
    // same file, no sysop action, the same time used.
    std::string clean;
    for (const Answer& a : OneGame()) clean += a.key;
    ASSERT_TRUE(Call("DORINFO1.DEF", clean));
    ASSERT_TRUE(NoSysopAction("normal"));
    const std::string plyClean = dir.Read("VEXLO.ply");
    const int64_t ticksClean = fake.clock->totalWaited;
    const formats::PlayerTable table = formats::DecodePlayerTable(plyClean);
    EXPECT_EQ(table[store::FindPlayerRow(table, "Pat Player")].monthScore, " 50");

    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        WriteDoor();
        std::mt19937 random(seed);
        std::string keys;
        for (const Answer& a : OneGame()) keys += Closed(Junk(random, a.allowed, 1 + random() % 6)) + a.key;
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", keys, &failure)) << failure;
        EXPECT_TRUE(NoSysopAction("normal"));
        EXPECT_EQ(dir.Read("VEXLO.ply"), plyClean);
        EXPECT_NE(Sent().find("Returning you to Test BBS"), std::string::npos);
        EXPECT_EQ(fake.clock->totalWaited, ticksClean);
    }
}

// Random bytes of every value, letters and digits included, fed to a whole call: it plays
// whatever they say and ends (by the farewell or, once they run out, by the idle timer), never
// by a sysop key, and leaves a sound player file.
TEST_F(BadInputTest, RandomCallerBytesPlayOnAndNeverActAsSysopKeys) {
    for (unsigned seed : {21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        WriteDoor();
        // Half the calls with three games and three days, so the bytes also meet the further
        // games, the calendar and its line input.
        if (seed % 2 == 0) dir.Write("VEXLO.CFG", callsetup::ConfigText(3, 3, "HOME", "BULL1.TXT", "BULL2.TXT"));
        std::mt19937 random(seed);
        std::string keys = "3";  // into a game, so the bytes meet the game's prompts
        // Without Q for some of them, so that games run to their end and are scored.
        const std::string withoutQuit = seed % 3 == 0 ? "Q" : "";
        for (int i = 0; i < 3000; ++i) {
            const auto r = random() % 10;
            if (r < 3)
                keys += Junk(random, withoutQuit, 1);
            else if (r < 6)
                keys.push_back("GSDQYNABCDEF123456\r"[random() % 19]);
            else
                keys.push_back(static_cast<char>(random() & 0xFF));
            if (!withoutQuit.empty() && (keys.back() == 'Q' || keys.back() == 'q')) keys.back() = 'G';
        }
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", keys, &failure)) << failure;
        const std::string log = Log();
        EXPECT_TRUE(NoSysopAction("normal") || NoSysopAction("inactivity")) << log;
        const std::string ply = dir.Read("VEXLO.ply");
        ASSERT_EQ(ply.size(), 4200u);
        EXPECT_EQ(ply.substr(0, 84), GoodPlayerFile().substr(0, 84));
        EXPECT_NE(store::FindPlayerRow(formats::DecodePlayerTable(ply), "Ann Ray"), 0);
    }
}

// ---- Decoders with random input ----------------------------------------------------------------

// Mutations of good inputs (bytes flipped, cut, repeated, NULs and line ends put in) through the
// drop-file reader, the configuration parser, the player-file decoder and the local emulator.
std::string Mutated(std::mt19937& random, std::string bytes) {
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6) {
            case 0:
                if (!bytes.empty()) bytes[at] = static_cast<char>(random() & 0xFF);
                break;
            case 1: bytes.resize(at); break;
            case 2: bytes.insert(at, std::string(1 + random() % 3, '\0')); break;
            case 3: bytes.insert(at, random() % 2 ? "\r\n" : "\n"); break;
            case 4: bytes.insert(at, bytes.substr(at, random() % 200)); break;
            default: bytes.insert(at, RandomBytes(random, random() % 64)); break;
        }
    }
    return bytes;
}

TEST_F(BadInputTest, DecodersTakeRandomMutationsOfGoodInput) {
    std::mt19937 random(20260615);
    const std::vector<DropKind> kinds = GoodDropFiles();
    const std::string config = callsetup::ConfigText(3, 3);
    const std::string ply = GoodPlayerFile();
    for (int round = 0; round < 400; ++round) {
        const DropKind& kind = kinds[static_cast<size_t>(round) % kinds.size()];
        dir.Write(kind.fileName, Mutated(random, kind.text));
        fake = fakes::InstallFakePlatform(true, true, kToday);
        if (doorkit::ReadDropFile(kind.fileName)) {
            EXPECT_FALSE(HasControlBytes(doorkit::callerInfo.userName)) << round;
        } else {
            EXPECT_FALSE(fake.console->messages.empty()) << round;
        }
        std::filesystem::remove(dir.path() / kind.fileName);

        dir.Write("VEXLO.CFG", Mutated(random, config));
        formats::Config parsed;
        std::string error;
        if (formats::ReadConfigFile(".", parsed, &error)) {
            EXPECT_GE(parsed.gamesPerDay, 1);
            EXPECT_LE(parsed.gamesPerDay, 3);
            EXPECT_GE(parsed.daysPerCall, 0);
            EXPECT_LE(parsed.daysPerCall, 3);
            EXPECT_FALSE(parsed.dictionaryDir.empty());
            EXPECT_EQ(parsed.dictionaryDir.back(), '/');
        } else {
            EXPECT_FALSE(error.empty());
        }

        // Decoding a damaged image gives a table that encodes to a whole file and decodes to
        // itself, with names free of control bytes.
        const formats::PlayerTable table = formats::DecodePlayerTable(Mutated(random, ply));
        const std::string image = formats::EncodePlayerTable(table);
        ASSERT_EQ(image.size(), 4200u);
        const formats::PlayerTable again = formats::DecodePlayerTable(image);
        for (int n = 1; n <= 50; ++n) {
            EXPECT_FALSE(HasControlBytes(table[n].playerName)) << round << " slot " << n;
            EXPECT_EQ(again[n].playerName, table[n].playerName) << round << " slot " << n;
            EXPECT_EQ(again[n].dayMarks, table[n].dayMarks) << round << " slot " << n;
        }

        // The local emulator: whatever arrives, the cursor stays on the screen.
        doorkit::EmulatorReset(1, 1, 80, 23);
        doorkit::EmulatorWrite(Mutated(random,
                                       "\x1b[2J\x1b[1;44;33mHello\x1b[10;70H\x16\x08\x05\x05\x16\x19"
                                       "A\x09\x16\x01\x1f@X0F"));
        EXPECT_GE(doorkit::EmulatorRow(), 1);
        EXPECT_LE(doorkit::EmulatorRow(), 25);
        EXPECT_GE(doorkit::EmulatorCol(), 1);
        EXPECT_LE(doorkit::EmulatorCol(), 80);
    }
}

}  // namespace

namespace {

// ---- The player file's own checks --------------------------------------------------------------

struct PlayerFileCheck : ::testing::Test {
    fakes::TempDoorDir dir;
    fakes::FakePlatform fake = fakes::InstallFakePlatform(true, true, kToday);
    void SetUp() override { state::ResetWorld(); }
};

TEST_F(PlayerFileCheck, OnlyAFileWithASoundChampionSlotLoads) {
    std::string fresh;  // as CreatePlayerFile leaves it before the first maintenance
    {
        Slot empty;
        empty.lastOnDate = kToday;
        for (int n = 0; n < 50; ++n) fresh += callsetup::SlotBytes(empty);
    }
    auto dated = [](const std::string& date) {
        std::string bytes = GoodPlayerFile();
        bytes.replace(25, 10, date);
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"this month's file", GoodPlayerFile(), true},
        {"a fresh file", fresh, true},
        {"last year's file", dated("12-01-2025"), true},
        {"one whole slot", GoodPlayerFile().substr(0, 84), true},
        {"empty", "", false},
        {"83 bytes", GoodPlayerFile().substr(0, 83), false},
        {"NUL bytes for the date", dated(std::string(10, '\0')), false},
        {"month 00", dated("00-01-2026"), false},
        {"month 13", dated("13-01-2026"), false},
        {"day 32", dated("06-32-2026"), false},
        {"slashes", dated("06/01/2026"), false},
        {"letters", dated("June 2026 "), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("VEXLO.ply", c.bytes);
        state::TheWorld().playerTable[2].playerName = "Kept In Memory";
        std::string error;
        EXPECT_EQ(store::LoadPlayerTable(state::TheWorld(), &error), c.loads) << error;
        if (!c.loads) {
            EXPECT_NE(error.find("VEXLO.ply"), std::string::npos) << error;
            EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
            EXPECT_EQ(state::TheWorld().playerTable[2].playerName, "Kept In Memory");
        }
        EXPECT_EQ(dir.Read("VEXLO.ply"), c.bytes);
    }
}

TEST_F(PlayerFileCheck, NegativeScoresReadAsNothingSoThePlayerIsFoundAgain) {
    Slot champion;
    champion.name = "Old Champ";
    champion.playedDate = "06-01-2026";
    champion.best = -640;
    Slot minus;
    minus.name = "Minus Man";
    minus.playedDate = "06-14-2026";
    minus.best = -1.5f;
    minus.total = -3.0e9f;
    const formats::PlayerTable table =
        formats::DecodePlayerTable(callsetup::PlayerFileBytes({champion, minus}, "06-01-2026"));
    EXPECT_EQ(table[1].bestGame, " 0");
    EXPECT_EQ(table[2].bestGame, " 0");
    EXPECT_EQ(table[2].monthScore, " 0");
    formats::PlayerTable ranked = table;
    rules::SortPlayerTable(ranked);
    EXPECT_EQ(store::FindPlayerRow(ranked, "Minus Man"), 2);
}

}  // namespace

namespace {

// ^\ from a terminal the door has given back (cooked again) in the last moments of its exit: the
// door records it like the other signals that end a call and is not killed with a core dump.
TEST(EndSignals, QuitFromTheTerminalIsRecordedNotFatal) {
    doorkit::InstallSignalHandlers();
    for (int signalNumber : {SIGQUIT, SIGINT}) {
        doorkit::ClearEndSignal();
        std::raise(signalNumber);
        EXPECT_EQ(doorkit::EndSignalReceived(), signalNumber);
    }
    doorkit::ClearEndSignal();
}

}  // namespace

namespace {

std::string FullGameKeys() {
    std::string keys = "3";
    for (int cell = 1; cell <= 36; ++cell) {
        VEXLO_FALSE_RESTRICT_BEGIN
        keys +=
            "G" + std::string(1, static_cast<char>('A' + (cell - 1) / 6)) + std::to_string((cell - 1) % 6 + 1) + "Y";
        VEXLO_FALSE_RESTRICT_END
    }
    return keys + "DYDY";
}

int PatsTotal(const std::string& ply) {
    const formats::PlayerTable table = formats::DecodePlayerTable(ply);
    const int row = store::FindPlayerRow(table, "Pat Player");
    return row == 0 || table[row].playerName != common::FitField("Pat Player", 25)
               ? -1
               : formats::TableNumber(table[row].monthScore);
}

// Bulletin paths that cannot be written (no such directory, a directory, a megabyte long, empty,
// control bytes): the sysop is told, the scores are saved all the same, the call ends as usual.
TEST_F(BadInputTest, UnwritableBulletinPathsCostNothingButTheBulletin) {
    const std::string cases[] = {
        "/nonexistent/dir/BULL.TXT", ".", std::string(kMegabyte, 'b'), "", "BULL\x1b[2J\x07.TXT", "S1.dic/BULL.TXT"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path.substr(0, 40));
        WriteDoor();
        std::vector<std::string> lines = {"VEXLO", "Test BBS", "Pat", "Sysop", "",   "1",   "1",
                                          "",      "1",        path,  path,    "NO", "HOME"};
        dir.Write("VEXLO.CFG", Lines(lines));
        std::string failure;
        ASSERT_TRUE(Call("DORINFO1.DEF", FullGameKeys() + "N", &failure)) << failure;
        EXPECT_NE(Sent().find("Returning you to Test BBS"), std::string::npos);
        EXPECT_EQ(PatsTotal(dir.Read("VEXLO.ply")), 50);
        EXPECT_TRUE(NoSysopAction("normal"));
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "S1.dic"));
    }
}

// The sysop opens a chat while the caller types junk (ESC included, which only the sysop's ESC
// may answer): the chat runs until the sysop's ESC, the caller's bytes are chat text only, and
// the game goes on and is saved.
TEST_F(BadInputTest, JunkDuringAChatStaysInTheChat) {
    std::mt19937 random(31);
    std::string junk;
    while (junk.size() < 400) junk += Junk(random, "", 4) + "ab c\x1b\r\x08";
    fake = fakes::InstallFakePlatform(true, true, kToday);
    state::ResetWorld();
    doorkit::CloseDoorLog();
    std::string error;
    ASSERT_TRUE(doorkit::OpenDoorLog((dir.path() / "door.log").string(), false, &error)) << error;
    fakes::FakeClock* clock = fake.clock;
    clock->onAdvance = [clock] {
        if (clock->totalWaited > callsetup::kRunawayTicks) throw std::runtime_error("the call waited for ever");
    };
    const std::string keys = FullGameKeys();
    fake.caller->Type(keys.substr(0, 5));  // into the game, the first letter half placed
    fake.console->PressAlt(46, 10);        // Alt-C
    fake.caller->TypeLater(20, junk);
    fake.console->Press("\x1b", false, 400);  // the sysop ends the chat
    fake.caller->TypeLater(500, keys.substr(5) + "N");
    const bool ended = callsetup::EndsTheCall([] {
        ASSERT_TRUE(doorkit::ReadDropFile("DORINFO1.DEF"));
        game::RunGame();
    });
    doorkit::CloseDoorLog();
    ASSERT_TRUE(ended);
    const std::string log = Log();
    EXPECT_EQ(callsetup::Count(log, "chat started"), 1u) << log;
    EXPECT_EQ(callsetup::Count(log, "chat ended"), 1u) << log;
    EXPECT_NE(log.find("call ended: normal"), std::string::npos) << log;
    EXPECT_NE(Sent().find("Sysop Chat Mode Ended."), std::string::npos);
    EXPECT_EQ(PatsTotal(dir.Read("VEXLO.ply")), 50);
}

}  // namespace

namespace {

// Random bytes, telnet commands and cut sub-negotiations through the telnet layer and the UTF-8
// decoding of a caller's keys: whatever arrives, the data that comes out is never longer than
// what went in, and the answers on the wire stay few.
TEST(CallerDecoders, TelnetAndUtf8TakeRandomBytes) {
    std::mt19937 random(4711);
    for (int round = 0; round < 200; ++round) {
        size_t wire = 0;
        doorkit::TelnetCodec telnet([&wire](std::string_view raw) { wire += raw.size(); });
        telnet.Start();
        std::string data;
        size_t fed = 0;
        for (int chunk = 0; chunk < 20; ++chunk) {
            std::string raw = RandomBytes(random, random() % 300);
            // Plenty of IAC: commands, options, sub-negotiations with and without their end.
            for (char& c : raw)
                if (random() % 6 == 0) c = '\xff';
            if (random() % 3 == 0) raw += std::string("\xff\xfa\x18", 3);
            fed += raw.size();
            telnet.Receive(raw, data);
        }
        EXPECT_LE(data.size(), fed) << round;
        EXPECT_LT(wire, 64 + 4 * fed) << round;
    }

    fakes::FakePlatform fake = fakes::InstallFakePlatform(true, false, kToday);
    std::unique_ptr<doorkit::CallerChannel> utf8 = doorkit::MakeUtf8Channel(std::move(doorkit::ThePlatform().channel));
    std::string typed = RandomBytes(random, 20000);
    typed += "\xe2\x94\x80\xc3\xa9\xf0\x9f\x98\x80\xed\xa0\x80\xc0\xaf\xf8\x88\x80\x80\x80";
    fake.caller->Type(typed);
    size_t keys = 0;
    while (utf8->CharsWaiting()) {
        const int c = utf8->ReadChar();
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        ++keys;
    }
    EXPECT_GT(keys, 0u);
    EXPECT_LE(keys, typed.size());
    doorkit::ThePlatform().channel = std::move(utf8);  // the platform keeps a line
}

}  // namespace

namespace {

// A name is the caller's data, not one of the door's texts: an "@" in it (a handle such as
// "@Xtreme", or a colour code someone slipped into a drop file) is shown as it is, and the
// table's frame stays where it belongs.
TEST(NamesOnScreen, AnAtSignInTheCallersNameIsShownAndKeepsTheFrame) {
    for (const std::string name : {"@Xtreme Gamer", "Ann@X4FRay", "Bob@", "Zed @X", "@X0F@X0F@X0F@X0F@X0F@X0F@X0F"}) {
        SCOPED_TRACE(name);
        callsetup::InstallCall();
        state::TheWorld().caller.callerName = common::FitField(name, 25);
        game::DrawScoreTable();
        EXPECT_EQ(callsetup::At(22, 2, 25), common::FitField(name, 25));
        EXPECT_EQ(callsetup::Ch(22, 1), '\xB3');
        EXPECT_EQ(callsetup::Ch(22, 27), '\xB3');
        EXPECT_EQ(callsetup::Ch(22, 35), '\xB3');
        EXPECT_EQ(callsetup::Ch(22, 78), '\xB3');
        // The name in white, the frame in cyan, as for any other name.
        EXPECT_EQ(callsetup::Attr(22, 2), 15);
        EXPECT_EQ(callsetup::Attr(22, 27), 3);
    }
}

}  // namespace
