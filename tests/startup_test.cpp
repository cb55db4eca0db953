// tests/startup_test.cpp — the start-up: the kit's tables, configuration problems, the time
// gate, the ANSI warning, the monthly maintenance with vexldat, the letter file, the player
// lookup and the daily-turn gate.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/disk.h"
#include "game/doortexts.h"
#include "game/monthstart.h"
#include "game/playergate.h"
#include "game/startup.h"
#include "tests/callsetup.h"
#include "game/topscores.h"

namespace {

using callsetup::Count;
using callsetup::EndsTheCall;
using callsetup::Slot;

// Every start-up test runs on this day. Its month matches WriteDoor's default stamp of 06-01-2026,
// so no maintenance is due unless a test passes another stamp. The 15 also picks day 15 in the
// letter checks, which is line index 14 of the letter file.
constexpr const char* kToday = "06-15-2026";
// The month name is padded to a fixed width, so the blanks after "June" are part of the match. The
// text fits June alone and has to change together with kToday. Tests count it to learn how often
// the maintenance ran.
const std::string kMaintenance = "Running Monthly Maintenance for June      .. Please Wait";

// One character per day, with day d at index d - 1: 30 open days as '0', then a '1' in the 31st
// place, a day June does not have.
std::string FreshJuneMarks() { return std::string(30, '0') + "1"; }

// Whole calls through RunGame against a temporary door directory. A test prepares the files, calls
// Run with the keys to type, then looks at the text sent, the files left behind and the state in
// TheWorld.
struct StartupTest : ::testing::Test {
    fakes::TempDoorDir dir;
    fakes::FakePlatform fake;

    // VEXLO.CFG's line 13 is "HOME": a call without a single dictionary file deals no game.
    StartupTest() { dir.Write("A1.dic", "ABLE\n"); }

