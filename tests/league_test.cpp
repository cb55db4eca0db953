// tests/league_test.cpp — the league: settings, the month's seed, packets and every way a packet
// is refused, the import into the league table, the bso transport's flow files, two importers at
// once and a kill in the middle of an import.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "common/atomicfile.h"
#include "common/disk.h"
#include "common/doorlock.h"
#include "formats/doorini.h"
#include "league/crypto.h"
#include "league/league.h"
#include "league/transport.h"
#include "state/gamestate.h"
#include "store/leaguelink.h"
#include "tests/fakes/fakes.h"

namespace {

namespace fs = std::filesystem;

// 68 hex digits make a key of 34 bytes, two more than the least the settings accept. The tests cut
// this text to get a short key and a badly written one.
const std::string kKeyHex = "6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e";

using Ini = std::map<std::string, std::vector<std::string>>;

// A section that parses without a problem, from which a test changes one key to see one effect.
// Values are lists because a key such as member may be given several times.
Ini GoodIni() {
    return {{"name", {"Northern Lights"}},
            {"board_id", {"21:1/100"}},
            {"board_name", {"Alpha BBS"}},
            {"key", {kKeyHex}},
            {"member", {"21:1/100 Alpha BBS", "21:1/101 Beta BBS", "21:1/102 Gamma BBS"}},
            {"letter_set", {"2"}},
            {"games_per_day", {"3"}},
            {"transport", {"dir"}},
            {"outbound", {"out"}},
            {"inbound", {"in"}}};
}

// Stands in for the ini reader: a key that is not in the map gives an empty list, which is how a
// test leaves a value out. The lambda refers to ini, so it is good for the length of this call.
league::SettingsResult Parse(const Ini& ini, const std::string& doorDir = "/door") {
    return league::ParseSettings(
        [&](std::string_view key) {
            auto it = ini.find(std::string(key));
            return it == ini.end() ? std::vector<std::string>{} : it->second;
        },
        doorDir);
}

// The one copy a member's directory holds (its name carries the packet's sequence); an empty
// path when it holds none or more than one.
fs::path OnlyCopy(const league::Settings& s, const std::string& member) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(s.packets) / ("to_" + member), ec)) {
        if (e.path().extension() == ".vlp") found.push_back(e.path());
    }
    return found.size() == 1 ? found[0] : fs::path();
}

// Reads the bytes as they lie on disk. A file that cannot be opened reads as empty, so comparing
// two files this way says something once one of them is known to exist.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Takes the settings out without a check, so GoodIni must stay a section that parses.
league::Settings Settings(const std::string& doorDir) { return *Parse(GoodIni(), doorDir).settings; }

// The same league as seen from another board, to write that board's packets.
league::Settings As(league::Settings s, const std::string& id) {
    // The id is all that changes. The member list is still Alpha's, which leaves Alpha out, so a
    // test in which this board reads Alpha's packets has to replace s.members as well.
    s.board = *league::ParseFtnAddress(id);
    return s;
}

// By default this is Beta's packet, since a reader with Alpha's settings refuses one that bears
// Alpha's own id. The two rows are figures the game could produce: they add up to 2034 points, and
// neither best game is above its player's total.
league::Packet SamplePacket(const std::string& board = "21:1/101", league::Month month = {2026, 6},
                            std::uint64_t sequence = 10) {
    league::Packet p;
    p.league = "Northern Lights";
    p.board = *league::ParseFtnAddress(board);
    p.month = month;
    p.sequence = sequence;
    char day14[16], day15[16];
    // The dates are built from the packet's own month, because a last call outside that month gets
    // the row refused. June 2026 gives "06-14-2026", ten characters and the closing zero in a
    // buffer of 16.
    std::snprintf(day14, sizeof day14, "%02d-14-%04d", month.month, month.year);
    std::snprintf(day15, sizeof day15, "%02d-15-%04d", month.month, month.year);
    p.rows = {{"Joe Smith", 1234, 7, 300, day14}, {"Ann Ray", 800, 3, 410, day15}};
    return p;
}

TEST(LeagueSettings, AWholeSectionGivesTheLeague) {
    const auto result = Parse(GoodIni());
    ASSERT_TRUE(result.settings) << (result.problems.empty() ? "" : result.problems[0]);
    const league::Settings& s = *result.settings;
    EXPECT_EQ(s.board.Text(), "21:1/100");
    EXPECT_EQ(s.key.size(), 34u);
    // This board is never its own member, even when the shared list names it.
    ASSERT_EQ(s.members.size(), 2u);
    // GoodIni names three boards and Alpha itself is dropped, so Beta is at index 0 and Gamma at
    // 1. WithBoardKeys further down relies on this order.
    EXPECT_EQ(s.members[0].name, "Beta BBS");
    EXPECT_EQ(s.letterSet, 2);
    EXPECT_EQ(s.gamesPerDay, 3);
    // A relative directory in the section is taken from the door's directory, so "out" becomes
    // "/door/out".
    EXPECT_EQ(s.outbound, "/door/out");
    EXPECT_EQ(s.inbound, "/door/in");
    EXPECT_EQ(s.BoardName(*league::ParseFtnAddress("21:1/102")), "Gamma BBS");
}

