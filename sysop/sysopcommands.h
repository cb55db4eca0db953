// sysop/sysopcommands.h — the sysop's subcommands of vexlo, run from a shell and never in a call:
//   vexlo check [--dir DIR] [DROPFILE]     what a call would read, each item ok/warning/error
//   vexlo players [--dir DIR] [--json]     the month's table
//   vexlo remove-player NAME               take a player out of the month's table
//   vexlo rename-player OLD NEW            mend a player's name
//   vexlo reset-month --yes                run the monthly maintenance now
//   vexlo letters [DAY] [--dir DIR]        the letters of a day of this month
#pragma once
#include <iosfwd>
#include <string_view>

#include "state/gamestate.h"

namespace sysop {

// True when the first argument names one of the subcommands.
bool IsSysopCommand(std::string_view firstArgument);
// Runs the subcommand of argv[1], reading what it needs (VEXLO.CFG, VEXLO.INI, the table, today)
// into `world`. Exit status: 0 done, 1 the work failed (an error of check, an unknown player), 2
// a bad command line.
int RunSysopCommand(state::World& world, int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// The lines `vexlo --help` adds about the subcommands.
const char* SysopCommandsHelp();

}  // namespace sysop