    // A door directory of this month: configuration, player file, letter file.
    void WriteDoor(int gamesPerDay = 3, const std::string& stampDate = "06-01-2026",
                   const std::vector<Slot>& players = {}) {
        dir.Write("VEXLO.CFG", callsetup::ConfigText(gamesPerDay, 3));
        std::vector<Slot> slots;
        // The champion goes in first and so takes slot 1; the players passed in follow from slot
        // 2. The stamp date given to this slot and to PlayerFileBytes decides whether the call
        // sees a new month: 05-02-2026 brings on the maintenance, 06-01-2026 does not.
        Slot champion;
        champion.name = "Old Champ";
        champion.playedDate = stampDate;
        champion.lastOnDate = stampDate;
        // In the champion's slot the two figures are swapped compared with a player's: best
        // carries the month's total and total the best single game. That is why 640, not 210,
        // comes back as championPoints.
        champion.best = 640;
        champion.total = 210;
        slots.push_back(champion);
        for (const Slot& p : players) slots.push_back(p);
        dir.Write("VEXLO.ply", callsetup::PlayerFileBytes(slots, stampDate));
        dir.Write("VEXLO.DAT", callsetup::LetterFileText());
    }
    // Plays one whole call. The platform is installed anew each time, which the loops in the tests
    // rely on: they count messages per case and must not see the text of the case before.
    bool Run(const std::string& keys, const std::string& emulation = "1", const std::string& minutes = "60",
             bool console = true) {
        fake = callsetup::InstallCall(true, console, kToday, emulation, minutes, false);
        // Once the keys run out the caller sits idle until the kit hangs up.
        fake.caller->Type(keys);
        return EndsTheCall([] { game::RunGame(); });
    }
    // Refers to the text held by the current fake caller. Run replaces that fake, so read this
    // after Run and do not keep the reference across another one.
    const std::string& Sent() { return fake.caller->sent; }
};

// Checks the tables handed to the kit without starting a call: the texts filled in from the
// caller's data, the numeric settings and the 80-column banner.
TEST(DoorTables, TextsSettingsAndBanner) {
    doorkit::CallerInfo caller;
    caller.userName = "Pat Player";
    caller.connectSpeed = "38400 BAUD,N,8,1";
    caller.commPort = "1";
    caller.emulation = "1";
    caller.minutesLeft = "60";
    const doorkit::DoorTexts t = game::MakeDoorTexts(caller, 0);
    EXPECT_EQ(t[doorkit::kTextChatEntered], "\f\r\n\r\nSysop Chat Mode Entered...");
    EXPECT_EQ(t[doorkit::kTextChatGreeting], "\r\nHello Pat Player, this is the Sysop.\r\n");
    EXPECT_EQ(t[doorkit::kTextInactivityWarning], "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.");
    EXPECT_EQ(t[doorkit::kTextTimeLimitExceeded], "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n");
    EXPECT_EQ(t[doorkit::kTextBackspaces], std::string(12, '\b'));
    EXPECT_EQ(t[doorkit::kTextUserName], "Pat Player");
    EXPECT_EQ(t[doorkit::kTextConnectSpeed], "38400 BAUD,N,8,1");
    EXPECT_EQ(t[doorkit::kTextCommPort], "1");
    EXPECT_EQ(t[doorkit::kTextMinutesLeft], "60");
    EXPECT_EQ(t[doorkit::kTextMinutes], " min. ");
    const doorkit::DoorSettings s = game::MakeDoorSettings();
    // Settings are counted from 1, so the leading 0 just fills index 0 and the loop skips it. For
    // example, s[3] must be 600.
    const int expected[21] = {0, 55, 15, 600, 18, 72, 23, 1, 31, 1, 0, 5, 1, 0, 1, 0, 0, 1, 42, 1, 1};
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(s[i], expected[i]) << "setting " << i;

    // Both labels have a fixed width, 7 characters for the emulation and 6 for the multitasker.
    // Shorter ones are padded on the left, and a missing emulation label becomes seven blanks, so
    // the banner keeps its length.
    struct Label {
        std::string emulation;
        int multitasker;
        std::string emulationLabel;
        std::string multitaskerLabel;
    };
    // "2" and "3" share one label. "10" gets blanks rather than the label of "1", so the whole
    // text has to match and not just its first digit.
    const Label labels[] = {{"0", 0, "(ASCII)", " (DOS)"}, {"1", 1, " (ANSI)", " (WIN)"},
                            {"2", 2, "  (AVT)", "  (DV)"}, {"3", 3, "  (AVT)", "(DDOS)"},
                            {"", 4, "       ", " (PCM)"},  {"10", 5, "       ", "(OS/2)"}};
    for (const Label& l : labels) {
        const std::string banner = game::MakeBanner(l.emulation, l.multitasker);
        // An assertion that stops the test, because substr throws when its start lies beyond the
        // end of a shorter banner.
        ASSERT_EQ(banner.size(), 80u);
        // Offsets count from 0: the name fills 43 to 47, the version 52 to 57, the emulation label
        // 65 to 71 and the multitasker label 73 to 78. The columns at both ends stay blank.
        EXPECT_EQ(banner.substr(43, 5), "VEXLO");
        EXPECT_EQ(banner.substr(52, 6), "v 1.01");
        EXPECT_EQ(banner.substr(65, 7), l.emulationLabel) << l.emulation;
        EXPECT_EQ(banner.substr(73, 6), l.multitaskerLabel) << l.multitasker;
        EXPECT_EQ(banner[0], ' ');
        EXPECT_EQ(banner[79], ' ');
    }
}

// Without a usable configuration the caller gets an apology and the call ends before the
// maintenance and before a player file is made. The sysop is told why on the console, or on stderr
// when there is none.
TEST_F(StartupTest, ConfigurationMissingOrShort) {
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        bool console;
    };
    const Case cases[] = {
        {"missing, console", "", true},
        {"missing, stderr", "", false},
        {"twelve lines", "1\r\nBBS\r\nA\r\nB\r\n\r\n3\r\n3\r\n\r\n1\r\nNONE\r\nNONE\r\nNO\r\n", true},
    };
    for (const Case& c : cases) {
        // Clears what an earlier case left, so that an empty text really means no file. Removing a
        // file that does not exist is no error here.
        std::filesystem::remove(dir.path() / "VEXLO.CFG");
        if (!c.file.empty()) dir.Write("VEXLO.CFG", c.file);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Run("", "1", "60", c.console)) << c.name;
        // Collected in every pass, even when a console is there, because googletest allows one
        // stderr capture at a time and the next pass starts a new one.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(Sent().find("Sorry, VEXLO cannot run right now"), std::string::npos) << c.name;
        EXPECT_EQ(Sent().find(kMaintenance), std::string::npos) << c.name;
        if (c.console) {
            ASSERT_FALSE(fake.console->messages.empty()) << c.name;
        } else {
            EXPECT_NE(err.find("VEXLO.CFG"), std::string::npos) << c.name << ": " << err;
        }
        // With a good configuration a first run does create this file, so its absence shows that
        // the call stopped early enough.
        EXPECT_FALSE(dir.Exists("VEXLO.ply")) << c.name;
    }
}