TEST(LeagueSettings, EveryMissingOrWrongValueIsAProblemAndNeverShowsTheKey) {
    struct Case {
        const char* key;
        std::vector<std::string> value;  // empty: the key is left out
        const char* problem;
    };
    // Each row changes one key of a good section. The short key keeps 62 digits, which is 31
    // bytes, one under the limit; the one ending in "zz" has its full length, so that its digits
    // alone are at fault.
    const Case cases[] = {
        {"name", {}, "has no name"},
        {"board_id", {"21-1-100"}, "is no FTN address"},
        {"board_id", {"0:1/100"}, "is no FTN address"},
        {"key", {}, "has no key"},
        {"key", {kKeyHex.substr(0, 62)}, "shorter than 32 bytes"},
        {"key", {kKeyHex.substr(0, 66) + "zz"}, "not written in hex"},
        {"member", {"21:1/100 Alpha BBS"}, "no member board"},
        {"member", {"Beta 21:1/101"}, "does not start with an FTN address"},
        {"member", {"21:1/101 Beta", "21:1/101 Beta again"}, "named twice"},
        {"letter_set", {"6"}, "letter_set must be given, 1 to 5"},
        {"letter_set", {}, "letter_set must be given"},
        {"games_per_day", {"x"}, "games_per_day must be given, 1 to 3"},
        {"transport", {"ftp"}, "neither dir nor bso"},
        {"inbound", {}, "no inbound"},
        {"outbound", {}, "no outbound"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one case's change does not reach the next.
        Ini ini = GoodIni();
        if (c.value.empty())
            ini.erase(c.key);
        else
            ini[c.key] = c.value;
        const auto result = Parse(ini);
        EXPECT_FALSE(result.settings) << c.key;
        // The problems are searched as one text, so a case does not depend on where in the list
        // its own message stands.
        std::string all;
        for (const auto& p : result.problems) all += p + "\n";
        EXPECT_NE(all.find(c.problem), std::string::npos) << c.key << ": " << all;
        // Looks for the first 16 digits, which the shortened and the misspelt key also begin with,
        // so a message quoting one of those is caught too.
        EXPECT_EQ(all.find(kKeyHex.substr(0, 16)), std::string::npos) << "the key shows in: " << all;
    }
}

// In a league the call plays the league's games per day; VEXLO.CFG's values stay as the file
// gave them, and a board outside the league plays by them.
TEST(LeagueSetUp, TheCallPlaysTheLeaguesGamesAndTheConfigurationStaysAsRead) {
    struct Case {
        const char* what;
        bool league;
        int gamesPlayed;
    };
    for (const Case& c : {Case{"in the league", true, 3}, Case{"outside", false, 2}}) {
        fakes::TempDoorDir dir;
        fakes::InstallFakePlatform(true, true);
        if (c.league) {
            std::string text = "[league]\n";
            for (const auto& [key, values] : GoodIni()) {
                for (const std::string& value : values) text += key + " = " + value + "\n";
            }
            dir.Write("VEXLO.INI", text);
            fs::permissions(dir.path() / "VEXLO.INI", fs::perms(0600));
        }
        state::World world;
        world.config.gamesPerDay = 2;
        world.config.letterSet = 1;
        world.config.daysPerCall = 3;
        world.ini = formats::ReadDoorIni(".");
        state::PlayByConfig(world);
        store::SetUpLeague(world);
        EXPECT_EQ(world.league.has_value(), c.league) << c.what;
        EXPECT_EQ(world.game.gamesPerDay, c.gamesPlayed) << c.what;
        EXPECT_EQ(world.game.daysLeft, 3) << c.what;
        EXPECT_EQ(world.config.gamesPerDay, 2) << c.what;
        EXPECT_EQ(world.config.letterSet, 1) << c.what;
    }
}

TEST(FtnAddress, ParsesZoneNetNodeAndPoint) {
    struct Case {
        const char* text;
        bool ok;
        const char* back;
    };
    // The whole text must be an address: a leading space, a trailing "@fidonet", a dot without a
    // point or a sign before the node each spoil it. Point 0 means the node itself, so
    // "21:1/100.0" is written back without it.
    const Case cases[] = {{"21:1/100", true, "21:1/100"},   {"2:5020/999.1", true, "2:5020/999.1"},
                          {"21:1/100.0", true, "21:1/100"}, {"21:1", false, ""},
                          {"21/1:100", false, ""},          {"21:1/100.", false, ""},
                          {"21:1/-5", false, ""},           {"21:1/99999", false, ""},
                          {" 21:1/100", false, ""},         {"21:1/100@fidonet", false, ""}};
    for (const Case& c : cases) {
        const auto id = league::ParseFtnAddress(c.text);
        EXPECT_EQ(id.has_value(), c.ok) << c.text;
        if (id) {
            EXPECT_EQ(id->Text(), c.back);
        }
    }
}

// Boards that share the league key must reach the same seed for a month on their own, so the
// figure is pinned: a change in how it is derived would set a changed board apart from the others.
// The two checks after it show that the month and a single bit of the key both matter.
TEST(LeagueSeed, AFixedKeyAndMonthGiveAFixedSeed) {
    const league::Settings s = Settings("/door");
    // The same figure the vexldat black-box test computes with Python's own HMAC.
    EXPECT_EQ(league::MonthSeed(s, {2027, 3}), 4108540279311805904u);
    EXPECT_NE(league::MonthSeed(s, {2027, 4}), league::MonthSeed(s, {2027, 3}));
    league::Settings other = s;
    other.key[0] ^= 1;
    EXPECT_NE(league::MonthSeed(other, {2027, 3}), league::MonthSeed(s, {2027, 3}));
}

TEST(LeagueCrypto, HmacMatchesTheRfc4231Vector) {
    // RFC 4231 test case 2.
    const std::string key = "Jefe";
    // The key is passed as pointer and length, so the string's closing zero is not part of it.
    const auto mac = league::HmacSha256({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()},
                                        "what do ya want for nothing?");
    EXPECT_EQ(league::ToHex(mac), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// Beta's packet is encoded and then read with Alpha's settings, which works because both hold the
// league key. The first four lines are pinned as text, since every member has to be able to parse
// them.
TEST(LeaguePacket, WhatIsWrittenReadsBack) {
    const league::Settings alpha = Settings("/door");
    const std::string bytes = league::EncodePacket(SamplePacket(), alpha.key);
    EXPECT_TRUE(bytes.starts_with("VEXLO-LEAGUE 1\nleague Northern Lights\nboard 21:1/101\nmonth 2026-06\n"));
    const auto check = league::ReadPacket(bytes, alpha);
    ASSERT_EQ(check.refusal, league::Refusal::None) << check.detail;
    EXPECT_EQ(check.packet->sequence, 10u);
    EXPECT_EQ(check.packet->rows, SamplePacket().rows);
}

TEST(LeaguePacket, NamesAreCleanedLikeDropFileNames) {
    const league::Settings alpha = Settings("/door");
    league::Packet p = SamplePacket();
    // The name loses its outer spaces and its escape byte, keeps the harmless "[2J" that followed,
    // and is cut at 24 characters, which is where "name" ends.
    p.rows = {{"  Joe\x1b[2J Smith with a name far too long ", 5, 1, 5, "06-14-2026"}};
    const auto check = league::ReadPacket(league::EncodePacket(p, alpha.key), alpha);
    ASSERT_EQ(check.refusal, league::Refusal::None);
    EXPECT_EQ(check.packet->rows[0].name, "Joe[2J Smith with a name");
}

// Every way a packet's bytes can be wrong, and what the reader makes of it.
TEST(LeaguePacket, RefusalTable) {
    const league::Settings alpha = Settings("/door");
    const std::string good = league::EncodePacket(SamplePacket(), alpha.key);
    // The HMAC covers the text up to its own line, so that line is cut off and computed again over
    // what is left. Without this the altered packets would stop at BadHmac and the checks behind
    // it would not be reached.
    auto resigned = [&](std::string text) {  // a change made by someone who holds the key
        text = text.substr(0, text.rfind("hmac "));
        return text + "hmac " + league::ToHex(league::HmacSha256(alpha.key, text)) + "\n";
    };
    // Changes the first match alone. The text looked for must be in the packet: if it is not, find
    // gives npos and replace throws, so a case cannot go on unchanged by mistake.
    auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::vector<std::uint8_t> otherKey = alpha.key;
    otherKey[3] ^= 0x40;
    std::string randomBytes;
    // A fixed formula instead of a random source, so the same bytes come on every run. 3000 of
    // them stay below the size limit, and the refusal is about their content.
    for (int i = 0; i < 3000; ++i) randomBytes.push_back(static_cast<char>((i * 7919 + 13) % 256));
    struct Case {
        const char* what;
        std::string bytes;
        league::Refusal refusal;
    };
    // The expected values also fix the order of the checks. The tampered HMAC gains a digit and is
    // cut back to the old length, which costs it the last newline, so it is Malformed before it is
    // compared. The carriage return goes into the first line and gives NotAPacket, although the
    // HMAC no longer fits either.
    const Case cases[] = {
        {"tampered total", replaced(good, "row 1234", "row 9234"), league::Refusal::BadHmac},
        {"tampered HMAC", replaced(good, "hmac ", "hmac 0").substr(0, good.size()), league::Refusal::Malformed},
        {"other key", league::EncodePacket(SamplePacket(), otherKey), league::Refusal::BadHmac},
        {"other league", resigned(replaced(good, "Northern Lights", "Southern Cross")), league::Refusal::OtherLeague},
        {"unknown board", league::EncodePacket(SamplePacket("21:1/777"), alpha.key), league::Refusal::UnknownBoard},
        {"forged own id", league::EncodePacket(SamplePacket("21:1/100"), alpha.key), league::Refusal::OwnBoard},
        {"truncated", good.substr(0, good.size() / 2), league::Refusal::Malformed},
        {"no last newline", good.substr(0, good.size() - 1), league::Refusal::Malformed},
        {"empty", "", league::Refusal::NotAPacket},
        {"random bytes", randomBytes, league::Refusal::NotAPacket},
        {"oversized", good + std::string(70000, 'x'), league::Refusal::TooLarge},
        {"row count lies", resigned(replaced(good, "rows 2", "rows 3")), league::Refusal::Malformed},
        {"extra row", resigned(replaced(good, "rows 2", "rows 1")), league::Refusal::Malformed},
        {"negative total", resigned(replaced(good, "row 1234", "row -1234")), league::Refusal::Malformed},
        {"days beyond 31", resigned(replaced(good, "1234 7", "1234 32")), league::Refusal::Malformed},
        {"bad date", resigned(replaced(good, "06-14-2026", "13-14-2026")), league::Refusal::Malformed},
        {"name of control bytes", resigned(replaced(good, "Joe Smith", "\x01\x02")), league::Refusal::Malformed},
        {"player twice", resigned(replaced(good, "Ann Ray", "Joe Smith")), league::Refusal::Malformed},
        {"sequence zero", resigned(replaced(good, "sequence 10", "sequence 0")), league::Refusal::Malformed},
        {"month 13", resigned(replaced(good, "2026-06", "2026-13")), league::Refusal::Malformed},
        {"carriage returns", replaced(good, "\n", "\r\n"), league::Refusal::NotAPacket},
    };
    for (const Case& c : cases) {
        const auto check = league::ReadPacket(c.bytes, alpha);
        EXPECT_EQ(check.refusal, c.refusal)
            << c.what << ": " << league::RefusalText(check.refusal) << " " << check.detail;
        // A refusal comes without a packet, so a caller cannot go on to use rows that failed a
        // check.
        EXPECT_FALSE(check.packet) << c.what;
    }
}

// Gives each test a door directory of its own with Alpha's settings pointing into it. A test drops
// packet files into the inbound, runs ImportInbound for a month it chooses, and then looks at the
// report, the table file and what is left in the directories.
class LeagueImport : public ::testing::Test {
protected:
    // Must stay above alpha, since members are set up in this order and alpha's directories are
    // built from dir.path().
    fakes::TempDoorDir dir;
    league::Settings alpha = Settings(dir.path().string());
    // Handed to ImportInbound as the current month, which keeps the month rules apart from the
    // date on which the tests are run.
    league::Month june{2026, 6};

    // A file that arrived a while ago: whole, as far as anyone writing it is concerned.
    void Drop(const std::string& name, const std::string& bytes) {
        DropFresh(name, bytes);
        // Two minutes back, past the minute during which a garbled file is left alone as perhaps
        // still arriving. Without this the malformed cases would be left waiting instead of
        // refused.
        fs::last_write_time(fs::path(alpha.inbound) / name, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    }
    // A file that arrives this moment.
    void DropFresh(const std::string& name, const std::string& bytes) {
        fs::create_directories(alpha.inbound);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before an import can look at it.
        std::ofstream(fs::path(alpha.inbound) / name, std::ios::binary) << bytes;
    }
    std::string Packet(const std::string& board, league::Month month, std::uint64_t sequence) {
        return league::EncodePacket(SamplePacket(board, month, sequence), alpha.key);
    }
    // No table gives an empty text, so a test can compare before and after without asking first
    // whether one has been written.
    std::string TableBytes() { return dir.Exists(league::kTableFileName) ? dir.Read(league::kTableFileName) : ""; }
    std::vector<std::string> Entries(const fs::path& where) {
        std::vector<std::string> names;
        if (!fs::exists(where)) return names;
        for (const auto& e : fs::directory_iterator(where)) names.push_back(e.path().filename().string());
        // A directory is listed in no set order, so the names are sorted to be compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// With no packet to merge, an import must not write a table or leave VEXLO.LCK behind.
TEST_F(LeagueImport, NothingInTheInboundTouchesNothing) {
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.imported + report.refused, 0);
    EXPECT_FALSE(dir.Exists(league::kTableFileName));
    EXPECT_FALSE(dir.Exists("VEXLO.LCK"));
}

// One packet is for the current month and one for the month before, and both are accepted. The
// third file does not bear a packet's name and belongs to the mailer, so it must still be there
// afterwards.
TEST_F(LeagueImport, GoodPacketsAreMergedAndRemovedOtherFilesStay) {
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 5));
    Drop("vxl_21_1_102_202605.vlp", Packet("21:1/102", june.Previous(), 9));
    Drop("0001006e.pkt", "netmail the mailer brought");
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(report.refused, 0);
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"0001006e.pkt"});
    std::string error;
    const auto table = league::LoadLeagueTable(&error);
    ASSERT_TRUE(table) << error;
    ASSERT_TRUE(table->Find(*league::ParseFtnAddress("21:1/101"), june));
    EXPECT_EQ(table->Find(*league::ParseFtnAddress("21:1/101"), june)->rows, SamplePacket().rows);
    EXPECT_TRUE(table->Find(*league::ParseFtnAddress("21:1/102"), june.Previous()));
    const auto players = league::RankPlayers(*table, june);
    ASSERT_EQ(players.size(), 2u);
    // Players are ranked by total and not by average: Joe leads with 1234 against 800, though his
    // average is 1234 / 7 = 176 and Ann's is 800 / 3 = 266. Gamma's rows are from May and do not
    // count for June.
    EXPECT_EQ(players[0].name, "Joe Smith");
    EXPECT_EQ(players[0].average, 1234 / 7);
}

// Refusals that need the table or the date: the packet goes to bad/, the table stays as it was.
TEST_F(LeagueImport, RefusedPacketsAreMovedAsideAndLeaveTheTableAlone) {
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 50));
    ASSERT_EQ(league::ImportInbound(alpha, june).imported, 1);
    const std::string before = TableBytes();
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string tampered = Packet("21:1/101", june, 60);
    tampered[tampered.find("Ann Ray")] = 'B';
    league::Packet otherRows = SamplePacket("21:1/101", june, 50);
    otherRows.rows[1].name = "Eve Other";
    const Case cases[] = {
        {"replayed with other rows", league::EncodePacket(otherRows, alpha.key), "replayed or older"},
        {"two months back", Packet("21:1/101", {2026, 4}, 70), "neither this month"},
        {"three months ahead", Packet("21:1/101", {2026, 9}, 70), "neither this month"},
        {"tampered", tampered, "HMAC does not match"},
        {"forged board", Packet("21:1/555", june, 70), "not a member"},
        {"own board", Packet("21:1/100", june, 70), "this board's own id"},
        {"oversized", std::string(64 * 1024 + 1, 'x'), "larger than 64 KB"},
        {"random",
         "\x7f"
         "ELF\x02\x01\x01 garbage",
         "not a league packet"},
    };
    for (const Case& c : cases) {
        Drop("vxl_case.vlp", c.bytes);
        const auto report = league::ImportInbound(alpha, june);
        EXPECT_EQ(report.refused, 1) << c.what;
        EXPECT_EQ(report.imported, 0) << c.what;
        ASSERT_EQ(report.lines.size(), 1u) << c.what;
        EXPECT_NE(report.lines[0].find(c.reason), std::string::npos) << c.what << ": " << report.lines[0];
        EXPECT_NE(report.lines[0].find("moved to bad/"), std::string::npos) << report.lines[0];
        EXPECT_EQ(TableBytes(), before) << c.what;
        EXPECT_TRUE(Entries(alpha.inbound) == std::vector<std::string>{"bad"}) << c.what;
    }
    // Every refused file is kept for the sysop, none overwritten by the next.
    EXPECT_EQ(Entries(fs::path(alpha.inbound) / "bad").size(), std::size(cases));
}

