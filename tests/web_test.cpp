// tests/web_test.cpp — the web page and VEXLO.JSON: how caller texts are made safe for them, what
// they hold, and when they are written (after a save that reached the file, never after a refused
// one, never without [web]), and in a league the league's block drawn from the league table.
#include "publish/web.h"

#include <filesystem>

#include "common/plaintext.h"
#include "doorkit/platform/platform.h"
#include "publish/pastmonths.h"

#include "formats/playerfile.h"
#include "game/scores.h"
#include "league/league.h"
#include "tests/rules_fixture.h"
#include "store/playerstore.h"

namespace {

using formats::PlayerRow;
using formats::PlayerTable;
using state::TheWorld;

// Builds a player row from plain values, with the scores stored as text as the table holds them.
// One date fills both playedDate and lastOnDate, so a test that needs them to differ changes one
// afterwards.
PlayerRow Player(const std::string& name, long total, long best, const std::string& lastOn, int daysPlayed) {
    PlayerRow row;
    row.playerName = common::FitField(name, 25);
    row.playedDate = lastOn;
    row.lastOnDate = lastOn;
    row.monthScore = doorkit::SignedNumText(total);
    row.bestGame = doorkit::SignedNumText(best);
    // Day marks are 31 characters, the played days first: 7 days give seven '2' and twenty-four
    // '0'. daysPlayed must lie in 0 to 31, because 31 - daysPlayed is unsigned and would wrap to a
    // huge length outside that range.
    row.dayMarks =
        std::string(static_cast<size_t>(daysPlayed), '2') + std::string(31 - static_cast<size_t>(daysPlayed), '0');
    return row;
}

// Last month's champion, three players and the empty rows after them.
PlayerTable ThreePlayers() {
    PlayerTable table;
    for (int n = 1; n <= 50; ++n) table[n] = formats::EmptyPlayerRow();
    // In row 1 the figures change roles: the champion's points are read from bestGame (500) and
    // his best from monthScore (44). The ranked players begin at row 2, so rank n stands in row n
    // + 1.
    table[1] = Player("Champ Ion", 44, 500, "06-01-2026", 20);
    table[2] = Player("Ann Ray", 1234, 400, "06-14-2026", 7);
    table[3] = Player("<b>Bob</b> & \"Co\"", 35, 35, "06-14-2026", 0);
    // The literal is split because a hex escape takes every hex digit after it: "\x9Aber" would
    // swallow the b and the e as well. In CP437 the two bytes are é and Ü.
    table[4] = Player(
        "Ren\x82 \x9A"
        "ber",
        0, 0, "06-12-2026", 2);
    return table;
}

// Facts for a page of June 2026 with no league and no past months, which leaves both parts out
// until a test sets them. The time of writing is fixed, so whole outputs can be compared.
publish::WebFacts June() {
    publish::WebFacts facts;
    facts.bbsName = "Test BBS";
    facts.month = 6;
    facts.year = 2026;
    facts.written = "2026-06-15T12:00:00+00:00";
    return facts;
}

// Counts the places where piece begins. The search goes on one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// ---- Texts from callers ----------------------------------------------------------------------

struct TextCase {
    // Printed with a failed comparison, to tell which row of the table it was.
    const char* what;
    // The text as a caller's name or a config field holds it, in CP437 bytes. Both expectations
    // are UTF-8.
    std::string cp437;
    std::string html;
    // The whole JSON token, its surrounding quotes included, whereas html is just the escaped
    // content.
    std::string json;
};

const TextCase kTextCases[] = {
    {"plain letters", "Jane Caller", "Jane Caller", "\"Jane Caller\""},
    {"a script element", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
     "\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
    {"breaking out of an attribute", "\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
     "\"\\\"\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\""},
    {"single quote and ampersand", "O'Neil & Sons", "O&#39;Neil &amp; Sons", "\"O'Neil \\u0026 Sons\""},
    {"an entity stays text", "&lt;", "&amp;lt;", "\"\\u0026lt;\""},
    {"backslash", "C:\\DOOR", "C:\\DOOR", "\"C:\\\\DOOR\""},
    {"control bytes are dropped", std::string("A\x01\x07\x1B[2JB\x7F\tC\r\nD\0E", 16), "A[2JBCDE", "\"A[2JBCDE\""},
    {"CP437 letters become their glyphs", "Ren\x82 M\x81ller \xA4", "Ren\xC3\xA9 M\xC3\xBCller \xC3\xB1",
     "\"Ren\xC3\xA9 M\xC3\xBCller \xC3\xB1\""},
    {"box and block characters", "\xB3\xDB\xC4", "\xE2\x94\x82\xE2\x96\x88\xE2\x94\x80",
     "\"\xE2\x94\x82\xE2\x96\x88\xE2\x94\x80\""},
    {"byte 255 is a no-break space",
     "A\xFF"
     "B",
     "A\xC2\xA0"
     "B",
     "\"A\xC2\xA0"
     "B\""},
    {"an @X code stays text", "@X0CRed", "@X0CRed", "\"@X0CRed\""},
    {"empty", "", "", "\"\""},
};

// Both functions take the raw CP437 text and do the conversion to UTF-8 themselves, so a caller of
// either must not convert or escape first: "&lt;" going in comes out as "&amp;lt;".
TEST(WebText, CallerTextsAreOnlyEverText) {
    for (const TextCase& c : kTextCases) {
        EXPECT_EQ(publish::HtmlEscape(c.cp437), c.html) << c.what;
        EXPECT_EQ(publish::JsonString(c.cp437), c.json) << c.what;
    }
}

// Runs all 256 byte values through WebText in one string, then decodes the result by hand to show
// that each byte left became exactly one whole UTF-8 character.
TEST(WebText, EveryByteGivesValidUtf8WithoutControls) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string text = publish::WebText(all);
    for (unsigned char c : text) EXPECT_FALSE(c < 0x20 || c == 0x7F) << "control byte " << int(c);
    // Valid UTF-8: lead bytes followed by the right number of continuation bytes.
    size_t i = 0, glyphs = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 0xE, so three. A stray continuation byte or a four-byte lead gives 0, as the glyphs
        // of CP437 need no more than three bytes.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        // Has to stop the test rather than just note the failure: with a length of 0 the index
        // would not move and the loop would not end.
        ASSERT_NE(length, 0u) << "bad lead byte at " << i;
        // Checked before the continuation bytes are read, so that a character cut off at the end
        // of the text does not lead to a read past it.
        ASSERT_LE(i + length, text.size());
        // A continuation byte has the top bits 10: 0xA9 >> 6 is 2.
        for (size_t k = 1; k < length; ++k) ASSERT_EQ(static_cast<unsigned char>(text[i + k]) >> 6, 0x2u);
        i += length;
        ++glyphs;
    }
    EXPECT_EQ(glyphs, 256u - 33u);  // one glyph per byte but the 33 control bytes
}

// The input must be MM-DD-YYYY with both leading zeros and hyphens, and a day the calendar has:
// February 29 passes in 2028, a leap year, and not in 2026. Whatever fails gives an empty string,
// which the page and the JSON file then show as a blank date.
TEST(IsoDate, OnlyRealDatesConvert) {
    const std::pair<const char*, const char*> cases[] = {
        {"06-14-2026", "2026-06-14"},
        {"02-29-2028", "2028-02-29"},
        {"02-29-2026", ""},
        {"13-01-2026", ""},
        {"00-10-2026", ""},
        {"          ", ""},
        {"6-14-2026", ""},
        {"06/14/2026", ""},
        {"06-14-20x6", ""},
        {"", ""},
    };
    for (const auto& [text, iso] : cases) EXPECT_EQ(publish::IsoDate(text), iso) << text;
}