TEST_F(StartupTest, TimeGate) {
    struct Case {
        std::string minutes;
        bool refused;
    };
    // The border lies between 20 and 21: a caller with exactly 20 minutes is turned away, one with
    // 21 gets the menu.
    const Case cases[] = {{"20", true}, {"5", true}, {"21", false}, {"999", false}};
    const std::string sorry = "SORRY, BUT YOU DON'T HAVE ENOUGH SYSTEM TIME TO PLAY TODAY'S TURN";
    for (const Case& c : cases) {
        WriteDoor();
        // The 4 leaves the game from the main menu. A refused caller is shown no menu, and the
        // call ends without it.
        EXPECT_TRUE(Run("4", "1", c.minutes)) << c.minutes;
        EXPECT_EQ(Sent().find(sorry) != std::string::npos, c.refused) << c.minutes;
        EXPECT_EQ(Sent().find("3 -  Play Game") != std::string::npos, !c.refused) << c.minutes;
        EXPECT_NE(Sent().find("Returning you to Test BBS"), std::string::npos) << c.minutes;
        // Both kinds of caller are told they go back to the BBS, but the thanks for playing is for
        // those who were let in.
        EXPECT_EQ(Sent().find("thanks you for playing") != std::string::npos, !c.refused) << c.minutes;
    }
}

// Emulation "0" and an empty text both count as no ANSI and bring up the warning; "1" and "2" go
// straight to the menu. The answer may be typed in either case.
TEST_F(StartupTest, AnsiWarning) {
    struct Case {
        std::string emulation;
        std::string keys;
        bool warned;
        bool reachesMenu;
    };
    const Case cases[] = {
        {"0", "x3L", true, false},                           // other keys ignored, L leaves
        {"", "l", true, false},    {"0", "c4", true, true},  // C goes on
        {"1", "4", false, true},   {"2", "4", false, true},
    };
    for (const Case& c : cases) {
        WriteDoor();
        EXPECT_TRUE(Run(c.keys, c.emulation)) << "'" << c.emulation << "'";
        // The position of the opening line doubles as the starting point for the other searches,
        // so the remaining lines must come after it. Their order among themselves is not checked.
        const size_t first = Sent().find("This game uses extensive Ansi graphics .\r\n");
        EXPECT_EQ(first != std::string::npos, c.warned) << "'" << c.emulation << "'";
        if (c.warned) {
            for (const char* line : {"Ansi not detected ! \r\n", "You may end up with garbage characters .\r\n",
                                     "on your screen if you continue .....\r\n", "Do you want to continue ..(C)..\r\n",
                                     "or do you want to leave ..(L)..\r\n"}) {
                EXPECT_NE(Sent().find(line, first), std::string::npos) << line;
            }
        }
        EXPECT_EQ(Sent().find("3 -  Play Game") != std::string::npos, c.reachesMenu) << c.keys;
        // Leaving at the warning with L still gives the thanks, unlike a refusal for lack of time.
        EXPECT_NE(Sent().find("thanks you for playing this game!"), std::string::npos) << c.keys;
    }
}