TEST_F(LeagueImport, ALinkOrADirectoryInTheInboundIsNeverFollowed) {
    dir.Write("secret.txt", "not for the league");
    fs::create_directories(alpha.inbound);
    // A link named like a packet that points at a file outside the inbound. Were it followed, the
    // text of that file would be read as a packet.
    fs::create_symlink(dir.path() / "secret.txt", fs::path(alpha.inbound) / "vxl_link.vlp");
    fs::create_directories(fs::path(alpha.inbound) / "vxl_dir.vlp");
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.refused, 2);
    EXPECT_EQ(dir.Read("secret.txt"), "not for the league");
    // The link itself was moved and not what it points to, so the target stays where it was, with
    // its text as before.
    EXPECT_TRUE(fs::is_symlink(fs::path(alpha.inbound) / "bad" / "vxl_link.vlp"));
}

// The own sequence here is not a number, so the table cannot be decoded. The import must not start
// a new table over it, which would lose what might still be repaired, and must not take the
// packets out of the inbound, since they have not been merged anywhere.
TEST_F(LeagueImport, ADamagedTableIsLeftAndThePacketsWait) {
    dir.Write(league::kTableFileName, "VEXLEAGUE 1\nown-sequence x\n");
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 5));
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.imported, 0);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_NE(report.lines[0].find("damaged"), std::string::npos);
    EXPECT_EQ(dir.Read(league::kTableFileName), "VEXLEAGUE 1\nown-sequence x\n");
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"vxl_21_1_101_202606.vlp"});
}

TEST_F(LeagueImport, PublishingWritesThePacketAndOurRowsWithAGrowingSequence) {
    const std::vector<league::Standing> rows = {{"Pat Player", 300, 2, 200, "06-15-2026"}};
    // An empty list of notes means that nothing went wrong.
    EXPECT_TRUE(league::PublishStandings(alpha, june, rows).empty());
    const fs::path packet = fs::path(alpha.outbound) / league::PacketFileName(alpha.board, june);
    ASSERT_TRUE(fs::exists(packet));
    // Beta reads what Alpha wrote.
    const league::Settings beta = As(alpha, "21:1/101");
    // dir.Read wants a path relative to the door directory, while the outbound in the settings is
    // a full path.
    std::string bytes = dir.Read(fs::relative(packet, dir.path()).string());
    // Beta as a reader needs Alpha in its member list, or it would refuse the packet as coming
    // from an unknown board.
    auto first = league::ReadPacket(bytes, [&] {
        league::Settings s = beta;
        s.members = {{alpha.board, "Alpha BBS"}};
        return s;
    }());
    ASSERT_EQ(first.refusal, league::Refusal::None) << league::RefusalText(first.refusal);
    EXPECT_EQ(first.packet->rows, rows);
    EXPECT_TRUE(league::PublishStandings(alpha, june, rows).empty());
    bytes = dir.Read(fs::relative(packet, dir.path()).string());
    const auto second = league::ReadPacket(bytes, [&] {
        league::Settings s = beta;
        s.members = {{alpha.board, "Alpha BBS"}};
        return s;
    }());
    // The rows are the same, but the sequence still has to rise, even for two saves within one
    // second: a member refuses a packet whose sequence is not above the last one it took.
    EXPECT_GT(second.packet->sequence, first.packet->sequence);
    const auto table = league::LoadLeagueTable(nullptr);
    // Publishing also puts this board's rows into its own table, so its standings are ranked along
    // with those that arrive.
    EXPECT_EQ(table->Find(alpha.board, june)->rows, rows);
}

// A save holds the door's lock: under it only this board's packet and own record are written,
// never the table of every board; the table takes the record in once the lock is let go, and
// every reader sees the new rows meanwhile.
TEST_F(LeagueImport, UnderTheDoorLockTheTableIsNotWrittenButItsReadersSeeTheSave) {
    ASSERT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 1, 1, 1, "06-15-2026"}}).empty());
    const std::string before = TableBytes();
    ASSERT_NE(before.find("row 1 1 1 06-15-2026 Pat"), std::string::npos) << before;
    {
        const common::DoorDirLock lock(".");  // the save's
        EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 2, 1, 2, "06-15-2026"}}).empty());
        EXPECT_EQ(TableBytes(), before) << "the league table is written under the door's lock";
        EXPECT_EQ(league::LoadLeagueTable(nullptr)->Find(alpha.board, june)->rows[0].total, 2);
    }
    const auto table = league::DecodeTable(TableBytes(), nullptr);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Find(alpha.board, june)->rows[0].total, 2) << "and after the lock it holds the save";
}

// The record a save left stands for this board until the table has taken it in, and an older
// one never undoes the table: a kill between a save and its merge loses nothing, and the next
// import writes what the killed save could not.
TEST_F(LeagueImport, ThisBoardsRecordOutlivesAKillAndNeverUndoesANewerTable) {
    ASSERT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 1, 1, 1, "06-15-2026"}}).empty());
    const std::string firstRecord = dir.Read(league::kOwnRecordFileName);
    const pid_t child = ::fork();
    if (child == 0) {
        // A save killed once its lock is let go, before the table took its record in.
        const common::DoorDirLock lock(".");
        (void)league::PublishStandings(alpha, june, {{"Pat", 2, 1, 2, "06-15-2026"}});  // killed before it could tell
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(league::DecodeTable(TableBytes(), nullptr)->Find(alpha.board, june)->rows[0].total, 1);
    EXPECT_EQ(league::LoadLeagueTable(nullptr)->Find(alpha.board, june)->rows[0].total, 2) << "read over the table";
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 5));
    ASSERT_EQ(league::ImportInbound(alpha, june).imported, 1);
    const std::string merged = TableBytes();
    EXPECT_EQ(league::DecodeTable(merged, nullptr)->Find(alpha.board, june)->rows[0].total, 2) << "the import wrote it";

    // The record of the first save back in place: the table keeps the second.
    dir.Write(league::kOwnRecordFileName, firstRecord);
    EXPECT_EQ(league::LoadLeagueTable(nullptr)->Find(alpha.board, june)->rows[0].total, 2);
    EXPECT_TRUE(league::MergeOwnRecord().empty());
    EXPECT_EQ(TableBytes(), merged);
}

TEST_F(LeagueImport, ARowWithoutADateOrWithDamagedFiguresStillMakesAPacketEveryMemberReads) {
    // What a damaged player slot gives: no last-on date, a total below zero.
    const std::vector<league::Standing> rows = {{"Dee Damaged", -5, 40, 300, "          "},
                                                {"Pat Player", 300, 2, 200, "06-15-2026"}};
    EXPECT_TRUE(league::PublishStandings(alpha, june, rows).empty());
    const fs::path packet = fs::path(alpha.outbound) / league::PacketFileName(alpha.board, june);
    league::Settings beta = As(alpha, "21:1/101");
    beta.members = {{alpha.board, "Alpha BBS"}};
    const auto read = league::ReadPacket(dir.Read(fs::relative(packet, dir.path()).string()), beta);
    // That the packet is accepted says more than the checks below: a best game above the total is
    // refused, so with the total raised to 0 the best of 300 must have come down too.
    ASSERT_EQ(read.refusal, league::Refusal::None) << league::RefusalText(read.refusal) << " " << read.detail;
    ASSERT_EQ(read.packet->rows.size(), 2u);
    // A date that cannot be used becomes the first of the packet's month, which the reader accepts
    // as a day of that month.
    EXPECT_EQ(read.packet->rows[0].lastOn, "06-01-2026");
    EXPECT_EQ(read.packet->rows[0].total, 0);
    // June has thirty days.
    EXPECT_EQ(read.packet->rows[0].days, 30);
    std::string error;
    ASSERT_TRUE(league::LoadLeagueTable(&error)) << "our own table stays readable: " << error;
}

// Net and node are written as four hex digits each: 1 and 101 give 0001 and 0065, 300 and 4095
// give 012c and 0fff. This board is in zone 21, so its own zone uses the plain outbound and zone 2
// gets the suffix .002. A point has its file in a .pnt directory named after its node.
TEST(LeagueBso, FlowFilesAreNamedByNetAndNodeInHex) {
    league::Settings s = Settings("/door");
    s.transport = league::Transport::Bso;
    s.outbound = "/spool/outb";
    EXPECT_EQ(league::FlowFilePath(s, *league::ParseFtnAddress("21:1/101")), "/spool/outb/00010065.flo");
    EXPECT_EQ(league::FlowFilePath(s, *league::ParseFtnAddress("21:300/4095")), "/spool/outb/012c0fff.flo");
    EXPECT_EQ(league::FlowFilePath(s, *league::ParseFtnAddress("2:5020/999")), "/spool/outb.002/139c03e7.flo");
    EXPECT_EQ(league::FlowFilePath(s, *league::ParseFtnAddress("21:1/101.7")), "/spool/outb/00010065.pnt/00000007.flo");
}