// ---- The page ----------------------------------------------------------------------------------

TEST(WebPage, ShowsTheChampionAndEveryPlayerInRankedOrder) {
    PlayerTable table = ThreePlayers();
    // More than the bulletins' twelve: every player of the month is on the page.
    for (int n = 5; n <= 20; ++n) table[n] = Player("Player " + std::to_string(n), 0, 0, "06-02-2026", 1);
    const std::string page = publish::WebPage(table, June());

    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("Champ Ion</span> With <span class=\"champion-points\">500</span>"), std::string::npos);
    EXPECT_NE(page.find("Test BBS &middot; June 2026"), std::string::npos);
    // Rows 2 to 4 and 5 to 20 make 3 + 16 = 19 ranked players; the champion in row 1 has no line
    // in the ranking.
    EXPECT_EQ(Count(page, "<td class=\"name\">"), 19u);
    const size_t ann = page.find(">Ann Ray<");
    const size_t bob = page.find(">&lt;b&gt;Bob&lt;/b&gt; &amp; &quot;Co&quot;<");
    const size_t rene = page.find(
        ">Ren\xC3\xA9 \xC3\x9C"
        "ber<");
    const size_t last = page.find(">Player 20<");
    // A text that is not found gives npos, the largest size_t, which would pass as "later" in the
    // order checks below. So all four must be found first.
    ASSERT_NE(ann, std::string::npos);
    ASSERT_NE(bob, std::string::npos);
    ASSERT_NE(rene, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(ann, bob);
    EXPECT_LT(bob, rene);
    EXPECT_LT(rene, last);
    EXPECT_EQ(page.find("No One Yet"), std::string::npos);
    // Pins a complete line of the ranking. The average is a whole-number division of points by
    // days played: 1234 / 7 gives 176.
    EXPECT_NE(
        page.find("<tr class=\"row\"><td class=\"num rank\">1</td><td class=\"name\">Ann Ray</td><td class=\"date\">"
                  "<time datetime=\"2026-06-14\">06-14-2026</time></td><td class=\"num points\">1234</td>"
                  "<td class=\"num days\">7</td><td class=\"num average\">176</td></tr>"),
        std::string::npos);
    // No day marked: the average is the points themselves.
    EXPECT_NE(
        page.find("<td class=\"num points\">35</td><td class=\"num days\">0</td><td class=\"num average\">35</td>"),
        std::string::npos);
}

// A slot whose name begins "No One" is empty wherever the table is shown: the bulletins and
// `vexlo players` skip it, and so do both web files.
TEST(WebPage, EverySlotNamedAsEmptyIsLeftOutOfBothFiles) {
    PlayerTable table = ThreePlayers();
    for (const char* name : {"No One Yet", "No One", "No One Else"}) {
        // Each pass overwrites row 5, so the table holds one such slot at a time beside the three
        // real players, and three names are expected on the page.
        table[5] = Player(name, 0, 0, "06-10-2026", 0);
        const std::string page = publish::WebPage(table, June());
        const std::string json = publish::WebJson(table, June());
        EXPECT_EQ(Count(page, "<td class=\"name\">"), 3u) << name;
        EXPECT_EQ(json.find(name), std::string::npos) << name;
    }
}