// Starts with a configuration but no player or letter file. The call has to make both, run the
// maintenance once and delete VEXLMAKE.DAT on the way.
TEST_F(StartupTest, FirstRunCreatesTheFileAndRunsMaintenanceOnce) {
    dir.Write("VEXLO.CFG", callsetup::ConfigText(3, 3));
    dir.Write("VEXLMAKE.DAT", "marker");
    EXPECT_TRUE(Run("4"));
    EXPECT_EQ(Count(Sent(), kMaintenance), 1u);
    EXPECT_FALSE(dir.Exists("VEXLMAKE.DAT"));
    const std::string letters = dir.Read("VEXLO.DAT");
    // One line per day for 31 days, whatever the month. A line is 7 games of 38 letters plus CR
    // and LF: 7 * 38 + 2 = 268.
    EXPECT_EQ(letters.size(), 31u * 268u);
    const std::string ply = dir.Read("VEXLO.ply");
    // Stops the test on a wrong size, since the slot checks that follow count on a complete file.
    ASSERT_EQ(ply.size(), 4200u);
    const Slot champion = callsetup::ReadSlot(ply, 1);
    EXPECT_EQ(champion.name, callsetup::Field("No One Yet", 25));
    EXPECT_EQ(champion.playedDate, kToday);
    EXPECT_EQ(champion.best, 0);
    EXPECT_EQ(state::TheWorld().caller.championName, callsetup::Field("No One Yet", 25));
    EXPECT_EQ(state::TheWorld().caller.championPoints, 0);
    EXPECT_EQ(callsetup::ReadSlot(ply, 2).name, callsetup::Field("No One Yet", 25));
    // The letters the call holds are the file's.
    EXPECT_EQ(state::TheWorld().monthLetters[15][1], letters.substr(14 * 268, 38));
    // Day 15 starts at 14 * 268 = 3752 and game 7 lies 6 * 38 = 228 further, at 3980. Three games
    // a day are configured, yet all seven are loaded.
    EXPECT_EQ(state::TheWorld().monthLetters[15][7], letters.substr(14 * 268 + 228, 38));
}

// The counterpart of the new-month tests: with a stamp from June neither file changes by a byte
// and the marker stays, because deleting it is part of the maintenance.
TEST_F(StartupTest, SameMonthLeavesEverythingAlone) {
    WriteDoor();
    dir.Write("VEXLMAKE.DAT", "marker");
    // Kept for a comparison of the whole file, which also shows that a caller who just looks at
    // the menu and leaves is not written into it.
    const std::string before = dir.Read("VEXLO.ply");
    EXPECT_TRUE(Run("4"));
    EXPECT_EQ(Count(Sent(), kMaintenance), 0u);
    EXPECT_EQ(dir.Read("VEXLO.DAT"), callsetup::LetterFileText());
    EXPECT_EQ(dir.Read("VEXLO.ply"), before);
    EXPECT_TRUE(dir.Exists("VEXLMAKE.DAT"));
    EXPECT_EQ(state::TheWorld().caller.championName, callsetup::Field("Old Champ", 25));
    EXPECT_EQ(state::TheWorld().caller.championPoints, 640);
    EXPECT_EQ(state::TheWorld().monthLetters[15][2], callsetup::PatternLetters(15, 2));
}

// The door's disk, noting the name of every file opened through it.
class OpenRecorder : public common::DiskInterface {
public:
    // Notes the name before passing the call on, so failed attempts are recorded too and the
    // result is that of the ordinary disk. The directory part is cut off, which lets tests ask for
    // a bare file name.
    int Open(const std::string& path, int flags, mode_t mode) override {
        opened.push_back(std::filesystem::path(path).filename().string());
        return DiskInterface::Open(path, flags, mode);
    }
    // Files can also be opened relative to a directory handle; without this override such an open
    // would go unnoticed.
    int OpenAt(int dirfd, const std::string& name, int flags, mode_t mode) override {
        opened.push_back(std::filesystem::path(name).filename().string());
        return DiskInterface::OpenAt(dirfd, name, flags, mode);
    }
    bool Opened(const std::string& file) const { return std::find(opened.begin(), opened.end(), file) != opened.end(); }
    std::vector<std::string> opened;
};