TEST_F(LeagueImport, BsoAttachesACopyOnceForEveryMember) {
    alpha.transport = league::Transport::Bso;
    const fs::path beta = league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/101"));
    fs::create_directories(beta.parent_path());
    std::ofstream(beta) << "^/spool/outb/mail.su0\n";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 1, 1, 1, "06-15-2026"}}).empty());
    }
    const std::string name = league::PacketFileName(alpha.board, june);
    const fs::path packet = fs::path(alpha.packets) / name;
    EXPECT_TRUE(fs::exists(packet));
    // The mailer removes what it has sent: each member has a copy of its own to send, the
    // latest one alone.
    fs::path betaCopy = OnlyCopy(alpha, "21_1_101");
    const fs::path gammaCopy = OnlyCopy(alpha, "21_1_102");
    EXPECT_TRUE(betaCopy.filename().string().starts_with(name.substr(0, name.size() - 4) + "_")) << betaCopy;
    EXPECT_EQ(ReadAll(betaCopy), ReadAll(packet));
    EXPECT_EQ(ReadAll(gammaCopy), ReadAll(packet));
    EXPECT_EQ(ReadAll(beta), "^/spool/outb/mail.su0\n^" + betaCopy.string() + "\n");
    EXPECT_EQ(ReadAll(league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/102"))),
              "^" + gammaCopy.string() + "\n");
    // One member's copy sent and removed: the next save writes it again, still attached once.
    fs::remove(betaCopy);
    EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 2, 1, 2, "06-15-2026"}}).empty());
    betaCopy = OnlyCopy(alpha, "21_1_101");
    EXPECT_EQ(ReadAll(betaCopy), ReadAll(packet));
    EXPECT_EQ(ReadAll(beta), "^/spool/outb/mail.su0\n^" + betaCopy.string() + "\n");
    // The busy flags are gone again.
    for (const auto& e : fs::directory_iterator(beta.parent_path())) EXPECT_NE(e.path().extension(), ".bsy");
}

// Two nodes import at the same moment: each packet enters the table once, and neither node
// takes the other's half-done work for a replay.
TEST_F(LeagueImport, TwoNodesImportingAtOnceMergeOnce) {
    // The sequences of a round start above those of the one before, 1000 against 20, so packets
    // left out of one round cannot hide behind the next.
    for (int round = 0; round < 5; ++round) {
        for (int n = 0; n < 20; ++n) {
            // Even numbers are Gamma's and odd ones Beta's, so each board has ten packets with
            // rising sequences. Two digits in the name keep the order of the names the same as
            // that of the sequences.
            const std::string board = n % 2 ? "21:1/101" : "21:1/102";
            char name[32];
            std::snprintf(name, sizeof name, "vxl_%d_%02d.vlp", round, n);
            Drop(name, Packet(board, june, static_cast<std::uint64_t>(1000 * round + n + 1)));
        }
        pid_t children[2];
        for (pid_t& child : children) {
            // Real processes are used rather than threads, since two nodes share nothing but the
            // files in the door directory.
            child = ::fork();
            if (child == 0) {
                // The child leaves through _exit, which skips the destructors and the test
                // framework's own closing work; these belong to the parent, which still needs the
                // directory. Status 3 tells it that a packet was refused.
                const auto report = league::ImportInbound(alpha, june);
                ::_exit(report.refused > 0 ? 3 : 0);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a node refused a packet";
        }
        const auto table = league::LoadLeagueTable(nullptr);
        ASSERT_TRUE(table);
        // Beta's last packet of a round has n = 19 and so the sequence 1000 * round + 20. Finding
        // that one in the table means the newest has won, whichever process took it.
        EXPECT_EQ(table->Find(*league::ParseFtnAddress("21:1/101"), june)->sequence, 1000u * round + 20);
        EXPECT_EQ(Entries(alpha.inbound).size(), 0u) << "round " << round;
    }
}

// A kill -9 at any moment of an import leaves the old league table or the new one, whole.
TEST_F(LeagueImport, AKillDuringTheImportLeavesTheOldOrTheNewTable) {
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 5));
    ASSERT_EQ(league::ImportInbound(alpha, june).imported, 1);
    const std::string old = TableBytes();
    std::set<std::string> seen;
    for (int attempt = 0; attempt < 40; ++attempt) {
        for (int n = 0; n < 30; ++n) {
            Drop("vxl_k" + std::to_string(n) + ".vlp",
                 Packet(n % 2 ? "21:1/101" : "21:1/102", june, static_cast<std::uint64_t>(100 + attempt * 100 + n)));
        }
        const pid_t child = ::fork();
        if (child == 0) {
            (void)league::ImportInbound(alpha, june);  // killed on the way: the table tells the rest
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250 * attempt));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = TableBytes();
        std::string error;
        ASSERT_TRUE(league::DecodeTable(now, &error)) << "attempt " << attempt << ": " << error;
        seen.insert(now == old ? "old" : "new");
        // What a killed import left is taken up by the next one.
        (void)league::ImportInbound(alpha, june);  // the next attempt's table is what is checked
        fs::remove_all(fs::path(alpha.inbound) / "bad");
    }
    EXPECT_TRUE(seen.count("new"));
}

TEST(LeagueTable, EncodesAndDecodesAndRanksBoards) {
    const league::Settings s = Settings("/door");
    league::LeagueTable table;
    table.ownSequence = 77;
    table.Put({s.board, {2026, 6}, 77, {{"Pat", 500, 2, 300, "06-15-2026"}}});
    table.Put({*league::ParseFtnAddress("21:1/101"), {2026, 6}, 3, SamplePacket().rows});
    table.Put({*league::ParseFtnAddress("21:1/101"), {2026, 4}, 1, {}});
    // April is before June and is dropped, which leaves two of the three standings put in.
    table.KeepFrom({2026, 6});
    EXPECT_EQ(table.standings.size(), 2u);
    std::string error;
    const auto back = league::DecodeTable(league::EncodeTable(table), &error);
    ASSERT_TRUE(back) << error;
    // Encoding the decoded table must give the same bytes, which covers every field that is
    // written without naming them one by one.
    EXPECT_EQ(league::EncodeTable(*back), league::EncodeTable(table));
    const auto boards = league::RankBoards(*back, {2026, 6}, s);
    // Gamma has sent nothing and is still listed, last and with no players, because the list is
    // made from the members and this board and not from the standings alone.
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[0].board.Text(), "21:1/101");
    // Beta's two rows give 1234 + 800 = 2034, and 2034 / 2 players = 1017. Alpha's single 500
    // comes after it.
    EXPECT_EQ(boards[0].total, 2034);
    EXPECT_EQ(boards[0].average, 1017);
    EXPECT_EQ(boards[2].players, 0);
    // A table cut short must not pass for a small one. The first two texts lack the own sequence,
    // and in the last the standings line ends in the figure 2 while one row follows.
    for (const char* damaged :
         {"", "VEXLEAGUE 1\n",
          "VEXLEAGUE 1\nown-sequence 1\nstandings 21:1/101 2026-06 1 2\nrow 1 1 1 06-01-2026 A\n"}) {
        EXPECT_FALSE(league::DecodeTable(damaged, nullptr)) << damaged;
    }
}

}  // namespace

namespace {

// The umask of the test process, set for one scope.
class Umask {
public:
    // umask returns the mask it replaces, so setting the new one and keeping the old one is a
    // single call.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    // The mask belongs to the whole process, so without this the tests run afterwards would create
    // their files under it.
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

}  // namespace

// A busy member never makes the door wait: the hand-off is queued, the other members get the
// packet at once, and the next save or import attaches it once the flag is gone. What the
// mailer must read or remove is 0660 whatever the umask.
TEST_F(LeagueImport, ABusyMemberIsQueuedAndServedByTheNextImport) {
    alpha.transport = league::Transport::Bso;
    const Umask strict(077);
    const fs::path beta = league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/101"));
    const fs::path gamma = league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/102"));
    fs::create_directories(beta.parent_path());
    fs::path flag = beta;
    flag.replace_extension(".bsy");
    std::ofstream(flag) << "123\n";
    const auto started = std::chrono::steady_clock::now();
    const auto notes = league::PublishStandings(alpha, june, {{"Pat", 10, 1, 10, "06-15-2026"}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "it waited on the flag";
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("busy flag " + flag.string()), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("tried again"), std::string::npos) << notes[0];
    EXPECT_FALSE(fs::exists(beta));
    const std::string packet = (fs::path(alpha.packets) / league::PacketFileName(alpha.board, june)).string();
    const std::string gammaCopy = OnlyCopy(alpha, "21_1_102").string();
    EXPECT_EQ(ReadAll(gamma), "^" + gammaCopy + "\n");
    EXPECT_EQ(fs::status(gamma).permissions(), fs::perms(0660));
    EXPECT_EQ(fs::status(gammaCopy).permissions(), fs::perms(0660));
    EXPECT_EQ(fs::status(packet).permissions(), fs::perms(0660));
    EXPECT_EQ(ReadAll(league::kQueueFileName),
              "VEXLEAGUE-QUEUE 1\nattach 21:1/101 " + league::PacketFileName(alpha.board, june) + "\n");
    EXPECT_EQ(league::QueuedHandoffs().size(), 1u);

    // Still busy: the import leaves it queued.
    fs::create_directories(alpha.inbound);
    auto report = league::ImportInbound(alpha, june);
    EXPECT_FALSE(fs::exists(beta));
    EXPECT_TRUE(fs::exists(league::kQueueFileName));
    fs::remove(flag);
    report = league::ImportInbound(alpha, june);
    EXPECT_EQ(ReadAll(beta), "^" + OnlyCopy(alpha, "21_1_101").string() + "\n");
    EXPECT_EQ(fs::status(beta).permissions(), fs::perms(0660));
    EXPECT_FALSE(fs::exists(league::kQueueFileName));
    ASSERT_FALSE(report.lines.empty());
    EXPECT_NE(report.lines.back().find("handed to the mailer for 21:1/101"), std::string::npos) << report.lines.back();
}

// A busy flag the door cannot create for want of rights is named as what it is.
TEST_F(LeagueImport, AnOutboundTheDoorMayNotWriteIsNamedNotTakenForABusyMember) {
    alpha.transport = league::Transport::Bso;
    // A plain file where the outbound should be: creating the flag fails the way no permission does.
    fs::create_directories(fs::path(alpha.outbound).parent_path());
    std::ofstream(alpha.outbound) << "not a directory";
    const auto notes = league::PublishStandings(alpha, june, {{"Pat", 10, 1, 10, "06-15-2026"}});
    // One note for each of the two members, as both flow files would lie in the same outbound.
    ASSERT_EQ(notes.size(), 2u);
    for (const std::string& note : notes) {
        // A sysop told of a busy flag would wait for it to go. This fault lasts until somebody
        // mends it, so the note must name it differently.
        EXPECT_EQ(note.find("busy"), std::string::npos) << note;
        EXPECT_NE(note.find("cannot make"), std::string::npos) << note;
    }
    // Both hand-offs are still queued, so they can go out once the outbound has been put right.
    EXPECT_EQ(league::QueuedHandoffs().size(), 2u);
}

TEST_F(LeagueImport, AMissingInboundOrOneThatIsNoDirectoryIsTrouble) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [] {}, "does not exist"},
        {"a file", [&] { std::ofstream(alpha.inbound) << "x"; }, "is not a directory"},
    };
    for (const Case& c : cases) {
        fs::remove_all(alpha.inbound);
        c.make();
        const auto report = league::ImportInbound(alpha, june);
        EXPECT_TRUE(report.trouble) << c.what;
        ASSERT_EQ(report.lines.size(), 1u) << c.what;
        EXPECT_NE(report.lines[0].find(c.reason), std::string::npos) << c.what << ": " << report.lines[0];
        std::string trouble;
        EXPECT_FALSE(league::CanWorkInbound(alpha.inbound, &trouble)) << c.what;
        EXPECT_EQ(trouble, report.lines[0]);
    }
    fs::remove_all(alpha.inbound);
    fs::create_directories(alpha.inbound);
    std::string trouble;
    EXPECT_TRUE(league::CanWorkInbound(alpha.inbound, &trouble)) << trouble;
    EXPECT_FALSE(league::ImportInbound(alpha, june).trouble);
}

