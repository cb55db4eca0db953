// game/bulletins.cpp — the two bulletin files for the BBS (one drawn with CP437 box characters,
// one with @X colour codes) and the top-twelve score screen. Both show last month's champion and
// table rows 2..13, twelve lines whatever the number of players. Bulletin lines end in CR LF.
#include "game/bulletins.h"

#include <filesystem>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "game/atomicfile.h"
#include "game/boxdraw.h"
#include "game/leaguescreen.h"
#include "game/players.h"
#include "game/prompt.h"
#include "game/sysopnote.h"

namespace game {
namespace {

using namespace box;

// A bulletin's write takes milliseconds; a temporary file this old is nobody's write any more.
inline constexpr std::chrono::seconds kBulletinTemporaryAge{10 * 60};

inline constexpr int kFirstListedRow = 2;
inline constexpr int kLastListedRow = 13;

// Blanks that fill the champion line to the box edge after the points text.
std::string ChampionFill(const std::string& pointsText) {
    return pointsText.size() < 17 ? Blanks(17 - pointsText.size()) : std::string();
}

struct ListedRow {
    std::string name;   // 25 characters
    std::string date;   // 10 characters
    long points;
    int days;
    long average;
};

ListedRow Listed(const PlayerRow& row) {
    ListedRow listed;
    listed.name = FitField(row.playerName, kNameWidth);
    listed.date = FitField(row.lastOnDate, kDateWidth);
    listed.points = TableNumber(row.monthScore);
    listed.days = CountPlayedDays(row.dayMarks);
    listed.average = AverageScore(listed.points, listed.days);
    return listed;
}

void WriteBulletin(const std::string& configured, const std::string& text) {
    std::string path = doorkit::ResolveFileName(configured);
    if (path.empty()) path = configured;
    // A bulletin the sysop has linked into the BBS's text directory stays a link: the new text
    // replaces the file it points to, beside which the temporary file is made.
    path = FinalLinkTarget(path);
    // Only a temporary file too old to be a write in progress counts as left behind by a killed
    // writer: a bulletin path may be shared with another door directory, whose lock is not ours.
    RemoveLeftoverTemporaries(path, kBulletinTemporaryAge);
    std::string why;
    if (WriteFileAtomically(path, text, &why)) return;
    doorkit::DoorLog("bulletin " + configured + " skipped: " + why);
    SysopNote("Bulletin " + configured + " skipped: " + why);
}


}  // namespace

bool IsNoBulletin(const std::string& path) { return path == "NONE" || path == "none"; }

int CountPlayedDays(const std::string& marks) {
    int days = 0;
    for (size_t i = 0; i < marks.size() && i < 31; ++i) days += marks[i] == '2' ? 1 : 0;
    return days;
}

long AverageScore(long points, int days) {
    if (points == 0) return 0;
    return days >= 1 ? points / days : points;
}

std::string PlainBulletin(const PlayerTable& table, const std::string& championName, long championPoints) {
    const std::string pointsText = doorkit::SignedNumText(championPoints);
    const std::string bar(1, kVertical);
    std::string out;
    out += Rule(kTopLeft, kTopRight) + kEol;
    out += kMargin + bar + Blanks(19) + " V E X L O  - Last Month Champ" + Blanks(19) + bar + kEol;
    out += Rule(kLeftTee, kRightTee) + kEol;
    out += kMargin + bar + Blanks(10) + FitField(championName, kNameWidth) + " With " + pointsText +
           "  Points !" + ChampionFill(pointsText) + bar + kEol;
    out += ColumnRule(kLeftTee, kDownTee, kRightTee) + kEol;
    out += kMargin + bar + FitField("  Player's Name", 27) + bar + "  Last On!  " + bar + " Scores  " + bar +
           "No.Days " + bar + "Average " + bar + kEol;
    out += ColumnRule(kLeftTee, kCross, kRightTee) + kEol;
    for (int t = kFirstListedRow; t <= kLastListedRow; ++t) {
        const ListedRow r = Listed(table[t]);
        out += kMargin + bar + " " + r.name + " " + bar + " " + r.date + " " + bar + NumberField(r.points, 8) + " " +
               bar + NumberField(r.days, 7) + " " + bar + NumberField(r.average, 7) + " " + bar + " " + kEol;
    }
    out += ColumnRule(kBottomLeft, kUpTee, kBottomRight) + kEol;
    return out;
}

std::string ColourBulletin(const PlayerTable& table, const std::string& championName, long championPoints) {
    const std::string pointsText = doorkit::SignedNumText(championPoints);
    const std::string bar(1, kVertical);
    std::string out;
    out += "@X0B    " + (kTopLeft + Dashes(kInside) + kTopRight) + kEol;
    out += "@X0B    " + bar + "@X4F" + Blanks(20) + "V E X L O - Last Month Champ" + Blanks(20) + "@X0B" + bar + kEol;
    out += Rule(kLeftTee, kRightTee) + kEol;
    out += "@X0B    " + bar + " @X0C" + Blanks(9) + FitField(championName, kNameWidth) + " With " + pointsText + "  Points !@X0B" +
           ChampionFill(pointsText) + bar + kEol;
    out += ColumnRule(kLeftTee, kDownTee, kRightTee) + kEol;
    out += "@X0B    " + bar + "@X0D" + FitField("  Name", 27) + "@X0B" + bar + "@X0D  Last On!  @X0B" + bar +
           "@X0D Scores  @X0B" + bar + "@X0DNo.Plays@X0B" + bar + "@X0DAverage @X0B" + bar + kEol;
    out += ColumnRule(kLeftTee, kCross, kRightTee) + kEol;
    for (int t = kFirstListedRow; t <= kLastListedRow; ++t) {
        const ListedRow r = Listed(table[t]);
        out += "    @X0B" + bar + " @X0C" + r.name + " @X0B" + bar + " @X0B" + r.date + "@X0B " + bar +
               ColouredNumberField(r.points, 8, "@X0F") + "@X0B " + bar + ColouredNumberField(r.days, 7, "@X0D") + "@X0B " + bar +
               ColouredNumberField(r.average, 7, "@X0A") + " @X0B" + bar + " " + kEol;
    }
    out += ColumnRule(kBottomLeft, kUpTee, kBottomRight) + kEol;
    return out;
}

void WriteBulletins(const PlayerTable& table) {
    const Config& config = TheWorld().config;
    const std::string& name = table[1].playerName;
    const long points = TableNumber(table[1].bestGame);
    if (!IsNoBulletin(config.bulletinPath1)) WriteBulletin(config.bulletinPath1, PlainBulletin(table, name, points));
    if (IsNoBulletin(config.bulletinPath2)) return;
    WriteBulletin(config.bulletinPath2, ColourBulletin(table, name, points));
}

void ShowTopScores(const std::string& championName, long championPoints) {
    DrawScoreFrame();
    doorkit::DoorPrintAt("@X4F" + Blanks(20) + "V E X L O - Last Month Champ" + Blanks(20), 2, 6, 14, 6);
    PrintAt(14, 4, 6, Blanks(10) + FitField(championName, kNameWidth) + " With " + doorkit::SignedNumText(championPoints) + "  Points !");

    PrintAt(7, 6, 6, "  Name ");
    PrintAt(13, 6, 35, "Last On!");
    PrintAt(11, 6, 47, " Scores ");
    PrintAt(12, 6, 57, "No.Plays");
    PrintAt(10, 6, 66, "Average");

    for (int t = kFirstListedRow; t <= kLastListedRow; ++t) {
        const ListedRow r = Listed(TheWorld().playerTable[t]);
        const int row = t + 6;
        PrintAt(7, row, 6, r.name);
        PrintAt(13, row, 35, r.date);
        PrintAt(11, row, 47, NumberField(r.points, 8));
        PrintAt(12, row, 57, NumberField(r.days, 7));
        PrintAt(10, row, 66, NumberField(r.average, 7));
    }
}

Step OfferTopScores() {
    ClearPromptLine();
    doorkit::DoorPrintAt("View The Top 12 Scores? ", 18, 3, 12, 0);
    const bool shown = GetChoiceKey("YN") != 'N';
    if (shown) {
        const CallerState& caller = TheWorld().caller;
        ShowTopScores(caller.championName, caller.championPoints);
        doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
        doorkit::DoorGetKey();
    }
    OfferLeagueScores(shown);
    return Step::Farewell;
}

}  // namespace game
