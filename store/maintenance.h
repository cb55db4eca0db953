// store/maintenance.h — the change of month, for a call's maintenance step and the sysop's
// `reset-month` alike.
#pragma once
#include <string>

#include "formats/doorini.h"
#include "state/gamestate.h"

namespace store {

// Today's date from ThePlatform()'s date source into `date`.
void TakeToday(state::DateState& date);
// Whether slot 1 of `world.playerTable` carries the maintenance stamp of `world.date`'s month
// (month and year).
bool MaintenanceDone(const state::World& world);
// The vexldat a month's change runs: the one VEXLO.INI [files] names, else the one beside the
// vexlo executable. Never one in the door directory, where anyone who may write it (the BBS's
// group, a careless mode) could lay a program that the next call, or root, would run.
struct LetterGenerator {
    std::string path;     // absolute; empty when there is none to run
    std::string where;    // how it was found, for check: "beside vexlo", "VEXLO.INI [files] vexldat"
    std::string problem;  // why there is none, when path is empty
};
LetterGenerator FindLetterGenerator(const formats::DoorIni& ini);
// The [files] key that names vexldat.
inline constexpr const char* kGeneratorIniKey = "vexldat";
// Runs vexldat for the month's letters (its output to the sysop's console or nowhere), after
// clearing what a killed vexldat left: the one `world.ini` names, with the league's arguments.
// vexldat's exit status, or -1 when it did not run. Called under the door's lock.
int RunLetterGenerator(const state::World& world);
// "vexldat exit status N" or "vexldat did not run", for the log.
std::string GeneratorStatusText(int status);
// Under the door's lock: the marker goes, vexldat draws the letters, the closing month's
// standings (`world.playerTable`) go to the league once more, and the new month's file, dated
// `world.date.today`, replaces the old one with last month's leader as champion. vexldat's exit
// status goes to `generatorStatus` (-1 when it did not run). False when the new month's file
// cannot be written: the closed month's file stays as it was, and the reason goes to `error`
// when given, else to the sysop.
[[nodiscard]] bool BeginNewMonth(state::World& world, int* generatorStatus, std::string* error = nullptr);
// Last month's champion (slot 1 of `world.playerTable`) into the caller's figures.
void TakeChampion(state::World& world);
// The sysop's "start the month over now", without a call: under the lock, last month's leader
// (the table as it stands) becomes champion, vexldat draws new letters and the table starts
// empty; the month's file is kept as VEXLO.ply.bak first. Uses the date source of
// ThePlatform(), and leaves `world` as a call would find it after the change. False with the
// reason when the lock cannot be taken or the player file or its backup cannot be read or
// written; nothing was started over then.
[[nodiscard]] bool StartMonthOver(state::World& world, std::string* error);

}  // namespace store