// A board east of here is in the next month already: its packet waits in the inbound, unrefused,
// and is merged by the first import of that month here.
TEST_F(LeagueImport, NextMonthsPacketIsKeptUntilThatMonthBeginsHere) {
    const league::Month july{2026, 7};
    Drop("vxl_21_1_101_202607.vlp", Packet("21:1/101", july, 900));
    auto report = league::ImportInbound(alpha, june);
    // Kept is counted apart from refused: the packet is valid but too early, and moving it to bad/
    // would lose Beta's first standings of July.
    EXPECT_EQ(report.kept, 1);
    EXPECT_EQ(report.refused, 0);
    EXPECT_EQ(report.imported, 0);
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"vxl_21_1_101_202607.vlp"});
    // The same file, untouched, is accepted now that the month passed in has moved on to July.
    report = league::ImportInbound(alpha, july);
    EXPECT_EQ(report.imported, 1);
    EXPECT_TRUE(Entries(alpha.inbound).empty());
    EXPECT_TRUE(league::LoadLeagueTable(nullptr)->Find(*league::ParseFtnAddress("21:1/101"), july));
}

// The closing month takes packets for the grace period after this board's maintenance, then its
// standings are final.
TEST_F(LeagueImport, TheClosingMonthTakesPacketsUntilItsGracePeriodEnds) {
    const league::Month july{2026, 7};
    alpha.graceHours = 2;
    // The maintenance: the closing packet, then the new month's first.
    EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 10, 1, 10, "06-30-2026"}}).empty());
    EXPECT_TRUE(league::PublishStandings(alpha, july, {}).empty());
    auto table = league::LoadLeagueTable(nullptr);
    const std::uint64_t closed = table->ClosedAt(june);
    ASSERT_NE(closed, 0u);
    // Final at June's end where it ends last (12:00 UTC on July 1) and the grace after it.
    EXPECT_EQ(league::FinalAt(*table, alpha, june), league::MonthStartSeconds(july) + 12 * 3600 + 2 * 3600);
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 50));
    EXPECT_EQ(league::ImportInbound(alpha, july).imported, 1);

    // The same closing, three hours ago.
    table->closed = {{june, closed - 3 * 3600}};
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(league::kTableFileName, league::EncodeTable(*table), &error)) << error;
    Drop("vxl_21_1_102_202606.vlp", Packet("21:1/102", june, 60));
    const auto report = league::ImportInbound(alpha, july);
    EXPECT_EQ(report.refused, 1);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_NE(report.lines[0].find("after its standings became final"), std::string::npos) << report.lines[0];
}

// A garbled file a transfer may still be writing is left alone for a minute.
TEST_F(LeagueImport, AYoungGarbledPacketIsLeftForTheNextImport) {
    // Half of a good packet, as it would look in the middle of a transfer. DropFresh leaves the
    // file's time at this moment, so the import has to let it wait.
    const std::string good = Packet("21:1/101", june, 70);
    DropFresh("vxl_21_1_101_202606.vlp", good.substr(0, good.size() / 2));
    auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.waiting, 1);
    EXPECT_EQ(report.refused, 0);
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"vxl_21_1_101_202606.vlp"});
    // Whole by the next import.
    DropFresh("vxl_21_1_101_202606.vlp", good);
    // This file is just as young but whole, and it is taken at once: age counts only for a packet
    // that does not read properly.
    EXPECT_EQ(league::ImportInbound(alpha, june).imported, 1);
    // A garbled one that has lain there a while goes to bad/.
    Drop("vxl_21_1_101_202606.vlp", good.substr(0, good.size() / 2));
    report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.refused, 1);
}

// Something that is no file and cannot be moved aside is noted once and passed over after.
TEST_F(LeagueImport, AnEntryThatCannotBeMovedAsideIsNotedOnce) {
    fs::create_directories(fs::path(alpha.inbound) / "vxl_dir.vlp");
    // A plain file with the name of the directory keeps bad/ from being created, so the refused
    // entry cannot be moved out of the way.
    std::ofstream(fs::path(alpha.inbound) / "bad") << "a file where bad/ would go";
    auto report = league::ImportInbound(alpha, june);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_NE(report.lines[0].find("passed over from now on"), std::string::npos) << report.lines[0];
    report = league::ImportInbound(alpha, june);
    // The text after the check is evaluated only if the check fails, and then the list is not
    // empty, so lines[0] is there to be read.
    EXPECT_TRUE(report.lines.empty()) << report.lines[0];
    EXPECT_EQ(report.refused, 0);
    // Once it is gone, the next import that looks at the inbound forgets it.
    fs::remove(fs::path(alpha.inbound) / "vxl_dir.vlp");
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 80));
    EXPECT_EQ(league::ImportInbound(alpha, june).imported, 1);
    // Entries passed over are remembered in the table, which is how the second import knew to keep
    // quiet. The list must shrink again once an entry is gone, or it would grow for good.
    EXPECT_TRUE(league::LoadLeagueTable(nullptr)->aside.empty());
}

namespace {

league::PrivateKey KeyOf(std::uint8_t seed) {
    league::PrivateKey key{};
    // Byte i is the seed plus 7 * i, wrapped to eight bits, so seed 1 begins 1, 8, 15. The same
    // seed gives the same key on every call, and a test can name a board's key by its number
    // without storing it.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i * 7);
    return key;
}

// Alpha's settings in a league where Beta and Gamma have keys of their own.
league::Settings WithBoardKeys(league::Settings s) {
    // Relies on the order in GoodIni with Alpha left out, so a change to the member lines there
    // must be followed here.
    s.members[0].publicKey = league::PublicKeyOf(KeyOf(1));  // Beta
    s.members[1].publicKey = league::PublicKeyOf(KeyOf(2));  // Gamma
    return s;
}

}  // namespace

// The times a league table keeps ("closed <month> <seconds>") as the bulletins show them, on
// both sides of January 2038: a 32-bit time_t (armhf without 64-bit time) shows 1901 or 1970.
TEST(LeagueTimes, SecondsAfter2038ShowTheirOwnDate) {
    struct Case {
        std::uint64_t seconds;
        const char* shown;
    };
    const Case cases[] = {
        {0, "01-01-1970 00:00"},          {2147483647, "01-19-2038 03:14"},  // the last second a 32-bit time_t holds
        {2147483648, "01-19-2038 03:14"}, {2208988800, "01-01-2040 00:00"},
        {4102444799, "12-31-2099 23:59"}, {4294967296, "02-07-2106 06:28"},  // beyond 32 unsigned bits too
    };
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    for (const Case& c : cases) EXPECT_EQ(league::TimeText(c.seconds), c.shown) << c.seconds;
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(LeagueCrypto, Ed25519MatchesTheRfc8032Vector) {
    const auto secret = *league::FromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    league::PrivateKey key{};
    std::copy(secret.begin(), secret.end(), key.begin());
    EXPECT_EQ(league::ToHex(league::PublicKeyOf(key)),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const auto signature = league::Sign(key, "");
    EXPECT_EQ(league::ToHex(signature),
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0"
              "595bbe24655141438e7a100b");
    EXPECT_TRUE(league::Verify(league::PublicKeyOf(key), "", signature));
    EXPECT_FALSE(league::Verify(league::PublicKeyOf(key), "x", signature));
}

// Once a board has a key of its own, only packets signed with it speak for it: the league key,
// which every member holds, no longer does, and neither does another board's key.
TEST(LeaguePacket, ABoardsOwnKeyDecidesWhoMaySpeakForIt) {
    // Two views of the same league: alpha knows the public keys of Beta and Gamma, while plain
    // knows none and goes by the league key.
    const league::Settings alpha = WithBoardKeys(Settings("/door"));
    league::Settings plain = Settings("/door");
    const league::Packet beta = SamplePacket("21:1/101");
    std::string good = league::EncodeSignedPacket(beta, KeyOf(1));
    EXPECT_TRUE(good.starts_with("VEXLO-LEAGUE 2\n"));
    std::string tampered = good;
    // The new text is as long as the old one and the row still parses, so the signature is the
    // first thing that fails.
    tampered.replace(tampered.find("row 1234"), 8, "row 1235");
    league::Packet maxed = beta;
    // The highest sequence there is. If such a forgery were accepted, each true packet from Beta
    // after it would count as older and be refused.
    maxed.sequence = UINT64_MAX;
    struct Case {
        const char* what;
        std::string bytes;
        const league::Settings* settings;
        league::Refusal refusal;
    };
    // Which key is asked for depends on what the reader knows of the sender. The cut signature
    // loses the newline and two hex digits and gets its newline back, so it is too short but
    // properly ended. Packets in this board's own name or from no member are refused for the id,
    // whichever key signed them.
    const Case cases[] = {
        {"signed by Beta", good, &alpha, league::Refusal::None},
        {"forged with the league key", league::EncodePacket(maxed, alpha.key), &alpha, league::Refusal::Unsigned},
        {"signed by Gamma's key", league::EncodeSignedPacket(beta, KeyOf(2)), &alpha, league::Refusal::BadSignature},
        {"signed by a key nobody knows", league::EncodeSignedPacket(beta, KeyOf(9)), &alpha,
         league::Refusal::BadSignature},
        {"tampered", tampered, &alpha, league::Refusal::BadSignature},
        {"signature cut", good.substr(0, good.size() - 3) + "\n", &alpha, league::Refusal::Malformed},
        {"signed, but Beta's key unknown here", good, &plain, league::Refusal::NoBoardKey},
        {"the league key from a board without a key", league::EncodePacket(beta, alpha.key), &plain,
         league::Refusal::None},
        {"signed as this board", league::EncodeSignedPacket(SamplePacket("21:1/100"), KeyOf(1)), &alpha,
         league::Refusal::OwnBoard},
        {"signed as no member", league::EncodeSignedPacket(SamplePacket("21:1/555"), KeyOf(1)), &alpha,
         league::Refusal::UnknownBoard},
    };
    for (const Case& c : cases) {
        const auto check = league::ReadPacket(c.bytes, *c.settings);
        EXPECT_EQ(check.refusal, c.refusal)
            << c.what << ": " << league::RefusalText(check.refusal) << " " << check.detail;
        // The packet is handed over exactly when nothing was refused, so its presence can be used
        // as the test for success.
        EXPECT_EQ(check.packet.has_value(), c.refusal == league::Refusal::None) << c.what;
    }
}

// Rows the game cannot produce: one game scores at most 800, a best game is part of the total,
// the total comes from the days played, the days from the month, the last call from the month.
TEST(LeaguePacket, RowsAreCheckedAgainstWhatTheGameCanProduce) {
    const league::Settings alpha = Settings("/door");  // three games a day
    struct Case {
        league::Standing row;
        bool plausible;
    };
    // The limit is 3 games * 800 points, or 2400 a day and 72000 for the thirty days of June: the
    // first row sits right on it and 2401 in one day is one over. Thirty days played with a last
    // call on the 2nd is accepted, so days are measured against the month and not against the last
    // call.
    const Case cases[] = {
        {{"Top Player", 3 * 30 * 800, 30, 800, "06-30-2026"}, true},
        {{"Nine Millions", 9'999'999, 30, 800, "06-30-2026"}, false},
        {{"Best Above 800", 900, 1, 801, "06-15-2026"}, false},
        {{"Best Above Total", 100, 1, 200, "06-15-2026"}, false},
        {{"Too Much A Day", 2401, 1, 800, "06-15-2026"}, false},
        {{"Points No Days", 10, 0, 10, "06-15-2026"}, false},
        {{"Thirty One Days", 100, 31, 50, "06-15-2026"}, false},
        {{"Played Ahead", 100, 30, 50, "06-02-2026"}, true},
        {{"Last On 1999", 100, 1, 50, "06-15-1999"}, false},
        {{"Last On July", 100, 1, 50, "07-01-2026"}, false},
        {{"No Points", 0, 0, 0, "06-01-2026"}, true},
    };
    for (const Case& c : cases) {
        league::Packet p = SamplePacket();
        p.rows = {c.row};
        // The packet is encoded with the right key after the row is put in, so the row's figures
        // are the only thing left to refuse.
        const auto check = league::ReadPacket(league::EncodePacket(p, alpha.key), alpha);
        EXPECT_EQ(check.refusal, c.plausible ? league::Refusal::None : league::Refusal::Implausible)
            << c.row.name << ": " << check.detail;
    }
}

TEST_F(LeagueImport, ASequenceBeyondTomorrowIsRefusedAndFreezesNothing) {
    // Taken from the real clock, unlike the month, because the import measures a sequence against
    // the present time in seconds.
    const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
    // Three days of 86400 seconds is well past tomorrow, so the result does not depend on the hour
    // at which the test runs.
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, now + 3 * 86400));
    auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.refused, 1);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_NE(report.lines[0].find("later than tomorrow"), std::string::npos) << report.lines[0];
    // Lower than the refused sequence and still accepted, which shows that the refused one was not
    // remembered as Beta's latest.
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, now));
    EXPECT_EQ(league::ImportInbound(alpha, june).imported, 1);
}