// The page must stand alone: its style is inline and its policy forbids loading anything. The ban
// on "href=" holds here because these facts have no past months and no league; with past months
// the page does link to their files.
TEST(WebPage, LoadsNothingAndRunsNothing) {
    const std::string page = publish::WebPage(ThreePlayers(), June());
    for (const char* outside : {"<script", "<img", "<link", "src=", "href=", "url(", "@import", "http:", "https:"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(page.find("<style>"), std::string::npos);
}

// Empty slots give no ranking lines, yet the champion's line is still drawn from row 1, with its
// placeholder name and 0 points.
TEST(WebPage, AMonthWithoutPlayersSaysSo) {
    PlayerTable table;
    for (int n = 1; n <= 50; ++n) table[n] = formats::EmptyPlayerRow();
    const std::string page = publish::WebPage(table, June());
    EXPECT_EQ(Count(page, "<td class=\"name\">"), 0u);
    EXPECT_NE(page.find("No one has played this month yet"), std::string::npos);
    EXPECT_NE(page.find("No One Yet</span> With <span class=\"champion-points\">0</span>"), std::string::npos);
}

// A ready-made league, its averages already worked out (2000 points in 9 days is 222). A ranking
// row holds name, board, total, days and average; a board holds address, name, total, players,
// average and the day last heard of. The second board's empty date stands for one not heard of
// yet, and the names carry markup to be escaped.
publish::WebLeague TwoBoards() {
    publish::WebLeague league;
    league.name = "Word <Wars>";
    league.rows = {{"Ann Ray", "Test BBS", 2000, 9, 222}, {"<i>Zed</i>", "Other & Co", 90, 1, 90}};
    league.boards = {{"21:1/100", "Test BBS", 2000, 1, 2000, "06-15-2026"}, {"21:1/101", "Other & Co", 90, 1, 90, ""}};
    return league;
}

// First draws the page without a league, where not even the word may appear, then the same facts
// with one, so that the league pointer is the sole difference.
TEST(WebPage, TheLeagueBlockAppearsOnlyInALeague) {
    publish::WebFacts facts = June();
    EXPECT_EQ(publish::WebPage(ThreePlayers(), facts).find("<section class=\"league\">"), std::string::npos);
    EXPECT_EQ(publish::WebPage(ThreePlayers(), facts).find("League"), std::string::npos);

    const publish::WebLeague league = TwoBoards();
    // The facts keep a pointer, not a copy: the league must live until the last page or JSON text
    // is made from them.
    facts.league = &league;
    const std::string page = publish::WebPage(ThreePlayers(), facts);
    EXPECT_NE(page.find("<h2>League: Word &lt;Wars&gt;</h2>"), std::string::npos);
    EXPECT_NE(
        page.find("<td class=\"name\">&lt;i&gt;Zed&lt;/i&gt;</td><td class=\"board\">Other &amp; Co</td>"
                  "<td class=\"num points\">90</td><td class=\"num days\">1</td><td class=\"num average\">90</td>"),
        std::string::npos);
    // The boards as the door's second league screen ranks them: points, players, average, and
    // the day last heard of, blank for a board never heard of.
    EXPECT_NE(page.find("<tr class=\"row\"><td class=\"num rank\">1</td><td class=\"board\">Test BBS</td>"
                        "<td class=\"address\">21:1/100</td><td class=\"num points\">2000</td>"
                        "<td class=\"num players\">1</td><td class=\"num average\">2000</td><td class=\"heard\">"
                        "<time datetime=\"2026-06-15\">06-15-2026</time></td></tr>"),
              std::string::npos);
    EXPECT_NE(
        page.find("<td class=\"num rank\">2</td><td class=\"board\">Other &amp; Co</td><td class=\"address\">21:1/101"
                  "</td><td class=\"num points\">90</td><td class=\"num players\">1</td>"
                  "<td class=\"num average\">90</td><td class=\"heard\"></td></tr>"),
        std::string::npos);
    // The board's own ranking comes first.
    EXPECT_LT(page.find(">Ann Ray<"), page.find("League:"));
}

// ---- The JSON file -------------------------------------------------------------------------------

TEST(WebJson, HoldsTheSameFactsWithNumbersAsNumbers) {
    PlayerTable table = ThreePlayers();
    // Ten blanks fill the field's width. The JSON gives it as "last_on": "", a string like the
    // other dates and not null.
    table[3].lastOnDate = "          ";  // a date the table does not hold is blank
    const std::string want =
        "{\n"
        "  \"version\": 2,\n"
        "  \"game\": \"VEXLO\",\n"
        "  \"bbs\": \"Test BBS\",\n"
        "  \"month\": \"2026-06\",\n"
        "  \"written\": \"2026-06-15T12:00:00+00:00\",\n"
        "  \"champion\": {\"name\": \"Champ Ion\", \"points\": 500, \"best\": 44},\n"
        "  \"players\": [\n"
        "    {\"rank\": 1, \"name\": \"Ann Ray\", \"last_on\": \"2026-06-14\", \"score\": 1234, \"days\": 7, "
        "\"average\": 176, \"best\": 400},\n"
        "    {\"rank\": 2, \"name\": \"\\u003cb\\u003eBob\\u003c/b\\u003e \\u0026 \\\"Co\\\"\", \"last_on\": \"\", "
        "\"score\": 35, \"days\": 0, \"average\": 35, \"best\": 35},\n"
        "    {\"rank\": 3, \"name\": \"Ren\xC3\xA9 \xC3\x9C"
        "ber\", \"last_on\": \"2026-06-12\", \"score\": 0, "
        "\"days\": 2, \"average\": 0, \"best\": 0}\n"
        "  ],\n"
        "  \"league\": null,\n"
        "  \"past_months\": []\n"
        "}\n";
    // Compares the whole text, so the order of the keys, the indentation and the final newline are
    // all fixed here. A new or changed field means changing this text too.
    EXPECT_EQ(publish::WebJson(table, June()), want);
}

// Covers what the previous test does not: an empty player list, written as [] on one line; a
// single-digit month, padded to "2026-01"; a BBS name in CP437 with quotes and markup; and a
// filled league block.
TEST(WebJson, EmptyMonthAndLeague) {
    PlayerTable table;
    for (int n = 1; n <= 50; ++n) table[n] = formats::EmptyPlayerRow();
    publish::WebFacts facts = June();
    facts.month = 1;
    facts.bbsName = "Caf\x82 \"<BBS>\"";
    const publish::WebLeague league = TwoBoards();
    facts.league = &league;
    const std::string json = publish::WebJson(table, facts);
    EXPECT_NE(json.find("  \"bbs\": \"Caf\xC3\xA9 \\\"\\u003cBBS\\u003e\\\"\",\n"), std::string::npos);
    EXPECT_NE(json.find("  \"month\": \"2026-01\",\n"), std::string::npos);
    EXPECT_NE(json.find("  \"players\": [],\n"), std::string::npos);
    EXPECT_NE(json.find("  \"league\": {\n    \"name\": \"Word \\u003cWars\\u003e\",\n"
                        "    \"leading\": {\"name\": \"Test BBS\", \"address\": \"21:1/100\", \"total\": 2000},\n"
                        "    \"ranking\": [\n"
                        "      {\"rank\": 1, \"name\": \"Ann Ray\", \"board\": \"Test BBS\", \"total\": 2000, "
                        "\"days\": 9, \"average\": 222},\n"),
              std::string::npos);
    // A board that has not closed a month of the league yet says nothing of last month.
    EXPECT_NE(json.find("      {\"rank\": 2, \"name\": \"Other \\u0026 Co\", \"address\": \"21:1/101\", \"total\": 90, "
                        "\"players\": 1, \"average\": 90, \"last_heard\": \"\"}\n    ],\n"
                        "    \"last_month\": null\n  },\n"
                        "  \"past_months\": []\n}\n"),
              std::string::npos);
}

// ---- When the files are written ------------------------------------------------------------------

class WebFilesTest : public rules_test::RulesTest {
protected:
    // Replaces the whole parsed door configuration, so settings of an earlier call do not linger.
    void SetWeb(const std::string& ini) { TheWorld().ini = formats::ParseDoorIni(ini); }

    // A month with one other player; the caller has just finished a game of 90 points.
    void CallerFinishedAGame() {
        PlayerTable table;
        for (int n = 1; n <= 50; ++n) table[n] = formats::EmptyPlayerRow();
        table[1] = Player("Champ Ion", 44, 500, "06-01-2026", 20);
        table[2] = Player("Ann Ray", 120, 60, "06-10-2026", 2);
        // The file is written and loaded before the caller's row is set, so Jane Caller stands in
        // memory alone, as in a call whose game is not saved yet. The file and the loaded table
        // agree on row 1, and that lets the save go through: where row 1's date differs, it is
        // refused.
        dir.Write("VEXLO.ply", formats::EncodePlayerTable(table));
        std::string error;
        // A failed ASSERT in a helper leaves only the helper; the test that called it runs on.
        ASSERT_TRUE(store::LoadPlayerTable(state::TheWorld(), &error)) << error;
        auto& world = TheWorld();
        world.config.bbsName = "Test BBS";
        world.config.bulletinPath1 = world.config.bulletinPath2 = "NONE";
        world.caller.callerName = "Jane Caller";
        world.caller.playerRow = 3;
        // Row 3 still shows 0 points and no days. The 90 points and the day mark sit in the
        // caller's own fields below, and UpdateScores has to bring them into the table.
        world.playerTable[3] = Player("Jane Caller", 0, 0, "06-15-2026", 0);
        world.caller.callerTotal = world.caller.callerBest = 90;
        // Fourteen unplayed days, then the mark of the 15th, then sixteen more make up the 31
        // marks. They match the row's date, 06-15-2026, and count as one day played.
        world.caller.callerMarks = std::string(14, '0') + "2" + std::string(16, '0');
        world.caller.scoresUnsaved = true;
    }
};

// Follows the whole way from a finished game to the files: UpdateScores saves the caller's figures
// and then publishes them, so both files must already hold Jane Caller's 90 points behind Ann
// Ray's 120.
TEST_F(WebFilesTest, TheScoreUpdateWritesBothWhereWebSays) {
    std::filesystem::create_directory(dir.path() / "www");
    SetWeb("[web]\nhtml = www/VEXLO.HTM\njson = www/VEXLO.JSON\n");
    CallerFinishedAGame();
    game::UpdateScores();
    const std::string page = dir.Read("www/VEXLO.HTM");
    const std::string json = dir.Read("www/VEXLO.JSON");
    EXPECT_LT(page.find(">Ann Ray<"), page.find(">Jane Caller<"));
    EXPECT_NE(json.find("{\"rank\": 2, \"name\": \"Jane Caller\", \"last_on\": \"2026-06-15\", \"score\": 90, "
                        "\"days\": 1, \"average\": 90, \"best\": 90}"),
              std::string::npos);
    // When both files go out there is nothing to tell the sysop.
    EXPECT_TRUE(fake.console->messages.empty());
}

// Calls PublishWebFiles directly, without a save, and lists for each configuration the files that
// must come of it. A key with an empty value counts as not set, like a missing key or a missing
// section.
TEST_F(WebFilesTest, OnlyTheFilesWebNames) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"[league]\nname = x\n", {}},
        {"[web]\nhtml = scores.htm\n", {"scores.htm"}},
        {"[web]\njson = scores.json\n", {"scores.json"}},
        {"[web]\nhtml =\njson = scores.json\n", {"scores.json"}},
    };
    for (const auto& [ini, written] : cases) {
        // The cases share one directory, so files of the case before must go first or they would
        // count as written by this one.
        std::filesystem::remove(dir.path() / "scores.htm");
        std::filesystem::remove(dir.path() / "scores.json");
        SetWeb(ini);
        publish::PublishWebFiles(ThreePlayers(), TheWorld());
        // The count is 1 if the case lists the file and 0 if not, so this checks both that a
        // wanted file is there and that an unwanted one is not.
        EXPECT_EQ(dir.Exists("scores.htm"), std::count(written.begin(), written.end(), "scores.htm") == 1) << ini;
        EXPECT_EQ(dir.Exists("scores.json"), std::count(written.begin(), written.end(), "scores.json") == 1) << ini;
    }
}

