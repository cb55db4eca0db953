// publish/bulletins.cpp — the two bulletin files for the BBS (one drawn with CP437 box characters,
// one with @X colour codes) and the top-twelve score screen. Both show last month's champion and
// table rows 2..13, twelve lines whatever the number of players. Bulletin lines end in CR LF.
#include "publish/bulletins.h"

#include <filesystem>

#include "common/plaintext.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "common/atomicfile.h"
#include "publish/boxdraw.h"
#include "formats/playerfile.h"
#include "rules/days.h"
#include "rules/ranking.h"

namespace publish {
namespace {

using namespace box;

// A bulletin's write takes milliseconds; a temporary file this old is nobody's write any more.
inline constexpr std::chrono::seconds kBulletinTemporaryAge{10 * 60};

// Blanks that fill the champion line to the box edge after the points text.
std::string ChampionFill(const std::string& pointsText) {
    return pointsText.size() < 17 ? Blanks(17 - pointsText.size()) : std::string();
}

void WriteBulletin(const std::string& configured, const std::string& text) {
    // A bulletin the sysop has linked into the BBS's text directory stays a link: the new text
    // replaces the file it points to, beside which the temporary file is made; a link someone
    // else laid is refused by the write.
    const std::string path = BulletinPath(configured);
    if (std::string obstacle; !common::CanWriteFile(path, text.size(), &obstacle)) {
        doorkit::DoorLog("bulletin " + configured + " skipped: " + obstacle);
        doorkit::DoorSysopNote("Bulletin " + configured + " skipped: " + obstacle);
        return;
    }
    std::string why;
    // Only a temporary file too old to be a write in progress counts as left behind by a killed
    // writer: a bulletin path may be shared with another door directory, whose lock is not ours.
    if (std::string target; common::WriteTarget(path, &target, nullptr)) {
        common::RemoveLeftoverTemporaries(target, kBulletinTemporaryAge);
    }
    common::WriteOptions options;
    options.regenerable = true;  // written again from the player file at the next save
    if (common::WriteFileAtomically(path, text, &why, options)) return;
    doorkit::DoorLog("bulletin " + configured + " skipped: " + why);
    doorkit::DoorSysopNote("Bulletin " + configured + " skipped: " + why);
}

}  // namespace

ListedRow Listed(const formats::PlayerRow& row) {
    ListedRow listed;
    listed.name = common::FitField(row.playerName, common::kNameWidth);
    listed.date = common::FitField(row.lastOnDate, formats::kDateWidth);
    listed.points = formats::TableNumber(row.monthScore);
    listed.days = rules::CountPlayedDays(row.dayMarks);
    listed.average = rules::AverageScore(listed.points, listed.days);
    return listed;
}

std::string BulletinPath(const std::string& configured) {
    const std::string path = common::ResolveFileName(configured);
    return path.empty() ? configured : path;
}

bool IsNoBulletin(const std::string& path) { return path == "NONE" || path == "none"; }

std::string PlainBulletin(const formats::PlayerTable& table, const std::string& championName, long championPoints) {
    const std::string pointsText = doorkit::SignedNumText(championPoints);
    const std::string bar(1, kVertical);
    std::string out;
    out += Rule(kTopLeft, kTopRight) + kEol;
    out += kMargin + bar + Blanks(19) + " V E X L O  - Last Month Champ" + Blanks(19) + bar + kEol;
    out += Rule(kLeftTee, kRightTee) + kEol;
    out += kMargin + bar + Blanks(10) + common::InertText(common::FitField(championName, common::kNameWidth)) +
           " With " + pointsText + "  Points !" + ChampionFill(pointsText) + bar + kEol;
    out += ColumnRule(kLeftTee, kDownTee, kRightTee) + kEol;
    out += kMargin + bar + common::FitField("  Player's Name", 27) + bar + "  Last On!  " + bar + " Scores  " + bar +
           "No.Days " + bar + "Average " + bar + kEol;
    out += ColumnRule(kLeftTee, kCross, kRightTee) + kEol;
    for (int t = kFirstListedRow; t <= kLastListedRow; ++t) {
        const ListedRow r = Listed(table[t]);
        out += kMargin + bar + " " + common::InertText(r.name) + " " + bar + " " + r.date + " " + bar +
               NumberField(r.points, 8) + " " + bar + NumberField(r.days, 7) + " " + bar + NumberField(r.average, 7) +
               " " + bar + " " + kEol;
    }
    out += ColumnRule(kBottomLeft, kUpTee, kBottomRight) + kEol;
    return out;
}

std::string ColourBulletin(const formats::PlayerTable& table, const std::string& championName, long championPoints) {
    const std::string pointsText = doorkit::SignedNumText(championPoints);
    const std::string bar(1, kVertical);
    std::string out;
    out += "@X0B    " + (kTopLeft + Dashes(kInside) + kTopRight) + kEol;
    out += "@X0B    " + bar + "@X4F" + Blanks(20) + "V E X L O - Last Month Champ" + Blanks(20) + "@X0B" + bar + kEol;
    out += Rule(kLeftTee, kRightTee) + kEol;
    out += "@X0B    " + bar + " @X0C" + Blanks(9) +
           common::InertText(common::FitField(championName, common::kNameWidth)) + " With " + pointsText +
           "  Points !@X0B" + ChampionFill(pointsText) + bar + kEol;
    out += ColumnRule(kLeftTee, kDownTee, kRightTee) + kEol;
    out += "@X0B    " + bar + "@X0D" + common::FitField("  Name", 27) + "@X0B" + bar + "@X0D  Last On!  @X0B" + bar +
           "@X0D Scores  @X0B" + bar + "@X0DNo.Plays@X0B" + bar + "@X0DAverage @X0B" + bar + kEol;
    out += ColumnRule(kLeftTee, kCross, kRightTee) + kEol;
    for (int t = kFirstListedRow; t <= kLastListedRow; ++t) {
        const ListedRow r = Listed(table[t]);
        out += "    @X0B" + bar + " @X0C" + common::InertText(r.name) + " @X0B" + bar + " @X0B" + r.date + "@X0B " +
               bar + ColouredNumberField(r.points, 8, "@X0F") + "@X0B " + bar + ColouredNumberField(r.days, 7, "@X0D") +
               "@X0B " + bar + ColouredNumberField(r.average, 7, "@X0A") + " @X0B" + bar + " " + kEol;
    }
    out += ColumnRule(kBottomLeft, kUpTee, kBottomRight) + kEol;
    return out;
}

void WriteBulletins(const formats::Config& config, const formats::PlayerTable& table) {
    const std::string& name = table[1].playerName;
    const long points = formats::TableNumber(table[1].bestGame);
    if (!IsNoBulletin(config.bulletinPath1)) WriteBulletin(config.bulletinPath1, PlainBulletin(table, name, points));
    if (IsNoBulletin(config.bulletinPath2)) return;
    WriteBulletin(config.bulletinPath2, ColourBulletin(table, name, points));
}

}  // namespace publish