// A sequence or a making time may be a day ahead of this board's clock (a board east of here),
// not more; a packet past that is refused and supersedes nothing, so the packet of that board
// beside it is merged all the same. An hour either side of the day, as the clock moves on while
// the test runs.
TEST_F(LeagueImport, ADayAheadIsTheMostAPacketMayBe) {
    constexpr std::uint64_t kHour = 3600;
    struct Case {
        const char* what;
        std::uint64_t sequenceAhead;  // 0: an old sequence, 20
        std::uint64_t madeAhead;      // 0: made now
        bool merged;
    };
    const Case cases[] = {
        {"sequence an hour inside the day", 23 * kHour, 0, true},
        {"sequence an hour past the day", 25 * kHour, 0, false},
        {"made an hour inside the day", 0, 23 * kHour, true},
        {"made an hour past the day", 0, 25 * kHour, false},
    };
    const auto board = *league::ParseFtnAddress("21:1/101");
    for (const Case& c : cases) {
        fakes::TempDoorDir door;
        league::Settings here = Settings(door.path().string());
        const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
        league::Packet ahead = SamplePacket("21:1/101", june, c.sequenceAhead ? now + c.sequenceAhead : 20);
        ahead.made = now + c.madeAhead;
        league::Packet older = SamplePacket("21:1/101", june, 10);
        older.made = now - kHour;
        fs::create_directories(here.inbound);
        const auto drop = [&](const std::string& name, const league::Packet& p) {
            std::ofstream(fs::path(here.inbound) / name, std::ios::binary) << league::EncodePacket(p, here.key);
            fs::last_write_time(fs::path(here.inbound) / name,
                                fs::file_time_type::clock::now() - std::chrono::minutes(2));
        };
        drop("vxl_21_1_101_202606.vlp", ahead);
        drop("vxl_21_1_101_202606_older.vlp", older);
        const auto report = league::ImportInbound(here, june);
        EXPECT_EQ(report.refused, c.merged ? 0 : 1) << c.what;
        std::string error;
        const auto table = league::LoadLeagueTable(&error);
        ASSERT_TRUE(table) << c.what << ": " << error;
        const league::BoardMonth* entry = table->Find(board, june);
        ASSERT_TRUE(entry) << c.what << ": the older packet is merged when the one ahead is refused";
        EXPECT_EQ(entry->sequence, c.merged ? ahead.sequence : 10u) << c.what;
    }
}

// The table is written under the door's lock alone: held by another node past the wait, the
// import merges and moves nothing, and the sysop's command hears that it could not do its work.
TEST_F(LeagueImport, ALockHeldElsewhereLeavesTheTableAndTheInboundAlone) {
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 5));
    const int other = ::open(common::kLockFileName, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // The wait for the lock is measured by a clock that moves only at its pauses.
    class PausingClock : public common::DiskInterface {
    public:
        std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::time_point{} + now_; }
        void Pause(std::chrono::milliseconds length) override { now_ += length; }

    private:
        std::chrono::milliseconds now_{0};
    } clock;
    league::ImportReport report;
    {
        common::ScopedDisk scoped(clock);
        common::SetLockWaitPolicy({std::chrono::milliseconds(500), nullptr, nullptr});
        report = league::ImportInbound(alpha, june);
        common::SetLockWaitPolicy({});
    }
    ::close(other);
    EXPECT_TRUE(report.trouble);
    EXPECT_EQ(report.imported, 0);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_NE(report.lines[0].find("the inbound's packets wait"), std::string::npos) << report.lines[0];
    EXPECT_FALSE(dir.Exists(league::kTableFileName));
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"vxl_21_1_101_202606.vlp"});
}

// vexlo league-keygen's key file, and what the settings make of it.
TEST_F(LeagueImport, TheKeyFileSignsOnceThisBoardsMemberLineCarriesItsKey) {
    std::string error;
    std::string publicKey;
    ASSERT_TRUE(league::MakeKeyFile(alpha.keyFile.empty() ? "VEXLEAGUE.KEY" : alpha.keyFile, &publicKey, &error))
        << error;
    EXPECT_EQ(fs::status(alpha.keyFile).permissions(), fs::perms(0600));
    std::string second;
    EXPECT_FALSE(league::MakeKeyFile(alpha.keyFile, &second, &error)) << "a second key must not replace the first";
    EXPECT_NE(error.find("exists already"), std::string::npos);

    league::Settings s = alpha;
    auto problems = league::LoadSigningKey(s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("add ed25519:" + publicKey), std::string::npos) << problems[0];
    EXPECT_FALSE(s.signingKey);

    s.ownPublicKey.emplace();
    const auto bytes = *league::FromHex(publicKey);
    std::copy(bytes.begin(), bytes.end(), s.ownPublicKey->begin());
    EXPECT_TRUE(league::LoadSigningKey(s).empty());
    ASSERT_TRUE(s.signingKey);
    // Beta, knowing Alpha's key, reads Alpha's packets.
    league::Settings beta = As(alpha, "21:1/101");
    beta.members = {{alpha.board, "Alpha BBS", s.ownPublicKey}};
    league::Packet p = SamplePacket("21:1/100");
    const auto check = league::ReadPacket(league::EncodePacket(p, s), beta);
    EXPECT_EQ(check.refusal, league::Refusal::None) << league::RefusalText(check.refusal);

    s.ownPublicKey->at(0) ^= 1;
    s.signingKey.reset();
    problems = league::LoadSigningKey(s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("does not match"), std::string::npos);
    fs::permissions(alpha.keyFile, fs::perms(0644));
    problems = league::LoadSigningKey(s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("chmod 600"), std::string::npos);
}

// A hub relays every member's packet, byte for byte, to every other member; a leaf sends its
// own packets to the hub only, and relays nothing.
TEST_F(LeagueImport, TheHubRelaysEveryPacketUnchangedAndALeafSendsOnlyToTheHub) {
    alpha.transport = league::Transport::Bso;
    alpha.hub = alpha.board;
    ASSERT_TRUE(alpha.IsHub());
    const std::string fromBeta = Packet("21:1/101", june, 77);
    Drop("vxl_21_1_101_202606.vlp", fromBeta);
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.imported, 1);
    const std::string name = league::PacketFileName(*league::ParseFtnAddress("21:1/101"), june);
    const fs::path toGamma = OnlyCopy(alpha, "21_1_102");
    EXPECT_EQ(toGamma.filename(), name.substr(0, name.size() - 4) + "_77.vlp");
    EXPECT_EQ(ReadAll(toGamma), fromBeta) << "relayed unchanged";
    EXPECT_EQ(ReadAll(league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/102"))),
              "^" + toGamma.string() + "\n");
    EXPECT_FALSE(fs::exists(league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/101")))) << "not back to Beta";

    // Gamma, a leaf: its packets go to the hub alone, and it passes on nothing it imports.
    league::Settings gamma = As(alpha, "21:1/102");
    gamma.members = {{alpha.board, "Alpha BBS"}, {*league::ParseFtnAddress("21:1/101"), "Beta BBS"}};
    gamma.hub = alpha.board;
    EXPECT_FALSE(gamma.IsHub());
    ASSERT_EQ(gamma.SendTargets().size(), 1u);
    EXPECT_EQ(gamma.SendTargets()[0], alpha.board);
    fs::remove_all(alpha.packets);
    fs::remove_all(alpha.outbound);
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 78));
    EXPECT_EQ(league::ImportInbound(gamma, june).imported, 1);
    EXPECT_FALSE(fs::exists(alpha.outbound)) << "a leaf relays nothing";
}