TEST_F(WebFilesTest, ARefusedSaveWritesNothing) {
    SetWeb("[web]\nhtml = VEXLO.HTM\njson = VEXLO.JSON\n");
    // A page with known content is put there beforehand, to show that it is not touched, while the
    // JSON file is absent, to show that it is not created.
    dir.Write("VEXLO.HTM", "the page of the last save");
    CallerFinishedAGame();
    // Another node began a new month during this call: its figures must not reach the new month.
    PlayerTable newMonth = TheWorld().playerTable;
    // This date is all that differs between the file and the table in memory. It tells the save
    // that the month on disk is no longer the one the caller played in.
    newMonth[1].playedDate = "07-01-2026";
    dir.Write("VEXLO.ply", formats::EncodePlayerTable(newMonth));
    game::UpdateScores();
    EXPECT_EQ(dir.Read("VEXLO.ply"), formats::EncodePlayerTable(newMonth)) << "the save was refused";
    EXPECT_EQ(dir.Read("VEXLO.HTM"), "the page of the last save");
    EXPECT_FALSE(dir.Exists("VEXLO.JSON"));
}

// The directory "missing" does not exist, so the page cannot be written. That failure must neither
// stop the JSON file nor show on the caller's screen; it goes to the sysop's console as a single
// note.
TEST_F(WebFilesTest, APathThatCannotBeWrittenIsANoteAndTheOtherFileStillGoesOut) {
    SetWeb("[web]\nhtml = missing/VEXLO.HTM\njson = VEXLO.JSON\n");
    publish::PublishWebFiles(ThreePlayers(), TheWorld());
    EXPECT_TRUE(dir.Exists("VEXLO.JSON"));
    // Stops here if the count is wrong, because the next check reads the first message.
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_NE(fake.console->messages[0].find("Web page missing/VEXLO.HTM skipped"), std::string::npos)
        << fake.console->messages[0];
    EXPECT_EQ(fake.caller->sent.find("skipped"), std::string::npos);
}

// The configured name is in capitals and the file on disk in small letters. The new page must go
// into the existing file and not beside it, or two pages would stand there on a file system that
// tells the cases apart.
TEST_F(WebFilesTest, AnExistingFileUnderAnotherCaseIsReplaced) {
    SetWeb("[web]\nhtml = VEXLO.HTM\n");
    dir.Write("vexlo.htm", "old");
    publish::PublishWebFiles(ThreePlayers(), TheWorld());
    EXPECT_NE(dir.Read("vexlo.htm").find(">Ann Ray<"), std::string::npos);
    // On a file system that ignores case both names exist but are one file, which equivalent()
    // accepts. On one that does not, the capital name must be absent, and the && then skips
    // equivalent() for the missing path.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VEXLO.HTM") &&
                 !std::filesystem::equivalent(dir.path() / "VEXLO.HTM", dir.path() / "vexlo.htm"));
}

// ---- In a league -----------------------------------------------------------------------------------

class WebLeagueTest : public WebFilesTest {
protected:
    // The base SetUp has to run first, since the directory and the world used below are prepared
    // there. Both exchange directories are created under the test's own directory, so a save finds
    // them in place.
    void SetUp() override {
        WebFilesTest::SetUp();
        std::filesystem::create_directory(dir.path() / "out");
        std::filesystem::create_directory(dir.path() / "in");
        league::Settings s;
        s.name = "Northern <Lights>";
        // An FTN address as zone, net, node and point; with point 0 it is shown as 21:1/100.
        s.board = {21, 1, 100, 0};
        s.boardName = "Test BBS";
        s.key.assign(32, 7);
        // The members are the other boards. This board is not in the list but still takes part in
        // the standings, so the league ranks three.
        s.members = {{{21, 1, 101, 0}, "Beta & Co"}, {{21, 1, 102, 0}, "Gamma BBS"}};
        s.outbound = (dir.path() / "out").string();
        s.inbound = (dir.path() / "in").string();
        TheWorld().league = s;
        SetWeb("[web]\nhtml = VEXLO.HTM\njson = VEXLO.JSON\n");
    }
};