// A league of thousands keeps its members in a list beside VEXLO.INI. A call start shows none of
// them: it opens the list only when the inbound holds something to import, which needs them.
TEST_F(StartupTest, ACallStartOpensTheMemberListOnlyForSomethingToImport) {
    struct Case {
        const char* name;
        bool packetWaits;
        bool listOpened;
    };
    for (const Case& c : {Case{"nothing new", false, false}, Case{"a packet waits", true, true}}) {
        WriteDoor();
        dir.Write("VEXLO.INI",
                  "[league]\nname = Northern Lights\nboard_id = 21:1/100\nboard_name = Alpha BBS\n"
                  "key = 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n"
                  "letter_set = 1\ngames_per_day = 3\ntransport = dir\noutbound = out\ninbound = in\n"
                  "member_list = MEMBERS.LST\n");
        std::filesystem::permissions(dir.path() / "VEXLO.INI",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        dir.Write("MEMBERS.LST", "21:1/101 Beta BBS\n21:1/102 Gamma BBS\n");
        // Emptied for each case, as WriteDoor leaves this directory alone and a waiting packet
        // would spoil a case that expects none.
        std::filesystem::remove_all(dir.path() / "in");
        std::filesystem::create_directories(dir.path() / "in");
        std::filesystem::create_directories(dir.path() / "out");
        // The content is no proper packet. The test asks whether something waiting makes the call
        // open the list, not whether the import succeeds.
        if (c.packetWaits) dir.Write("in/vxl_21_1_101_202606.vlp", "a packet of Beta's\n");
        // Declared before the ScopedDisk so that it is destroyed after it: the installed disk must
        // outlive its installation. A new recorder per case also starts with an empty list.
        OpenRecorder recorder;
        common::ScopedDisk disk(recorder);
        EXPECT_TRUE(Run("4")) << c.name;
        EXPECT_NE(Sent().find("Your Choice"), std::string::npos) << c.name << ": the call reached its menu";
        // Guards the next check: if the recorder saw nothing at all, an unopened member list would
        // prove nothing.
        EXPECT_TRUE(recorder.Opened("VEXLO.INI")) << c.name << ": the recorder sees what the call start reads";
        EXPECT_EQ(recorder.Opened("MEMBERS.LST"), c.listOpened) << c.name;
    }
}

// The second stamp is also from June but a year old, so the year has to be compared as well as the
// month.
TEST_F(StartupTest, NewMonthMakesLastMonthsLeaderChampion) {
    // Last month, and the same month a year ago.
    for (const char* stamp : {"05-02-2026", "06-03-2025"}) {
        // Lee is ahead of Pat in both figures, 500 to 300 in total and 120 to 90 in best game, and
        // so becomes champion whichever of them is compared.
        Slot leader;
        leader.name = "Lee Leader";
        leader.playedDate = leader.lastOnDate = "05-30-2026";
        leader.best = 120;
        leader.total = 500;
        leader.marks = std::string(5, '2') + std::string(26, '0');
        Slot other;
        other.name = "Pat Other";
        other.playedDate = other.lastOnDate = "05-20-2026";
        other.best = 90;
        other.total = 300;
        WriteDoor(3, stamp, {leader, other});
        dir.Write("VEXLMAKE.DAT", "marker");
        EXPECT_TRUE(Run("4")) << stamp;
        EXPECT_EQ(Count(Sent(), kMaintenance), 1u) << stamp;
        EXPECT_FALSE(dir.Exists("VEXLMAKE.DAT")) << stamp;
        EXPECT_NE(dir.Read("VEXLO.DAT"), callsetup::LetterFileText()) << stamp;
        const std::string ply = dir.Read("VEXLO.ply");
        ASSERT_EQ(ply.size(), 4200u);
        const Slot champion = callsetup::ReadSlot(ply, 1);
        EXPECT_EQ(champion.name, callsetup::Field("Lee Leader", 25)) << stamp;
        EXPECT_EQ(champion.best, 500) << stamp;   // last month's total
        EXPECT_EQ(champion.total, 120) << stamp;  // last month's best game
        EXPECT_EQ(champion.playedDate, kToday) << stamp;
        // The champion keeps last month's marks, here five played days, instead of getting fresh
        // ones.
        EXPECT_EQ(champion.marks, leader.marks) << stamp;
        // The new month begins with slots 2 to 50 empty. Last month's leader is left in slot 1
        // alone and has to be entered again like everyone else.
        for (int n = 2; n <= 50; ++n) {
            EXPECT_EQ(callsetup::ReadSlot(ply, n).name, callsetup::Field("No One Yet", 25)) << n;
        }
        EXPECT_EQ(state::TheWorld().caller.championName, callsetup::Field("Lee Leader", 25));
        EXPECT_EQ(state::TheWorld().caller.championPoints, 500);
    }
}

// Two processes reach the new month together in one door directory. Whichever comes first does the
// work; the other must notice that it is done and send no maintenance message.
TEST_F(StartupTest, TwoNodesAtANewMonthRunTheMaintenanceOnce) {
    Slot leader;
    leader.name = "Lee Leader";
    leader.total = 500;
    WriteDoor(3, "05-02-2026", {leader});
    pid_t nodes[2];
    for (pid_t& pid : nodes) {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child reports through its exit status: 1 when it ran the maintenance, 0 when it
            // found nothing to do, 2 when an exception cut it short.
            int status = 2;
            try {
                fakes::FakePlatform node = callsetup::InstallCall(true, false, kToday);
                // Set by hand because the maintenance is called directly here, without the rest of
                // the start-up.
                state::TheWorld().date = state::DateState{6, 2026, 15, 15, kToday};
                game::RunMonthlyMaintenance();
                status = node.caller->sent.find(kMaintenance) != std::string::npos ? 1 : 0;
            } catch (...) {
            }
            // _exit skips destructors and exit handlers. A normal return would let the child carry
            // on with googletest and clean up the fixture that the parent still uses.
            _exit(status);
        }
    }
    int ran = 0;
    for (pid_t pid : nodes) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // A 2 means the child failed and must not go into the sum. What remains is 0 or 1 per
        // node, and the sum has to be 1 whichever node was first.
        ASSERT_LE(WEXITSTATUS(status), 1);
        ran += WEXITSTATUS(status);
    }
    EXPECT_EQ(ran, 1);
    // Lee must still be there at the end. A second run would find the players' slots already
    // emptied and no leader among them.
    EXPECT_EQ(callsetup::ReadSlot(dir.Read("VEXLO.ply"), 1).name, callsetup::Field("Lee Leader", 25));
}