TEST(LeagueSettings, AHubMustBeAMemberOrThisBoard) {
    Ini ini = GoodIni();
    // Three cases in turn: another member as hub, this board itself, and an address outside the
    // league. The last must fail at parsing, or a leaf would send its packets to a board that has
    // no part in the league.
    ini["hub"] = {"21:1/101"};
    EXPECT_TRUE(Parse(ini).settings->hub);
    ini["hub"] = {"21:1/100"};
    EXPECT_TRUE(Parse(ini).settings->IsHub());
    ini["hub"] = {"21:1/999"};
    const auto result = Parse(ini);
    EXPECT_FALSE(result.settings);
    ASSERT_FALSE(result.problems.empty());
    EXPECT_NE(result.problems[0].find("not a member"), std::string::npos);
}

namespace {

// A table of `count` boards' standings, half of them last month and half this month, one player
// each, in the table's order (month, then board).
league::LeagueTable TableOf(size_t count) {
    league::LeagueTable table;
    table.ownSequence = 9;
    const size_t lastMonth = count / 2;
    for (size_t n = 0; n < count; ++n) {
        const size_t k = n < lastMonth ? n : n - lastMonth;
        const league::FtnAddress board{21, 2 + static_cast<int>(k / 20000), static_cast<int>(k % 20000), 0};
        const league::Month month = n < lastMonth ? league::Month{2026, 5} : league::Month{2026, 6};
        table.standings.push_back({board, month, 7, {{"Player " + std::to_string(n), 100, 1, 100, "06-01-2026"}}});
    }
    return table;
}

// The reader and the writer keep one limit: a table is written only when it reads back, and
// one over the limit is refused with a note, the table on disk kept as it was.
TEST(LeagueTableLimit, WhatIsWrittenReadsBackAndWhatWouldNotIsNeverStored) {
    struct Case {
        size_t standings;
        bool written;
    };
    const Case cases[] = {
        {1'001, true},
        {10'001, true},
        {20'000, true},  // 10,000 boards, this month and last
        {league::kMaxTableStandings, true},
        {league::kMaxTableStandings + 1, false},
    };
    for (const Case& c : cases) {
        fakes::TempDoorDir dir;
        const league::LeagueTable before = TableOf(3);
        std::string error;
        ASSERT_TRUE(league::SaveLeagueTable(before, &error)) << error;
        const std::string old = dir.Read(league::kTableFileName);

        const league::LeagueTable table = TableOf(c.standings);
        EXPECT_EQ(league::SaveLeagueTable(table, &error), c.written) << c.standings << ": " << error;
        const auto back = league::LoadLeagueTable(&error);
        ASSERT_TRUE(back) << c.standings << ": " << error;
        if (c.written) {
            EXPECT_EQ(back->standings.size(), c.standings);
            EXPECT_EQ(league::EncodeTable(*back), league::EncodeTable(table));
        } else {
            EXPECT_NE(error.find("more than the " + std::to_string(league::kMaxTableStandings)), std::string::npos)
                << error;
            EXPECT_EQ(dir.Read(league::kTableFileName), old) << "the table on disk stays as it was";
        }
    }
    // A standings block of more rows than a packet carries would not read back either.
    league::LeagueTable wide = TableOf(1);
    wide.standings[0].rows.resize(league::kMaxRows + 1, wide.standings[0].rows[0]);
    std::string over;
    EXPECT_FALSE(league::TableFits(wide, &over));
    EXPECT_NE(over, "");
    EXPECT_FALSE(league::DecodeTable(league::EncodeTable(wide), nullptr));
}

// A table at its limit takes a newer packet of a board it holds, and leaves a new board's packet
// waiting in the inbound with a note: never lost, never a table that does not read back.
TEST_F(LeagueImport, AFullTableLeavesANewBoardsPacketWaiting) {
    league::LeagueTable full = TableOf(league::kMaxTableStandings - 1);
    full.Put({*league::ParseFtnAddress("21:1/101"), june, 5, SamplePacket().rows});
    std::string error;
    ASSERT_TRUE(league::SaveLeagueTable(full, &error)) << error;
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 6));
    Drop("vxl_21_1_102_202606.vlp", Packet("21:1/102", june, 6));
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.imported, 1);
    EXPECT_TRUE(report.trouble);
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"vxl_21_1_102_202606.vlp"});
    const bool noted = std::any_of(report.lines.begin(), report.lines.end(), [](const std::string& line) {
        return line.find("vxl_21_1_102_202606.vlp") != std::string::npos && line.find("waits") != std::string::npos;
    });
    EXPECT_TRUE(noted);
    const auto table = league::LoadLeagueTable(&error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->standings.size(), league::kMaxTableStandings);
    EXPECT_EQ(table->Find(*league::ParseFtnAddress("21:1/101"), june)->sequence, 6u);
}

// The members may stand in a file of their own beside VEXLO.INI. It is read only when asked
// for, as a plain file: a link or a FIFO under its name is refused with the reason, and a list
// that leaves the league without members, or without its hub, leaves the board with none.
TEST(LeagueMemberList, IsReadFromAFileOfItsOwnWhenAskedFor) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> lay;  // lays out MEMBERS.LST
        std::vector<std::string> members;          // what the board then has, in order
        const char* problemHas;                    // "" for none
    };
    auto write = [](const std::string& text) {
        return [text](const fs::path& path) { std::ofstream(path, std::ios::binary) << text; };
    };
    const std::string key(64, 'b');
    const Case cases[] = {
        {"plain lines, comments, a copied key and CRLF",
         write("; the league\r\n# boards\r\n\r\n21:1/101 Beta BBS\r\nmember = 21:1/103 ed25519:" + key +
               " Delta\r\n  21:1/104\r\n21:1/100 Alpha BBS\r\n"),
         {"21:1/102", "21:1/101", "21:1/103", "21:1/104"},
         ""},
        {"a board also on a member line of VEXLO.INI",
         write("21:1/102 Gamma again\n21:1/105 Epsilon\n"),
         {"21:1/102", "21:1/105"},
         "member list line 1: member 21:1/102 is named twice"},
        {"a line that is no member",
         write("21:1/101 Beta\nnot an address\n"),
         {"21:1/102", "21:1/101"},
         "member list line 2: member \"not an address\""},
        {"missing", [](const fs::path&) {}, {}, "cannot be read"},
        {"a symbolic link",
         [](const fs::path& path) {
             std::ofstream(path.string() + ".real") << "21:1/101 Beta\n";
             fs::create_symlink(path.string() + ".real", path);
         },
         {},
         "symbolic link"},
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, {}, "not a plain file"},
        {"without the hub", write("21:1/101 Beta\n"), {}, "hub 21:1/109 is not a member"},
    };
    for (const Case& c : cases) {
        fakes::TempDoorDir dir;
        Ini ini = GoodIni();
        ini["member"] = {"21:1/102 Gamma BBS"};
        ini["member_list"] = {"MEMBERS.LST"};
        if (std::string(c.name) == "without the hub") ini["hub"] = {"21:1/109"};
        c.lay(dir.path() / "MEMBERS.LST");
        auto parsed = Parse(ini, dir.path().string());
        ASSERT_TRUE(parsed.settings) << c.name << ": " << (parsed.problems.empty() ? "" : parsed.problems[0]);
        league::Settings s = *parsed.settings;
        EXPECT_TRUE(s.memberListPending) << c.name;
        EXPECT_EQ(s.memberList, (dir.path() / "MEMBERS.LST").string());
        const auto problems = league::LoadMemberList(s);
        std::vector<std::string> ids;
        for (const league::Member& m : s.members) ids.push_back(m.id.Text());
        EXPECT_EQ(ids, c.members) << c.name;
        for (const std::string& id : c.members) EXPECT_TRUE(s.FindMember(*league::ParseFtnAddress(id))) << c.name;
        if (*c.problemHas == '\0') {
            EXPECT_TRUE(problems.empty()) << c.name << ": " << problems[0];
            EXPECT_FALSE(s.memberListBroken);
        } else {
            const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
                return p.find(c.problemHas) != std::string::npos;
            });
            EXPECT_TRUE(found) << c.name << ": " << (problems.empty() ? "no problem" : problems[0]);
        }
        EXPECT_EQ(s.memberListBroken, c.members.empty()) << c.name;
        EXPECT_FALSE(s.memberListPending);
        EXPECT_TRUE(league::LoadMemberList(s).empty()) << c.name << ": read once";
    }
}

// An import with an unusable member list leaves every packet where it is: with no member known,
// each would otherwise go to bad/ as a stranger's.
TEST_F(LeagueImport, AnUnusableMemberListLeavesThePacketsWaiting) {
    Ini ini = GoodIni();
    ini.erase("member");
    ini["member_list"] = {"MEMBERS.LST"};
    league::Settings s = *Parse(ini, dir.path().string()).settings;
    EXPECT_FALSE(league::LoadMemberList(s).empty());
    Drop("vxl_21_1_101_202606.vlp", Packet("21:1/101", june, 5));
    const auto report = league::ImportInbound(s, june);
    EXPECT_TRUE(report.trouble);
    EXPECT_EQ(report.refused, 0);
    EXPECT_EQ(Entries(alpha.inbound), std::vector<std::string>{"vxl_21_1_101_202606.vlp"});
}

}  // namespace

// 12:00 UTC of a day of 2026.
std::uint64_t Noon(int month, int day) {
    return league::MonthStartSeconds({2026, month}) + static_cast<std::uint64_t>(day - 1) * 86400 + 12 * 3600;
}