// Runs a save against a prepared league table and checks that the block is made from the table as
// this save leaves it, with this board's fresh figures, and that names from other boards come out
// as text in both files.
TEST_F(WebLeagueTest, TheSaveWritesTheLeaguesRankingWithPacketNamesAsText) {
    // The league table as imports left it: hostile names a member's packet brought, a board heard
    // from only last month, one that has left the league, and this board's rows of an earlier save.
    league::LeagueTable table;
    // A row holds name, total, days, best game and the day last on. The two totals give this board
    // 5000 + 95 = 5095 points, and the newer of the two dates becomes the day it was last heard
    // of.
    table.Put({{21, 1, 101, 0},
               {2026, 6},
               9,
               {{"<script>alert(1)</script>", 5000, 9, 900, "06-14-2026"},
                {"\"><img src=x onerror=f()>", 95, 1, 95, "06-13-2026"}}});
    // May's points do not count for June, so Gamma BBS is listed with 0 points and 0 players. Its
    // May date still serves as the day last heard of.
    table.Put({{21, 1, 102, 0}, {2026, 5}, 4, {{"May Player", 10, 1, 10, "05-30-2026"}}});
    // This address is not among the members in the settings, so its 9999 points must not put it at
    // the top.
    table.Put({{21, 1, 999, 0}, {2026, 6}, 4, {{"Gone Player", 9999, 7, 300, "06-14-2026"}}});
    // Ann Ray's 60 points here are older than the 120 in the player file; the save must replace
    // the row and not add to it.
    table.Put({{21, 1, 100, 0}, {2026, 6}, 1, {{"Ann Ray", 60, 1, 60, "06-09-2026"}}});
    dir.Write(league::kTableFileName, league::EncodeTable(table));

    CallerFinishedAGame();
    game::UpdateScores();

    // This save's rows (Ann Ray 120, Jane Caller 90) are in the block, not the earlier save's.
    const std::string json = dir.Read("VEXLO.JSON");
    // The ranking mixes the players of all boards by total: 5000, 120, 95, 90. Averages drop the
    // fraction: 5000 / 9 is 555, and for the boards 5095 / 2 is 2547 and (120 + 90) / 2 is 105.
    const std::string want =
        "  \"league\": {\n"
        "    \"name\": \"Northern \\u003cLights\\u003e\",\n"
        "    \"leading\": {\"name\": \"Beta \\u0026 Co\", \"address\": \"21:1/101\", \"total\": 5095},\n"
        "    \"ranking\": [\n"
        "      {\"rank\": 1, \"name\": \"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\", \"board\": "
        "\"Beta \\u0026 Co\", \"total\": 5000, \"days\": 9, \"average\": 555},\n"
        "      {\"rank\": 2, \"name\": \"Ann Ray\", \"board\": \"Test BBS\", \"total\": 120, \"days\": 2, "
        "\"average\": 60},\n"
        "      {\"rank\": 3, \"name\": \"\\\"\\u003e\\u003cimg src=x onerror=f()\\u003e\", \"board\": "
        "\"Beta \\u0026 Co\", \"total\": 95, \"days\": 1, \"average\": 95},\n"
        "      {\"rank\": 4, \"name\": \"Jane Caller\", \"board\": \"Test BBS\", \"total\": 90, \"days\": 1, "
        "\"average\": 90}\n"
        "    ],\n"
        "    \"boards\": [\n"
        "      {\"rank\": 1, \"name\": \"Beta \\u0026 Co\", \"address\": \"21:1/101\", \"total\": 5095, "
        "\"players\": 2, \"average\": 2547, \"last_heard\": \"2026-06-14\"},\n"
        "      {\"rank\": 2, \"name\": \"Test BBS\", \"address\": \"21:1/100\", \"total\": 210, "
        "\"players\": 2, \"average\": 105, \"last_heard\": \"2026-06-15\"},\n"
        "      {\"rank\": 3, \"name\": \"Gamma BBS\", \"address\": \"21:1/102\", \"total\": 0, "
        "\"players\": 0, \"average\": 0, \"last_heard\": \"2026-05-30\"}\n"
        "    ],\n"
        // The save closed May here (its first of June); this machine's clock is long past May's
        // deadline, so May is final though no board's closing scores came.
        "    \"last_month\": {\"month\": \"2026-05\", \"final\": true, \"final_at\": \"";
    const size_t jsonBlock = json.find("  \"league\": {");
    ASSERT_NE(jsonBlock, std::string::npos) << json;
    // The expected text stops right after the opening quote of "final_at", since that time differs
    // between runs. The part behind it is checked separately, at the end of the file.
    EXPECT_EQ(json.substr(jsonBlock, want.size()), want) << json;
    // Picks up after the varying time. All three boards are listed as missing, this one included,
    // and the JSON ends here with an empty list of past months.
    EXPECT_TRUE(json.ends_with(
        "\", \"missing\": [\"21:1/100\", \"21:1/101\", \"21:1/102\"]}\n  },\n  \"past_months\": []\n}\n"))
        << json;

    const std::string page = dir.Read("VEXLO.HTM");
    const size_t block = page.find("<section class=\"league\">");
    ASSERT_NE(block, std::string::npos);
    EXPECT_NE(page.find("<h2>League: Northern &lt;Lights&gt;</h2>"), std::string::npos);
    // Cut off from the start of the league block, because Ann Ray and Jane Caller also stand in
    // the board's own ranking above it and would be found there first.
    const std::string league = page.substr(block);
    const char* inOrder[] = {
        "Leading Board: <span class=\"leading-board\">Beta &amp; Co</span> With "
        "<span class=\"leading-points\">5095</span>  Points !",
        "<td class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</td><td class=\"board\">Beta "
        "&amp; Co</td><td class=\"num points\">5000</td>",
        "<td class=\"name\">Ann Ray</td><td class=\"board\">Test BBS</td>",
        "<td class=\"name\">&quot;&gt;&lt;img src=x onerror=f()&gt;</td>",
        "<td class=\"name\">Jane Caller</td><td class=\"board\">Test BBS</td>",
        "<td class=\"board\">Beta &amp; Co</td><td class=\"address\">21:1/101</td>"
        "<td class=\"num points\">5095</td><td class=\"num players\">2</td>"
        "<td class=\"num average\">2547</td>",
        "<td class=\"board\">Test BBS</td><td class=\"address\">21:1/100</td>",
        "<td class=\"board\">Gamma BBS</td><td class=\"address\">21:1/102</td>"
        "<td class=\"num points\">0</td><td class=\"num players\">0</td><td class=\"num average\">0</td>"
        "<td class=\"heard\"><time datetime=\"2026-05-30\">05-30-2026</time></td>"};
    size_t at = 0;
    // Each piece is looked for from where the last one was found, which proves the order as well
    // as the presence. If one is missing the position stays, so the pieces after it are still
    // checked fairly.
    for (const char* piece : inOrder) {
        const size_t found = league.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(Count(page, "<script"), 0u);
    EXPECT_EQ(Count(page, "<img"), 0u);
    EXPECT_EQ(page.find("Gone Player"), std::string::npos);
    EXPECT_EQ(page.find("May Player"), std::string::npos) << "last month's players are not this month's ranking";
    // The text after << is evaluated only when the check fails, that is when there is a first
    // message to show.
    EXPECT_TRUE(fake.console->messages.empty()) << fake.console->messages[0];
}

// The second line of the table has a letter where a number belongs. The caller's save must not
// suffer from it: the scores are saved and both files written, with the league left out as if
// there were none.
TEST_F(WebLeagueTest, ADamagedLeagueTableIsANoteAndThePageGoesOutWithoutTheBlock) {
    dir.Write(league::kTableFileName, "VEXLEAGUE 1\nown-sequence x\n");
    CallerFinishedAGame();
    game::UpdateScores();
    const std::string json = dir.Read("VEXLO.JSON");
    const std::string page = dir.Read("VEXLO.HTM");
    EXPECT_NE(json.find("\"name\": \"Jane Caller\""), std::string::npos);
    EXPECT_NE(json.find("  \"league\": null,\n"), std::string::npos) << json;
    EXPECT_NE(page.find(">Jane Caller<"), std::string::npos);
    EXPECT_EQ(page.find("League:"), std::string::npos);
    EXPECT_EQ(dir.Read(league::kTableFileName), "VEXLEAGUE 1\nown-sequence x\n") << "the table is left for the sysop";
    // How many notes come is left open, as the table may be read more than once in a save; there
    // must be at least one, and each must speak of the damage.
    ASSERT_FALSE(fake.console->messages.empty());
    for (const std::string& note : fake.console->messages)
        EXPECT_NE(note.find("is damaged"), std::string::npos) << note;
    EXPECT_EQ(fake.caller->sent.find("damaged"), std::string::npos);
}

// A large league's page lists the league's top and this board's own lines, at their places, and
// says where the rest are; the JSON file holds every player and board.
TEST_F(WebLeagueTest, ALargeLeaguesPageListsItsTopAndThisBoardsOwnTheJsonHoldsAll) {
    struct Case {
        int boards;
        size_t pageRankingRows;  // the league's players on the page
        size_t pageBoardRows;
        // Whether the page must say that the full lists are in the JSON file, which it does when
        // it leaves rows out.
        bool noted;
    };
    const Case cases[] = {
        {20, 62, 21, false},     // all of them: 20 boards of 3 players, this board's two
        {1000, 102, 101, true},  // the top 100 and this board's two players; the top 100 boards and this one
    };
    for (const Case& c : cases) {
        // Starts from the settings made in SetUp and replaces just the members, so the boards of
        // the first case do not remain in the second.
        league::Settings s = *TheWorld().league;
        s.members.clear();
        league::LeagueTable table;
        for (int n = 0; n < c.boards; ++n) {
            // These boards are in net 2 and this board in net 1, so no address made here can meet
            // its own, 21:1/100.
            const league::FtnAddress id{21, 2, n, 0};
            s.members.push_back({id, "Board " + std::to_string(n)});
            std::vector<league::Standing> rows;
            // The lowest total is 5000 - 999 - 2 = 3999, far above this board's 120 and 90. Its
            // two players are therefore last in the ranking, and outside the top 100 in the large
            // case.
            for (int p = 0; p < 3; ++p)
                rows.push_back({"P" + std::to_string(n) + "-" + std::to_string(p), 5000 - n - p, 9, 500, "06-14-2026"});
            table.Put({id, {2026, 6}, 9, rows});
        }
        TheWorld().league = s;
        dir.Write(league::kTableFileName, league::EncodeTable(table));
        // Sets up the player file and the caller afresh for each case, because the save of the
        // case before has already taken the game in.
        CallerFinishedAGame();
        game::UpdateScores();

        const std::string page = dir.Read("VEXLO.HTM");
        const size_t ranking = page.find("<table class=\"league-ranking\">");
        const size_t boards = page.find("<table class=\"league-boards\">");
        ASSERT_NE(ranking, std::string::npos);
        ASSERT_NE(boards, std::string::npos);
        // Both tables use the same row markup, so the page is cut at the start of the second table
        // to count their rows apart.
        const std::string players = page.substr(ranking, boards - ranking);
        const std::string boardRows = page.substr(boards);
        EXPECT_EQ(Count(players, "<tr class=\"row\">"), c.pageRankingRows) << c.boards;
        EXPECT_EQ(Count(boardRows, "<tr class=\"row\">"), c.pageBoardRows) << c.boards;
        // Three players for each board and this board's two: 62 or 3002. Ann Ray is then next to
        // last, at 61 or 3001, and the page must show that rank and not her place among the rows
        // listed.
        const size_t everyone = static_cast<size_t>(c.boards) * 3 + 2;
        // This board's players stand at their own places in the whole ranking.
        EXPECT_NE(players.find("<td class=\"num rank\">" + std::to_string(everyone - 1) +
                               "</td><td class=\"name\">Ann Ray</td>"),
                  std::string::npos)
            << c.boards;
        EXPECT_NE(boardRows.find("<td class=\"board\">Test BBS</td>"), std::string::npos) << c.boards;
        EXPECT_EQ(page.find("all of them are in <a href=\"VEXLO.JSON\">VEXLO.JSON</a>") != std::string::npos, c.noted)
            << c.boards;
        const std::string json = dir.Read("VEXLO.JSON");
        // Only the rows of the ranking have a "board" key, and only the boards have "last_heard",
        // so counting the keys counts the entries. The one extra board is this one.
        EXPECT_EQ(Count(json, "\"board\": \""), everyone) << "every player in the JSON file, " << c.boards;
        EXPECT_EQ(Count(json, "\"last_heard\": "), static_cast<size_t>(c.boards) + 1) << c.boards;
        // The page must stay small however many boards there are, which is what the limit on its
        // rows is for.
        EXPECT_LT(page.size(), 200u * 1024) << c.boards;
    }
}

// ---- Rank, time of writing, names, dates -----------------------------------------------------------

TEST(WebPage, RanksEveryRowAndHeadsTheRanking) {
    PlayerTable table = ThreePlayers();
    // Ten more players after the three make 13 ranks.
    for (int n = 5; n <= 14; ++n) table[n] = Player("Player " + std::to_string(n), 0, 0, "06-02-2026", 1);
    const std::string page = publish::WebPage(table, June());
    EXPECT_NE(page.find("<caption>The ranking of June 2026</caption>"), std::string::npos);
    EXPECT_NE(page.find("<th scope=\"col\" class=\"rank\">Rank</th><th scope=\"col\" class=\"name\">Name</th>"),
              std::string::npos);
    // Rank n stands in front of the n-th player's name, from 1 to the last.
    const char* names[] = {"Ann Ray", "&lt;b&gt;Bob&lt;/b&gt; &amp; &quot;Co&quot;", "Ren\xC3\xA9 \303\234ber"};
    for (int rank = 1; rank <= 13; ++rank) {
        // From rank 4 on the name carries its row number, which is one more than the rank as row 1
        // is the champion's: rank 4 is "Player 5" and rank 13 "Player 14".
        const std::string name = rank <= 3 ? names[rank - 1] : "Player " + std::to_string(rank + 1);
        EXPECT_NE(
            page.find("<td class=\"num rank\">" + std::to_string(rank) + "</td><td class=\"name\">" + name + "</td>"),
            std::string::npos)
            << rank;
    }
    EXPECT_EQ(page.find("<td class=\"num rank\">14</td>"), std::string::npos);
}

// The time element holds the full timestamp, while the visible text drops the seconds and puts
// "UTC" before the offset. The hour is not converted: 21:07 at -05:00 is shown as 21:07. The JSON
// carries the timestamp unchanged.
TEST(WebPage, TellsWhenItWasWrittenWithTheOffset) {
    publish::WebFacts facts = June();
    facts.written = "2026-06-15T21:07:09-05:00";
    EXPECT_NE(
        publish::WebPage(ThreePlayers(), facts)
            .find("<footer>Written <time datetime=\"2026-06-15T21:07:09-05:00\">2026-06-15 21:07 UTC-05:00</time>"),
        std::string::npos);
    EXPECT_NE(publish::WebJson(ThreePlayers(), facts).find("  \"written\": \"2026-06-15T21:07:09-05:00\",\n"),
              std::string::npos);
}

// The offset is given in seconds and has to come out as a sign and two-digit hours and minutes.
// Negative half hours are the delicate case: -12600 seconds must give -03:30, with one sign for
// both parts.
TEST(IsoDateTime, GivesTheOffsetInTheExtendedForm) {
    struct Case {
        long offset;
        const char* want;
    };
    const Case cases[] = {
        {0, "2026-03-14T15:04:05+00:00"},
        {-5 * 3600, "2026-03-14T15:04:05-05:00"},
        {5 * 3600 + 1800, "2026-03-14T15:04:05+05:30"},
        {-(3 * 3600 + 1800), "2026-03-14T15:04:05-03:30"},
        {14 * 3600, "2026-03-14T15:04:05+14:00"},
    };
    for (const Case& c : cases) {
        std::tm local{};
        // A tm counts years from 1900 and months from 0, so 2 is March. The fields are filled by
        // hand, offset included, which keeps the time zone of the machine out of the result.
        local.tm_year = 2026 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 14;
        local.tm_hour = 15;
        local.tm_min = 4;
        local.tm_sec = 5;
        local.tm_gmtoff = c.offset;
        EXPECT_EQ(doorkit::IsoDateTime(local), c.want) << c.offset;
    }
}

// Blanks at the front and in the middle of a name belong to it, while in both files nothing may
// follow its last letter.
TEST(WebPage, NamesKeepTheirBlanks) {
    PlayerTable table = ThreePlayers();
    table[2].playerName = common::FitField("  Two  Blanks", 25);
    const std::string page = publish::WebPage(table, June());
    EXPECT_NE(page.find("<td class=\"name\">  Two  Blanks</td>"), std::string::npos);
    // Without this style a browser would run the blanks together, although they are in the page's
    // source.
    EXPECT_NE(page.find(".name, .champion-name { white-space: pre; }"), std::string::npos);
    EXPECT_NE(publish::WebJson(table, June()).find("\"name\": \"  Two  Blanks\""), std::string::npos);
}

// Covers impossible days, wrong separators, letters and an empty field in the last-on column. Each
// must give an empty cell and an empty JSON string, and the player must keep the line.
TEST(WebFiles, ADateTheTableDoesNotHoldIsBlankInBoth) {
    for (const char* lastOn : {"02-30-2026", "13-01-2026", "          ", "06/14/2026", "xx-yy-zzzz"}) {
        PlayerTable table = ThreePlayers();
        table[2].lastOnDate = lastOn;
        const std::string page = publish::WebPage(table, June());
        const std::string json = publish::WebJson(table, June());
        EXPECT_NE(page.find("<td class=\"name\">Ann Ray</td><td class=\"date\"></td>"), std::string::npos) << lastOn;
        // The blank date is left out here: a run of blanks may stand in the page for other reasons
        // and would prove nothing.
        if (lastOn[0] != ' ') {
            EXPECT_EQ(page.find(lastOn), std::string::npos) << lastOn;
        }
        EXPECT_NE(json.find("\"name\": \"Ann Ray\", \"last_on\": \"\","), std::string::npos) << lastOn;
        EXPECT_EQ(json.find("null, \"score\""), std::string::npos) << lastOn;
    }
}

// ---- The league's boards ---------------------------------------------------------------------------

TEST(WebPage, TheLeaguesBoardsAsTheDoorShowsThem) {
    publish::WebFacts facts = June();
    publish::WebLeague league = TwoBoards();
    facts.league = &league;
    std::string page = publish::WebPage(ThreePlayers(), facts);
    EXPECT_NE(page.find("Leading Board: <span class=\"leading-board\">Test BBS</span> With "
                        "<span class=\"leading-points\">2000</span>  Points !"),
              std::string::npos);
    EXPECT_NE(page.find("Standings of the boards for June 2026"), std::string::npos);
    // "Board" heads the board's name in both tables; the FTN address has a column of its own.
    EXPECT_NE(page.find("<th scope=\"col\" class=\"name\">Name</th><th scope=\"col\" class=\"board\">Board</th>"
                        "<th scope=\"col\" class=\"points\">Scores</th><th scope=\"col\" class=\"days\">No.Days</th>"),
              std::string::npos);
    EXPECT_NE(
        page.find("<th scope=\"col\" class=\"board\">Board</th><th scope=\"col\" class=\"address\">Address</th>"
                  "<th scope=\"col\" class=\"points\">Scores</th><th scope=\"col\" class=\"players\">Players</th>"
                  "<th scope=\"col\" class=\"average\">Average</th><th scope=\"col\" class=\"heard\">Last heard</th>"),
        std::string::npos);
    EXPECT_EQ(page.find("Games"), std::string::npos);

    // Before any board has points there is no leading board, on the page or in the JSON.
    for (publish::WebLeagueBoard& b : league.boards) b.total = b.average = 0;
    // The facts still point to the same league, so the totals just set to 0 show in the new page
    // without setting the pointer again.
    page = publish::WebPage(ThreePlayers(), facts);
    EXPECT_EQ(page.find("Leading Board"), std::string::npos);
    EXPECT_NE(page.find("June 2026: no scores from the league yet"), std::string::npos);
    EXPECT_NE(publish::WebJson(ThreePlayers(), facts).find("    \"leading\": null,\n"), std::string::npos);
}

// ---- Past months -----------------------------------------------------------------------------------

TEST(PastMonths, FileNamesFollowTheConfiguredOnes) {
    // The month goes before the last extension: c.tar.gz becomes c.tar-2026-03.gz. Only a dot
    // inside the file name counts, so the one in "web.d/" is ignored, and a dot that begins the
    // name starts no extension. Without an extension the month goes at the end.
    const std::pair<const char*, const char*> cases[] = {
        {"www/VEXLO.HTM", "www/VEXLO-2026-03.HTM"},
        {"VEXLO.JSON", "VEXLO-2026-03.JSON"},
        {"/opt/bbs/www/vexlo/index.html", "/opt/bbs/www/vexlo/index-2026-03.html"},
        {"scores", "scores-2026-03"},
        {"web.d/scores", "web.d/scores-2026-03"},
        {"www/.scores", "www/.scores-2026-03"},
        {"a.b/c.tar.gz", "a.b/c.tar-2026-03.gz"},
    };
    for (const auto& [configured, kept] : cases)
        EXPECT_EQ(publish::PastMonthPath(configured, 2026, 3), kept) << configured;
    EXPECT_EQ(publish::PastMonthPath("VEXLO.HTM", 2025, 12), "VEXLO-2025-12.HTM");
    EXPECT_EQ(publish::FileNameOf("www/VEXLO-2026-03.HTM"), "VEXLO-2026-03.HTM");
    EXPECT_EQ(publish::FileNameOf("VEXLO.HTM"), "VEXLO.HTM");
}

TEST(PastMonths, TheListReadsBackNewestFirstAndKeepsWhatItCannotRead) {
    const std::vector<publish::PastChampion> months = {
        {2026, 2, "  Ann  Ray", 4321}, {2025, 12, "Ren\x82", 0}, {2026, 1, "No One Yet", 0}};
    std::vector<publish::PastChampion> sorted;
    // The months are added out of order, so the newest-first order must come from WithPastMonth
    // and not from the input.
    for (const auto& m : months) sorted = publish::WithPastMonth(sorted, m);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].month, 2);
    EXPECT_EQ(sorted[2].year, 2025);
    const std::string text = publish::EncodePastMonths(sorted);
    // A line is the month, the points and the name, with one blank between them. The two blanks
    // that begin Ann Ray's name follow that separator, hence three in a row. The name stays in
    // CP437 here; it is converted when a page or JSON text is made.
    EXPECT_EQ(text, "2026-02 4321   Ann  Ray\n2026-01 0 No One Yet\n2025-12 0 Ren\x82\n");
    std::vector<std::string> notes;
    EXPECT_EQ(publish::ParsePastMonths(text, &notes), sorted);
    EXPECT_TRUE(notes.empty());

    // The same month again replaces its line.
    const auto again = publish::WithPastMonth(sorted, {2026, 2, "Bob", 7});
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].name, "Bob");

    // Reading accepts a line end with CR LF and negative points, and passes over an empty line
    // without a word. A line with month 13, points that are no number, or no name is returned
    // unread, so that the caller can write it back.
    std::vector<std::string> unread;
    const auto read = publish::ParsePastMonths(
        "2026-02 10 Ann\r\ngarbage\n2026-13 5 Bad month\n2026-03 x Bad points\n\n"
        "2026-01 -3 Neg\n2026-04 12\n",
        &notes, &unread);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], (publish::PastChampion{2026, 2, "Ann", 10}));
    EXPECT_EQ(read[1], (publish::PastChampion{2026, 1, "Neg", -3}));
    EXPECT_EQ(unread,
              (std::vector<std::string>{"garbage", "2026-13 5 Bad month", "2026-03 x Bad points", "2026-04 12"}));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_NE(notes[0].find("VEXLO.PAST line 2"), std::string::npos) << notes[0];
}