// A letter file that is missing, short, damaged or too narrow is replaced during the call, without
// counting as a new month: no maintenance message appears and the caller still reaches the menu.
TEST_F(StartupTest, MissingOrBrokenLetterFileIsMadeAfresh) {
    const std::string full = callsetup::LetterFileText();
    std::string stray = full;
    // Offset 40 in the line is the third letter of game 2, whose letters fill 38 to 75.
    stray[14 * 268 + 40] = '#';  // day 15, game 2
    std::string narrow;          // lines carry only two games' letters, three are configured
    for (int day = 1; day <= 31; ++day)
        narrow += callsetup::PatternLetters(day, 1) + callsetup::PatternLetters(day, 2) + "\r\n";
    struct Case {
        const char* name;
        std::string file;  // empty: no file
    };
    const Case cases[] = {
        {"missing", ""},
        {"ten lines", full.substr(0, 10 * 268)},
        {"stray character", stray},
        {"lines too short", narrow},
    };
    for (const Case& c : cases) {
        WriteDoor();
        // WriteDoor has just put a good letter file there, which has to go before the case's own
        // file, or none, takes its place.
        std::filesystem::remove(dir.path() / "VEXLO.DAT");
        if (!c.file.empty()) dir.Write("VEXLO.DAT", c.file);
        EXPECT_TRUE(Run("4")) << c.name;
        EXPECT_EQ(Count(Sent(), kMaintenance), 0u) << c.name;
        const std::string made = dir.Read("VEXLO.DAT");
        // The new file has the full width of seven games a day, although three are configured.
        EXPECT_EQ(made.size(), 31u * 268u) << c.name;
        EXPECT_EQ(state::TheWorld().monthLetters[15][2], made.substr(14 * 268 + 38, 38)) << c.name;
        EXPECT_NE(Sent().find("3 -  Play Game"), std::string::npos) << c.name;
    }
}

TEST_F(StartupTest, LetterFileUnderAnotherCaseIsUsed) {
    WriteDoor();
    std::filesystem::rename(dir.path() / "VEXLO.DAT", dir.path() / "vexlo.dat");
    EXPECT_TRUE(Run("4"));
    // The known pattern proves that the renamed file was read. Had it been overlooked, new letters
    // would have been made, as in the test before.
    EXPECT_EQ(state::TheWorld().monthLetters[15][1], callsetup::PatternLetters(15, 1));
}