// Rows a hostile member may write with its own key: what the game cannot produce is refused by
// every member alike, given when the packet says it was made.
TEST(LeaguePacketRows, OnlyRowsTheGameCanProduceAreTaken) {
    league::Settings s = Settings("/door");
    s.gamesPerDay = 3;
    struct Case {
        const char* what;
        std::vector<league::Standing> rows;
        std::uint64_t made;
        bool taken;
    };
    std::vector<league::Standing> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back({"Player " + std::to_string(i), 100, 1, 100, "06-01-2026"});
    const Case cases[] = {
        {"a month of perfect games, made at its end", {{"Max", 72'000, 30, 800, "06-30-2026"}}, Noon(7, 1) - 1, true},
        {"a whole month of perfect games, made on the 5th",
         {{"Max", 72'000, 30, 800, "06-05-2026"}},
         Noon(6, 5),
         false},
        {"last on the 31st in a packet of the 15th", {{"Max", 2'400, 3, 800, "06-30-2026"}}, Noon(6, 15), false},
        {"last on the day after it was made (time zones)", {{"Max", 2'400, 3, 800, "06-16-2026"}}, Noon(6, 15), true},
        {"a big total with a best game of 1", {{"Max", 74'400, 30, 1, "06-30-2026"}}, Noon(6, 30), false},
        {"points with no best game", {{"Max", 50, 1, 0, "06-02-2026"}}, Noon(6, 2), false},
        {"every game as good as the best", {{"Max", 900, 3, 100, "06-03-2026"}}, Noon(6, 3), true},
        {"more days than could be open by then", {{"Max", 1'900, 19, 100, "06-05-2026"}}, Noon(6, 5), false},
        {"the days open by then with play-ahead", {{"Max", 1'800, 18, 100, "06-05-2026"}}, Noon(6, 5), true},
        {"fifty players on a board of 49 slots", fifty, Noon(6, 20), false},
        {"a packet without a made time keeps the older rules", {{"Max", 72'000, 30, 800, "06-30-2026"}}, 0, true},
    };
    for (const Case& c : cases) {
        league::Packet p = SamplePacket();
        p.rows = c.rows;
        p.made = c.made;
        p.sequence = c.made == 0 ? 10 : c.made;
        const auto check = league::ReadPacket(league::EncodePacket(p, As(s, "21:1/101").key), s);
        EXPECT_EQ(check.refusal == league::Refusal::None, c.taken) << c.what << ": " << check.detail;
        if (!c.taken) {
            EXPECT_EQ(check.refusal, league::Refusal::Implausible) << c.what;
        }
    }
}

TEST(LeaguePacketVersion, TheMadeTimeIsSignedAndANewerVersionIsNamed) {
    league::Settings s = Settings("/door");
    league::Packet p = SamplePacket();
    p.made = Noon(6, 15);
    p.closing = true;
    const std::string bytes = league::EncodePacket(p, s.key);
    const auto read = league::ReadPacket(bytes, s);
    ASSERT_EQ(read.refusal, league::Refusal::None) << read.detail;
    EXPECT_EQ(read.packet->made, p.made);
    EXPECT_TRUE(read.packet->closing);
    std::string earlier = bytes;
    earlier.replace(earlier.find("made ") + 5, 10, std::to_string(p.made - 86400));
    EXPECT_EQ(league::ReadPacket(earlier, s).refusal, league::Refusal::BadHmac) << "the made time is covered";
    // A newer door's packet, rightly signed: named for what it is, not taken for a forgery.
    std::string newer = bytes.substr(0, bytes.find("hmac "));
    newer.replace(newer.find("version 2"), 9, "version 3");
    newer += "hmac " + league::ToHex(league::HmacSha256(s.key, newer)) + "\n";
    EXPECT_EQ(league::ReadPacket(newer, s).refusal, league::Refusal::NewerVersion);
}

TEST(LeagueNames, NoBbsReadsAColourCodeInAName) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"@X4FJoe", "*X4FJoe"},
        {"|04Red|07", "!04Red!07"},
        {"`01Blue", "'01Blue"},
        {"\x01"
         "cRed",
         ".cRed"},
        {"\x03"
         "2Heart",
         ".2Heart"},
        {"\x9B"
         "31mCsi",
         "c31mCsi"},
        {"Plain Name", "Plain Name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(league::InertName(c.raw), c.shown) << c.raw;
        EXPECT_EQ(league::InertName(c.raw).size(), std::string(c.raw).size()) << "one for one: " << c.raw;
    }
}

// A board whose mailer was down over the month's end: its closing packet, made in time, counts
// wherever and whenever it arrives; one made after the deadline counts nowhere.
TEST_F(LeagueImport, AClosingPacketCountsByWhenItWasMadeNotWhenItArrives) {
    const league::Month july{2026, 7};
    // This board closed June long ago: by arrival, June is final here.
    league::LeagueTable table;
    table.Close(june, Noon(7, 1) - 12 * 3600);
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(league::kTableFileName, league::EncodeTable(table), &error)) << error;
    struct Case {
        const char* what;
        std::uint64_t made;
        bool taken;
    };
    const Case cases[] = {
        {"made at the month's end, arrived days later", Noon(7, 1) - 3600, true},
        {"made at the last moment of the grace", league::MonthDeadline(alpha, june), true},
        {"made after the deadline", league::MonthDeadline(alpha, june) + 1, false},
    };
    std::uint64_t sequence = Noon(7, 1);
    for (const Case& c : cases) {
        league::Packet p = SamplePacket("21:1/101", june, ++sequence);
        p.made = c.made;
        p.closing = true;
        Drop("vxl_21_1_101_202606.vlp", league::EncodePacket(p, alpha.key));
        const auto report = league::ImportInbound(alpha, july);
        EXPECT_EQ(report.imported, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(report.refused, c.taken ? 0 : 1) << c.what;
        if (!c.taken && !report.lines.empty()) {
            EXPECT_NE(report.lines[0].find("made after its month's standings closed"), std::string::npos)
                << report.lines[0];
        }
    }
    const auto held = league::LoadLeagueTable(nullptr);
    const league::BoardMonth* beta = held->Find(*league::ParseFtnAddress("21:1/101"), june);
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(beta->closing);
    EXPECT_EQ(beta->made, league::MonthDeadline(alpha, june));
}

// binkd marks a line it sent with "~" and keeps the flow file while another line is unsent; a
// copy still there whose line no longer sends it is attached again, a pending one never twice.
TEST_F(LeagueImport, FlowLinesAreReadAsTheMailerMarksThem) {
    alpha.transport = league::Transport::Bso;
    const fs::path beta = league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/101"));
    const struct {
        const char* directive;
        bool attachedAgain;
    } cases[] = {{"~", true}, {"!", true}, {"^", false}, {"#", false}, {"-", false}, {"@", false}, {"", false}};
    for (const auto& c : cases) {
        fs::remove_all(alpha.packets);
        fs::remove(beta);
        EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 1, 1, 1, "06-15-2026"}}).empty());
        const fs::path copy = OnlyCopy(alpha, "21_1_101");
        ASSERT_FALSE(copy.empty());
        std::ofstream(beta) << "^/spool/outb/mail.su0\n" << c.directive << copy.string() << "\n";
        (void)league::HandOver(alpha);  // the flow file below tells what it did
        const std::string flow = ReadAll(beta);
        size_t lines = 0;
        for (size_t at = flow.find(copy.string()); at != std::string::npos; at = flow.find(copy.string(), at + 1))
            ++lines;
        EXPECT_EQ(lines, c.attachedAgain ? 2u : 1u) << "'" << c.directive << "': " << flow;
        EXPECT_EQ(flow.find(std::string("^/spool/outb/mail.su0\n")), 0u) << "other lines stay";
    }
}

// Two packets of one board within two seconds, of the same size: the mailer would take the
// second for one it already has, unless their names differ.
TEST_F(LeagueImport, EveryPacketGoesOutUnderANameOfItsOwn) {
    alpha.transport = league::Transport::Bso;
    EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 1, 1, 1, "06-15-2026"}}).empty());
    const fs::path first = OnlyCopy(alpha, "21_1_101");
    fs::remove(first);  // sent
    EXPECT_TRUE(league::PublishStandings(alpha, june, {{"Pat", 2, 1, 2, "06-15-2026"}}).empty());
    const fs::path second = OnlyCopy(alpha, "21_1_101");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(fs::file_size(second),
              ReadAll(fs::path(alpha.packets) / league::PacketFileName(alpha.board, june)).size());
    EXPECT_NE(first.filename(), second.filename());
}

// A hub killed at any step of an import relays each packet exactly once after the restart, and
// refuses nothing.
TEST_F(LeagueImport, AHubKilledAtAnyStepRelaysEachPacketOnce) {
    alpha.transport = league::Transport::Bso;
    alpha.hub = alpha.board;
    class DyingDisk : public common::DiskInterface {
    public:
        explicit DyingDisk(int steps) : left_(steps) {}
        int Rename(const std::string& from, const std::string& to) override {
            Step();
            return common::DiskInterface::Rename(from, to);
        }
        int Fsync(int fd) override {
            Step();
            return common::DiskInterface::Fsync(fd);
        }

    private:
        void Step() {
            if (--left_ < 0) ::_exit(9);
        }
        int left_;
    };
    const std::string fromBeta = Packet("21:1/101", june, 77);
    bool finished = false;
    for (int steps = 0; !finished && steps < 60; ++steps) {
        fs::remove_all(alpha.packets);
        fs::remove_all(fs::path(alpha.outbound));
        fs::remove_all(alpha.inbound);
        fs::remove_all(league::kOutgoingDirName);
        fs::remove(league::kTableFileName);
        fs::remove(league::kQueueFileName);
        Drop("vxl_21_1_101_202606_77.vlp", fromBeta);
        const pid_t child = ::fork();
        if (child == 0) {
            DyingDisk disk(steps);
            common::ScopedDisk scoped(disk);
            (void)league::ImportInbound(alpha, june);  // it dies on the way: the files tell the rest
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // The restart.
        const auto report = league::ImportInbound(alpha, june);
        EXPECT_EQ(report.refused, 0) << "killed after " << steps << " steps";
        EXPECT_FALSE(fs::exists(fs::path(alpha.inbound) / "bad")) << steps;
        const std::string gamma = ReadAll(league::FlowFilePath(alpha, *league::ParseFtnAddress("21:1/102")));
        const fs::path copy = OnlyCopy(alpha, "21_1_102");
        EXPECT_EQ(gamma, "^" + copy.string() + "\n") << "killed after " << steps << " steps: " << report.lines.size()
                                                     << (report.lines.empty() ? "" : report.lines[0]);
        EXPECT_EQ(ReadAll(copy), fromBeta) << steps;
        EXPECT_TRUE(Entries(alpha.inbound).empty()) << steps;
    }
    EXPECT_TRUE(finished);
}

// A member sending next month's packet over and over: one a board is kept, its latest, and the
// notes count them in a line a kind.
TEST_F(LeagueImport, NextMonthsPacketsAreKeptOneABoardAndCountedInALine) {
    const league::Month july{2026, 7};
    for (int n = 1; n <= 40; ++n) {
        char name[48];
        std::snprintf(name, sizeof name, "vxl_21_1_101_202607_%03d.vlp", n);
        Drop(name, Packet("21:1/101", july, static_cast<std::uint64_t>(n)));
    }
    for (int n = 1; n <= 30; ++n) Drop("vxl_bad_" + std::to_string(n) + ".vlp", "VEXLO-LEAGUE 1\ngarbage\n");
    const auto report = league::ImportInbound(alpha, june);
    EXPECT_EQ(report.kept, 1);
    EXPECT_EQ(report.refused, 30);
    EXPECT_EQ(Entries(alpha.inbound), (std::vector<std::string>{"bad", "vxl_21_1_101_202607_040.vlp"}));
    EXPECT_EQ(report.lines.size(), 3u) << "kept, superseded, refused";
    for (const std::string& line : report.lines) EXPECT_LT(line.size(), 400u) << line;
}