// The three months have both files, none, and a page whose name needs encoding. Only a month with
// a page name gets a link; in the JSON a file that is not there is an empty string.
TEST(WebPage, PastMonthsAreListedAndLinkedOnlyToTheirOwnFiles) {
    publish::WebFacts facts = June();
    facts.past = {{2026, 5, "Ann <Ray>", 900, "VEXLO-2026-05.HTM", "VEXLO-2026-05.JSON"},
                  {2026, 4, "Bob", 12, "", ""},
                  {2026, 3, "Carl", 7, "my scores:2026-03.htm", ""}};
    const std::string page = publish::WebPage(ThreePlayers(), facts);
    EXPECT_NE(page.find("<li><a href=\"VEXLO-2026-05.HTM\"><time datetime=\"2026-05\">May 2026</time></a>: "
                        "<span class=\"past-name\">Ann &lt;Ray&gt;</span> With <span class=\"past-points\">900</span>"),
              std::string::npos);
    // A month whose page is gone is still listed, without a link.
    EXPECT_NE(page.find("<li><time datetime=\"2026-04\">April 2026</time>: <span class=\"past-name\">Bob</span>"),
              std::string::npos);
    // The blank and the colon are percent-encoded. A bare colon in the first part of a relative
    // link would make a browser take what stands before it for a scheme.
    EXPECT_NE(page.find("<a href=\"my%20scores%3A2026-03.htm\">"), std::string::npos);
    // One link each for May and March. May's JSON file is not linked from the page.
    EXPECT_EQ(Count(page, "href="), 2u);

    const std::string json = publish::WebJson(ThreePlayers(), facts);
    EXPECT_NE(
        json.find(
            "  \"past_months\": [\n    {\"month\": \"2026-05\", \"champion\": {\"name\": \"Ann \\u003cRay\\u003e\", "
            "\"points\": 900}, \"page\": \"VEXLO-2026-05.HTM\", \"json\": \"VEXLO-2026-05.JSON\"},\n"
            "    {\"month\": \"2026-04\", \"champion\": {\"name\": \"Bob\", \"points\": 12}, \"page\": \"\", "
            "\"json\": \"\"},\n"),
        std::string::npos)
        << json;
}

