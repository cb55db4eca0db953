// sysop/playeredit.h — the sysop's edits of the month's player file from the command line: remove
// a player, rename one, start the month over. Each edit runs under the door directory's lock,
// reads the file fresh, keeps the previous file as VEXLO.ply.bak, writes the new one atomically
// and rewrites the bulletins from it, exactly as a call's save would. A player who is in a call
// is not edited (his call's save would undo the edit) unless the sysop forces it. Names are as
// the sysop types them (sysop/terminaltext.h).
#pragma once
#include <string>

#include "state/gamestate.h"

namespace sysop {

// The table row (2..50) holding `name` as a call would match it (the drop file's name as the
// call shows it, cut or filled to 25 characters), or 0.
int FindListedPlayer(const formats::PlayerTable& table, const std::string& name);

// Reads into `world` what a save publishes by: VEXLO.CFG, VEXLO.INI and, in a league, the
// league's settings (its games per day and letter set, its packets). False with the reason when
// VEXLO.CFG cannot be read.
[[nodiscard]] bool LoadDoorSetup(state::World& world, std::string* error);

struct [[nodiscard]] EditResult {
    bool ok = false;
    std::string message;  // what was done, or why nothing was
};

// Each edit reads the door's setup and the table into `world`, which holds the table written
// after a successful edit.
EditResult RemovePlayer(state::World& world, const std::string& name, bool force = false);
EditResult RenamePlayer(state::World& world, const std::string& oldName, const std::string& newName,
                        bool force = false);

}  // namespace sysop
