// game/monthletters.cpp — the month's letters from VEXLO.DAT: read and checked against the
// configured games, drawn afresh by vexldat when the file is missing or damaged, and a damaged
// file kept aside for the sysop before new letters replace it.
#include "game/monthletters.h"

#include <filesystem>
#include <string>

#include "common/disk.h"
#include "common/doorlock.h"
#include "common/filelookup.h"
#include "doorkit/log.h"
#include "formats/letterfile.h"
#include "game/startfailure.h"
#include "state/gamestate.h"
#include "store/maintenance.h"

namespace game {
namespace {

// yyyy-mm-dd of today, so the kept copies of a damaged file sort by their day.
std::string SortableToday() {
    const std::string& today = state::TheWorld().date.today;  // mm-dd-yyyy
    if (today.size() < 10) return today;
    return today.substr(6, 4) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2);
}

// Moves a damaged letter file aside as NAME.bad-yyyy-mm-dd (with -2, -3, ... when that name is
// taken), so the sysop can still see what was wrong with it. False when it could not be moved.
bool KeepDamagedFile(const std::string& path, std::string* kept) {
    const std::string stem = path + ".bad-" + SortableToday();
    for (int n = 1; n < 100; ++n) {
        *kept = n == 1 ? stem : stem + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(*kept, ec))) continue;
        return common::Disk().Rename(path, *kept) == 0;
    }
    return false;
}

// Reads VEXLO.DAT (under any case). Lines must carry the segments of every configured game, and
// those segments only capitals and "*".
[[nodiscard]] formats::ReadStatus ReadLetters(formats::DayLines& lines, std::string* error) {
    const std::string path = common::ResolveFileName(formats::kLetterFileName);
    if (path.empty()) {
        *error = std::string("the letter file ") + formats::kLetterFileName + " is missing";
        return formats::ReadStatus::Missing;
    }
    const int games = state::TheWorld().game.gamesPerDay;
    const int needed = formats::kSegmentLength * games;
    const auto status = formats::ReadLetterFile(path, lines, needed, error);
    if (status != formats::ReadStatus::Ok) {
        if (error->empty()) *error = std::string("the letter file ") + path + " is too short";
        return status;
    }
    if (const int day = formats::FirstDayWithStrayCharacter(lines, needed); day != 0) {
        *error = std::string("the letter file ") + path + " holds a stray character on line " + std::to_string(day);
        return formats::ReadStatus::Short;
    }
    return formats::ReadStatus::Ok;
}

}  // namespace

void LoadMonthLetters() {
    state::World& w = state::TheWorld();
    formats::DayLines lines{};
    std::string error;
    if (ReadLetters(lines, &error) != formats::ReadStatus::Ok) {
        common::DoorDirLock lock(".");
        if (!lock.held()) FailStartup(error + "; " + lock.error() + ", so no new letters were drawn");
        error.clear();
        // Another node may have made a new file while this one waited for the lock.
        const formats::ReadStatus status = ReadLetters(lines, &error);
        if (status != formats::ReadStatus::Ok) {
            // A file that is there but damaged is the month's letters that callers before this
            // one were dealt: it is kept for the sysop before new letters replace it.
            std::string kept;
            const std::string damage = error;
            // A file that cannot be read holds the letters of the callers before this one all
            // the same; drawing over it would deal later callers other letters.
            if (status == formats::ReadStatus::Unreadable) {
                FailStartup(damage +
                            "; it is left as it is and no new letters were drawn (check its owner and "
                            "permissions)");
            }
            if (status == formats::ReadStatus::Short) {
                const std::string damaged = common::ResolveFileName(formats::kLetterFileName);
                if (damaged.empty() || !KeepDamagedFile(damaged, &kept)) {
                    FailStartup(damage + "; it could not be moved aside, so no new letters were drawn");
                }
            }
            const int generator = store::RunLetterGenerator(w);
            lines = formats::DayLines{};
            error.clear();
            if (ReadLetters(lines, &error) != formats::ReadStatus::Ok) {
                if (!kept.empty()) doorkit::DoorSysopNote(damage + "; it was kept as " + kept + ".");
                FailStartup(error);
            }
            if (!kept.empty()) {
                const std::string note =
                    damage + "; it was kept as " + kept + " and the month's letters were drawn afresh (" +
                    store::GeneratorStatusText(generator) + "): callers from now on get other letters.";
                doorkit::DoorSysopNote(note);
                doorkit::DoorLog("letter file redrawn: " + note);
            } else {
                // The month's maintenance drew this month's letters already: a file gone since
                // then held what callers before this one were dealt.
                doorkit::DoorSysopNote("letter file redrawn: " + damage +
                                       " after this month's maintenance; the month's letters were drawn afresh (" +
                                       store::GeneratorStatusText(generator) +
                                       "): callers from now on may get other letters.");
            }
        }
    }
    for (int day = 1; day <= state::kMaxDays; ++day) {
        for (int segment = 1; segment <= state::kSegmentsPerDay; ++segment) {
            w.monthLetters[day][segment] = formats::Segment(lines[day], segment);
        }
    }
}

}  // namespace game