// A door's first call creates the player file and runs the maintenance at once: the fresh file
// closes no month, so no past month's files or champion come of it.
TEST_F(WebFilesTest, TheFirstMaintenanceOfAFreshFileKeepsNoMonth) {
    std::filesystem::create_directory(dir.path() / "www");
    SetWeb("[web]\nhtml = www/VEXLO.HTM\njson = www/VEXLO.JSON\n");
    TheWorld().config.bulletinPath1 = TheWorld().config.bulletinPath2 = "NONE";
    TheWorld().date = state::DateState{6, 2026, 15, 15, "06-15-2026"};
    fake.date->today = "06-15-2026";
    // The same three steps as a first call: create the file, load it, then run the maintenance for
    // the same date.
    ASSERT_TRUE(store::CreatePlayerFile(state::TheWorld(), "06-15-2026"));
    ASSERT_TRUE(store::LoadPlayerTable(state::TheWorld(), nullptr));
    ASSERT_TRUE(store::ResetPlayerFile(state::TheWorld(), TheWorld().playerTable, "06-15-2026"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "www" / "VEXLO-2026-06.HTM"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "www" / "VEXLO-2026-06.JSON"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VEXLO.PAST"));
    // The current page is still written, though no month was kept.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "www" / "VEXLO.HTM"));
}

TEST_F(WebFilesTest, TheMaintenanceKeepsTheClosingMonthAndTheNewPageLinksIt) {
    std::filesystem::create_directory(dir.path() / "www");
    SetWeb("[web]\nhtml = www/VEXLO.HTM\njson = www/VEXLO.JSON\n");
    // The list already holds an older month and a line that cannot be read; both must survive when
    // June is added.
    dir.Write("VEXLO.PAST", "2026-05 777 May Winner\nnot a month\n");
    TheWorld().config.bulletinPath1 = TheWorld().config.bulletinPath2 = "NONE";
    PlayerTable june = ThreePlayers();
    june[1].playedDate = "06-01-2026";
    // The new month begins: the maintenance replaces June's table with July's.
    TheWorld().date = state::DateState{7, 2026, 1, 1, "07-01-2026"};
    fake.date->today = "07-01-2026";
    // One call has to keep June's page and JSON file, add June to the list and publish July's
    // files. The list must be extended before July's page is drawn, or the page could not show
    // June.
    ASSERT_TRUE(store::ResetPlayerFile(state::TheWorld(), june, "07-01-2026"));

    const std::string keptPage = dir.Read("www/VEXLO-2026-06.HTM");
    const std::string keptJson = dir.Read("www/VEXLO-2026-06.JSON");
    EXPECT_NE(keptPage.find("<caption>The ranking of June 2026</caption>"), std::string::npos);
    EXPECT_NE(keptPage.find("<td class=\"name\">Ann Ray</td>"), std::string::npos);
    // The link is the bare file name, without the configured "www/", because the kept page lies in
    // the same directory as the current one.
    EXPECT_NE(keptPage.find("<a href=\"VEXLO.HTM\">This month's standings</a>"), std::string::npos);
    EXPECT_NE(keptPage.find("May Winner"), std::string::npos) << "the kept page lists the months before it";
    EXPECT_NE(keptJson.find("  \"month\": \"2026-06\",\n"), std::string::npos);
    EXPECT_NE(keptJson.find("\"name\": \"Ann Ray\""), std::string::npos);

    // June's champion is the top of the closing ranking, Ann Ray with 1234, and not the name in
    // row 1, which belongs to the month before. The unreadable line moves to the end.
    EXPECT_EQ(dir.Read("VEXLO.PAST"), "2026-06 1234 Ann Ray\n2026-05 777 May Winner\nnot a month\n");

    const std::string page = dir.Read("www/VEXLO.HTM");
    const std::string json = dir.Read("www/VEXLO.JSON");
    EXPECT_NE(page.find("<caption>The ranking of July 2026</caption>"), std::string::npos);
    EXPECT_NE(page.find("<li><a href=\"VEXLO-2026-06.HTM\"><time datetime=\"2026-06\">June 2026</time></a>: "
                        "<span class=\"past-name\">Ann Ray</span> With <span class=\"past-points\">1234</span>"),
              std::string::npos)
        << page;
    // May was never kept as files here: listed, not linked.
    EXPECT_NE(page.find("<li><time datetime=\"2026-05\">May 2026</time>: <span class=\"past-name\">May Winner</span>"),
              std::string::npos);
    EXPECT_NE(json.find("{\"month\": \"2026-06\", \"champion\": {\"name\": \"Ann Ray\", \"points\": 1234}, "
                        "\"page\": \"VEXLO-2026-06.HTM\", \"json\": \"VEXLO-2026-06.JSON\"}"),
              std::string::npos);
    // The line that is no month is kept for the sysop, and named at each reading.
    ASSERT_EQ(fake.console->messages.size(), 3u);
    EXPECT_NE(fake.console->messages[0].find("VEXLO.PAST line 2"), std::string::npos) << fake.console->messages[0];
    EXPECT_NE(fake.console->messages[2].find("VEXLO.PAST line 3"), std::string::npos) << fake.console->messages[2];
}

// The maintenance itself must still succeed without a web section; just the list and the kept page
// do not come about.
TEST_F(WebFilesTest, WithoutWebTheMaintenanceKeepsNothing) {
    SetWeb("");
    TheWorld().date = state::DateState{7, 2026, 1, 1, "07-01-2026"};
    ASSERT_TRUE(store::ResetPlayerFile(state::TheWorld(), ThreePlayers(), "07-01-2026"));
    EXPECT_FALSE(dir.Exists("VEXLO.PAST"));
    EXPECT_FALSE(dir.Exists("VEXLO-2026-06.HTM"));
}

}  // namespace

namespace {

// A JSON file that would say what it says already, but for its time of writing, is left as it is:
// a large league's is megabytes. Any change writes it anew.
TEST_F(WebFilesTest, AJsonFileThatWouldSayTheSameIsNotWrittenAgain) {
    SetWeb("[web]\njson = VEXLO.JSON\n");
    PlayerTable table = ThreePlayers();
    struct Step {
        const char* written;
        long annRay;  // her points this time
        const char* fileSays;
    };
    // Each step is compared with the file the step before left. The second and fourth change
    // nothing but the time, so the file keeps the older one; the third changes Ann Ray's points,
    // so the file takes the new time along with them.
    const Step steps[] = {
        {"2026-06-15T12:00:00+00:00", 1234, "2026-06-15T12:00:00+00:00"},
        {"2026-06-15T12:05:00+00:00", 1234, "2026-06-15T12:00:00+00:00"},  // nothing changed
        {"2026-06-15T12:10:00+00:00", 1300, "2026-06-15T12:10:00+00:00"},
        {"2026-06-15T12:15:00+00:00", 1300, "2026-06-15T12:10:00+00:00"},
    };
    for (const Step& step : steps) {
        table[2] = Player("Ann Ray", step.annRay, 400, "06-14-2026", 7);
        // The time in the file follows this clock: June() carries 12:00:00 in every step, yet the
        // third step must write 12:10:00.
        fake.date->now = step.written;
        publish::WriteWebFiles(table, TheWorld(), June(), false);
        const std::string json = dir.Read("VEXLO.JSON");
        EXPECT_NE(json.find(std::string("\"written\": \"") + step.fileSays + "\""), std::string::npos)
            << step.written << ": " << json.substr(0, 200);
        EXPECT_NE(json.find("\"score\": " + std::to_string(step.annRay)), std::string::npos) << step.written;
    }
}

}  // namespace