// When the letter file can be neither read nor made, the call ends with the apology, tells the
// sysop and leaves the player file as it was.
TEST_F(StartupTest, UnusableLetterFileEndsTheCallInOrder) {
    WriteDoor();
    const std::string before = dir.Read("VEXLO.ply");
    // A directory where the letter file should be: neither readable nor replaceable.
    std::filesystem::remove(dir.path() / "VEXLO.DAT");
    std::filesystem::create_directory(dir.path() / "VEXLO.DAT");
    EXPECT_TRUE(Run("4"));
    EXPECT_NE(Sent().find("Sorry, VEXLO cannot run right now"), std::string::npos);
    EXPECT_EQ(Sent().find("3 -  Play Game"), std::string::npos);
    EXPECT_FALSE(fake.console->messages.empty());
    EXPECT_EQ(dir.Read("VEXLO.ply"), before);
}

// ---- Player lookup and the daily-turn gate ---------------------------------------------------

struct GateTest : ::testing::Test {
    fakes::FakePlatform fake = callsetup::InstallCall();
    // Fills rows 1 to 50 as empty. "No One Yet", padded to 25 characters, marks a free row; Player
    // then occupies single rows.
    void SetUp() override {
        state::World& w = state::TheWorld();
        w.date = state::DateState{6, 2026, 15, 15, kToday};
        for (int row = 1; row <= 50; ++row) {
            formats::PlayerRow& r = w.playerTable[row];
            r.playerName = callsetup::Field("No One Yet", 25);
            r.playedDate = kToday;
            r.lastOnDate = "          ";
            r.monthScore = " 0";
            r.bestGame = " 0";
            // 31 zeros, without June's '1' at the end, so a test can tell that the gate itself
            // gave a newcomer the month's marks.
            r.dayMarks = std::string(31, '0');
        }
    }
    // Occupies a row with a player last seen the day before kToday. The figures are texts with a
    // leading blank, which the gate has to turn into numbers.
    static void Player(int row, const std::string& name, const std::string& marks, const std::string& total = " 120",
                       const std::string& best = " 80") {
        formats::PlayerRow& r = state::TheWorld().playerTable[row];
        r.playerName = callsetup::Field(name, 25);
        r.dayMarks = marks;
        r.monthScore = total;
        r.bestGame = best;
        r.lastOnDate = r.playedDate = "06-14-2026";
    }
    static std::string MarksPlayed(std::initializer_list<int> played) {
        std::string marks = FreshJuneMarks();
        // Days count from 1, so MarksPlayed({15}) sets index 14.
        for (int d : played) marks[d - 1] = '2';
        return marks;
    }
};

// "Ann" must not be taken for "Annette Ray": the names have to match in full, not just at the
// start. The first free row after hers is 3, and it is filled at once, in the table as well as in
// the caller's state.
TEST_F(GateTest, NewCallerGetsTheFirstEmptyRow) {
    Player(2, "Annette Ray", MarksPlayed({15}));  // a longer name that begins like the caller's
    doorkit::callerInfo.userName = "Ann";
    EXPECT_EQ(game::PlayerLookupAndGate(), state::Step::MainMenu);
    const state::CallerState& c = state::TheWorld().caller;
    EXPECT_EQ(c.playerRow, 3);
    EXPECT_EQ(c.callerName, callsetup::Field("Ann", 25));
    EXPECT_EQ(c.callerTotal, 0);
    EXPECT_EQ(c.callerBest, 0);
    EXPECT_EQ(c.callerMarks, FreshJuneMarks());
    const formats::PlayerRow& row = state::TheWorld().playerTable[3];
    EXPECT_EQ(row.playerName, callsetup::Field("Ann", 25));
    EXPECT_EQ(row.dayMarks, FreshJuneMarks());
    EXPECT_EQ(row.playedDate, kToday);
    EXPECT_EQ(row.lastOnDate, kToday);
    EXPECT_EQ(state::TheWorld().playerTable[2].playerName, callsetup::Field("Annette Ray", 25));
}

