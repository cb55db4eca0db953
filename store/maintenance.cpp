// store/maintenance.cpp — the change of month: under the door directory's lock the marker file
// goes, vexldat draws the month's letters, and the new month's player file replaces the old one
// whole with last month's leader as champion. The call's maintenance step (game/startup.cpp) and
// the sysop's `reset-month` both come here.
#include "store/maintenance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/atomicfile.h"
#include "common/doorlock.h"
#include "common/textnumber.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "formats/letterfile.h"
#include "formats/playerfile.h"
#include "store/leaguelink.h"
#include "store/playerstore.h"

namespace store {
namespace {

constexpr const char* kMarkerFileName = "VEXLMAKE.DAT";
constexpr const char* kGeneratorName = "vexldat";

using common::FieldNumber;

void DeleteMarkerFile() {
    const std::string marker = common::ResolveFileName(kMarkerFileName);
    if (marker.empty()) return;
    std::error_code ec;
    std::filesystem::remove(marker, ec);
}

}  // namespace

// vexldat writes its progress to the sysop's console (or nowhere); the caller sees only the
// maintenance message. Returns vexldat's exit status for the log, or -1 when it did not run.
// Called under the door's lock, so any temporary file of a vexldat that was killed mid-write is
// nobody's any more and goes first.
int RunLetterGenerator(const state::World& w) {
    const std::string letters = common::ResolveFileName(formats::kLetterFileName);
    for (const std::string& name : {std::string(formats::kLetterFileName), letters}) {
        if (!name.empty()) common::RemoveLeftoverTemporaries(name, std::chrono::seconds(0), formats::kTemporaryInfix);
    }
    const LetterGenerator generator = FindLetterGenerator(w.ini);
    if (generator.path.empty()) {
        doorkit::DoorSysopNote(generator.problem);
        return -1;
    }
    const std::string& path = generator.path;
    std::vector<std::string> argv{path};
    for (std::string& argument : LetterGeneratorArguments(w)) argv.push_back(std::move(argument));
    const int status = doorkit::RunShownProgram(argv);
    if (status < 0) doorkit::DoorSysopNote("cannot start " + path);
    return status;
}

// The change of month itself, under the door directory's lock: the marker goes, vexldat draws
// the new letters, and the new month's file replaces the old one whole (the old one is never
// deleted first, so a new file that cannot be written leaves the closed month as it was).
bool BeginNewMonth(state::World& w, int* generatorStatus, std::string* error) {
    DeleteMarkerFile();
    *generatorStatus = RunLetterGenerator(w);
    // The closing month's standings go to the league once more, complete.
    PublishLeagueStandings(w.league, w.playerTable);
    return ResetPlayerFile(w, w.playerTable, w.date.today, error);
}

std::string GeneratorStatusText(int status) {
    return status < 0 ? std::string(kGeneratorName) + " did not run"
                      : std::string(kGeneratorName) + " exit status " + std::to_string(status);
}

LetterGenerator FindLetterGenerator(const formats::DoorIni& ini) {
    namespace fs = std::filesystem;
    if (ini.Has("files", kGeneratorIniKey)) {
        const std::string where = std::string(formats::kDoorIniName) + " [files] " + kGeneratorIniKey;
        const std::string named = ini.Value("files", kGeneratorIniKey);
        const auto refused = [&](const std::string& why) {
            return LetterGenerator{{}, where, where + " = " + named + " " + why + "; no new letters can be drawn"};
        };
        // A relative path would be taken from the door directory, the one place it must not be.
        if (named.empty() || named.front() != '/') return refused("is not an absolute path");
        struct stat st {};
        if (::stat(named.c_str(), &st) != 0) return refused(std::string("cannot be found: ") + std::strerror(errno));
        if (!S_ISREG(st.st_mode) || ::access(named.c_str(), X_OK) != 0)
            return refused("is no program this user may run");
        // A program others may change is theirs to run as the door's user, or as root.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refused("may be changed by users other than its owner");
        return {named, where, {}};
    }
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / kGeneratorName;
        if (::access(beside.c_str(), X_OK) == 0) return {beside.string(), "beside vexlo", {}};
    }
    const std::string place = ec ? std::string("beside vexlo") : "beside vexlo (" + self.parent_path().string() + ")";
    return {{},
            {},
            std::string("cannot find ") + kGeneratorName + " " + place + ", nor is one named by " +
                formats::kDoorIniName + " [files] " + kGeneratorIniKey + "; no new letters can be drawn"};
}

bool MaintenanceDone(const state::World& w) {
    // The month and the year: a door left unused for exactly a year must still start afresh.
    const std::string& stamp = w.playerTable[1].playedDate;
    return common::DateInMonth(stamp, w.date.curMonth, w.date.curYear);
}

void TakeToday(state::DateState& date) {
    date.today = doorkit::ThePlatform().date->Today();
    date.curMonth = FieldNumber(date.today, 0, 2);
    date.playDay = FieldNumber(date.today, 3, 2);
    date.realDay = date.playDay;
    date.curYear = FieldNumber(date.today, 6, 4);
}

void TakeChampion(state::World& w) {
    w.caller.championName = w.playerTable[1].playerName;
    w.caller.championPoints = formats::TableNumber(w.playerTable[1].bestGame);
}

bool StartMonthOver(state::World& w, std::string* error) {
    TakeToday(w.date);
    common::DoorDirLock lock(".");
    if (!lock.held()) {
        if (error) *error = lock.error();
        return false;
    }
    if (!doorkit::FileExists(formats::kPlayerFileName) && !CreatePlayerFile(w, w.date.today, error)) return false;
    std::string image;
    if (!LoadPlayerTable(w, error, &image)) return false;
    // The month's standings end here for everyone: the file as it was stays beside the new one.
    if (!KeepPlayerBackup(image, error)) return false;
    int generator = -1;
    if (!BeginNewMonth(w, &generator, error)) return false;
    if (!LoadPlayerTable(w, error)) return false;
    if (!MaintenanceDone(w)) {
        if (error) *error = std::string("the new month's ") + formats::kPlayerFileName + " could not be written";
        return false;
    }
    TakeChampion(w);
    return true;
}

}  // namespace store