// The caller is found by name in row 3, behind another player, and gets the stored figures back.
// Day 15 is still open in the marks, so the gate leads to the menu.
TEST_F(GateTest, ReturningCallerKeepsTheFigures) {
    Player(2, "Lee Leader", MarksPlayed({1, 2}), " 900", " 300");
    Player(3, "Pat Player", MarksPlayed({14}), " 120", " 80");
    doorkit::callerInfo.userName = "Pat Player";
    EXPECT_EQ(game::PlayerLookupAndGate(), state::Step::MainMenu);
    const state::CallerState& c = state::TheWorld().caller;
    EXPECT_EQ(c.playerRow, 3);
    EXPECT_EQ(c.callerTotal, 120);
    EXPECT_EQ(c.callerBest, 80);
    EXPECT_EQ(c.callerMarks, MarksPlayed({14}));
    // The date of the last visit is kept for the caller, not replaced by today's.
    EXPECT_EQ(c.lastOnDate, "06-14-2026");
}

// With no free row left a newcomer takes over row 50, and the player who had it is lost from the
// table.
TEST_F(GateTest, FullTableGivesRowFifty) {
    for (int row = 2; row <= 50; ++row) Player(row, "Player " + std::to_string(row), MarksPlayed({}));
    doorkit::callerInfo.userName = "Newcomer";
    EXPECT_EQ(game::PlayerLookupAndGate(), state::Step::MainMenu);
    EXPECT_EQ(state::TheWorld().caller.playerRow, 50);
    EXPECT_EQ(state::TheWorld().playerTable[50].playerName, callsetup::Field("Newcomer", 25));
}

TEST_F(GateTest, PlayedTodayWithoutMissedDaysIsOfferedTheScores) {
    std::string marks(31, '2');
    // The 31st is neither played nor open in June. It must not be offered as a missed day, so
    // nothing is left to make up.
    marks[30] = '1';
    Player(2, "Pat Player", marks);
    doorkit::callerInfo.userName = "Pat Player";
    EXPECT_EQ(game::PlayerLookupAndGate(), state::Step::OfferTopScores);
    EXPECT_NE(fake.caller->sent.find(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !"), std::string::npos);
    EXPECT_EQ(fake.caller->sent.find("MAKEUP"), std::string::npos);
    // The refusal stays on the screen for at least 54 ticks, about three seconds, before the
    // scores are offered.
    EXPECT_GE(fake.clock->totalWaited, 3 * 18);
}

TEST_F(GateTest, MissedDaysAreOffered) {
    struct Case {
        std::string key;
        state::Step step;
        int playDay;
    };
    // The x is ignored and the Y accepted: play moves to day 3. With N the play day stays 15 and
    // the scores are offered instead.
    const Case cases[] = {{"xY", state::Step::MainMenu, 3}, {"N", state::Step::OfferTopScores, 15}};
    for (const Case& c : cases) {
        // Googletest runs SetUp once per test, so the second pass calls it again: the first one
        // has moved playDay to 3. The caller's state is not covered by SetUp and is reset
        // separately.
        SetUp();
        state::TheWorld().caller = state::CallerState{};
        std::string marks = MarksPlayed({1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});  // 3 and 5 open
        Player(2, "Pat Player", marks);
        doorkit::callerInfo.userName = "Pat Player";
        // Both passes share one fake caller whose text keeps growing, so each pass looks only at
        // what was added since.
        const size_t before = fake.caller->sent.size();
        fake.caller->Type(c.key);
        EXPECT_EQ(game::PlayerLookupAndGate(), c.step) << c.key;
        const std::string sent = fake.caller->sent.substr(before);
        EXPECT_NE(sent.find(" YOU MISSED SOME DAYS . . . . . . . .        "), std::string::npos);
        EXPECT_NE(sent.find(" MAKEUP A MISSED DAY?                        "), std::string::npos);
        // Of the open days 3 and 5 the earlier is offered. It is noted even when the caller
        // declines.
        EXPECT_EQ(state::TheWorld().caller.makeupDay, 3);
        EXPECT_EQ(state::TheWorld().date.playDay, c.playDay) << c.key;
        EXPECT_EQ(state::TheWorld().date.realDay, 15) << c.key;
    }
}

}  // namespace
