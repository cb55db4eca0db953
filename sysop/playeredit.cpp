// sysop/playeredit.cpp — removing and renaming players in the month's player file.
#include "sysop/playeredit.h"

#include <functional>

#include "common/plaintext.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "common/atomicfile.h"
#include "formats/config.h"
#include "formats/doorini.h"
#include "common/doorlock.h"
#include "store/leaguelink.h"
#include "formats/playerfile.h"
#include "store/callmarks.h"
#include "store/playerstore.h"
#include "sysop/terminaltext.h"

namespace sysop {
namespace {

// A name as a call would store it: control bytes out, capitalised as the door shows callers,
// blank-filled to the field.
std::string StoredName(const std::string& name) {
    return common::FitField(doorkit::ProperName(common::WithoutControlBytes(name)), common::kNameWidth);
}

// Takes a row out and closes the gap, so the empty slots stay behind every player: a call looks
// for its row only up to the first empty slot.
void RemoveRow(formats::PlayerTable& table, int row) {
    const std::string monthStamp = table[row].playedDate;
    for (int n = row; n < formats::kPlayerSlots; ++n) table[n] = table[n + 1];
    table[formats::kPlayerSlots] = formats::EmptyPlayerRow();
    table[formats::kPlayerSlots].playedDate = monthStamp;
}

using Edit = std::function<EditResult(formats::PlayerTable&)>;

// A player in a call saves his own row at the end of it, and would bring back what an edit took
// out or keep his old name beside the new one.
std::string PlayingNow(const formats::PlayerRow& row) {
    const std::vector<store::CallMark> calls = store::CallsInProgress();
    const store::CallMark* call = CallOf(calls, row.playerName);
    if (!call) return {};
    return ShownName(common::WithoutPadding(row.playerName)) + " is playing on node " + call->node +
           " now; try again after the call (or give --force)";
}

// Reads the file under the lock, applies `edit`, and when it succeeds keeps the old file as the
// backup, writes the new one and the bulletins from it. Nothing is written when the edit or the
// read fails.
EditResult EditPlayerFile(state::World& world, const Edit& edit) {
    std::string error;
    if (!LoadDoorSetup(world, &error)) return {false, error};

    common::DoorDirLock lock;
    if (!lock.held()) return {false, lock.error() + "; the player file is unchanged."};
    std::string bytes;
    if (!store::LoadPlayerTable(world, &error, &bytes)) return {false, error};

    formats::PlayerTable table = world.playerTable;
    EditResult result = edit(table);
    if (!result.ok) return result;

    if (!store::KeepPlayerBackup(bytes, &error))
        return {false, "T" + error.substr(1) + "; the player file is unchanged."};
    if (!store::CommitTable(world, table, &error)) {
        return {false, "The player file could not be written (" + error + "); it is unchanged."};
    }
    world.playerTable = table;
    return result;
}

// The name the sysop typed, as CP437; false with the message when it cannot be.
bool StoredTypedName(const std::string& typed, std::string& cp437, EditResult& refusal) {
    std::string error;
    if (TypedName(typed, cp437, &error)) return true;
    refusal = {false, "The name cannot be stored: " + error + "."};
    return false;
}

}  // namespace

bool LoadDoorSetup(state::World& world, std::string* error) {
    if (!formats::ReadConfigFile(".", world.config, error)) return false;
    world.ini = formats::ReadDoorIni(".");
    for (const std::string& note : world.ini.notes) doorkit::DoorSysopNote(note);
    store::SetUpLeague(world);
    return true;
}

int FindListedPlayer(const formats::PlayerTable& table, const std::string& name) {
    const std::string wanted = StoredName(name);
    for (int row = 2; row <= formats::kPlayerSlots; ++row) {
        if (formats::IsEmptyRow(table[row])) return 0;
        if (table[row].playerName == wanted) return row;
    }
    return 0;
}

EditResult RemovePlayer(state::World& world, const std::string& typedName, bool force) {
    std::string name;
    if (EditResult refusal; !StoredTypedName(typedName, name, refusal)) return refusal;
    return EditPlayerFile(world, [&](formats::PlayerTable& table) -> EditResult {
        const int row = FindListedPlayer(table, name);
        if (row == 0) return {false, "No player named \"" + ShownName(name) + "\" this month."};
        if (const std::string playing = PlayingNow(table[row]); !force && !playing.empty())
            return {false, playing + "."};
        const std::string shown = ShownName(common::WithoutPadding(table[row].playerName));
        const std::string total = doorkit::NumText(formats::TableNumber(table[row].monthScore));
        RemoveRow(table, row);
        return {true, "Removed " + shown + " (" + total + " points) from this month's table."};
    });
}

EditResult RenamePlayer(state::World& world, const std::string& typedOld, const std::string& typedNew, bool force) {
    std::string oldName;
    std::string newName;
    if (EditResult refusal;
        !StoredTypedName(typedOld, oldName, refusal) || !StoredTypedName(typedNew, newName, refusal)) {
        return refusal;
    }
    const std::string stored = StoredName(newName);
    if (stored.find_first_not_of(' ') == std::string::npos) return {false, "The new name is empty."};
    // CP437 holds one byte a character, so this counts what the sysop typed in characters.
    if (newName.size() > static_cast<size_t>(common::kNameWidth)) {
        return {false, "The new name is longer than " + std::to_string(common::kNameWidth) + " characters."};
    }
    if (formats::IsEmptySlotName(stored))
        return {false, "A player cannot be named \"No One...\": the door keeps empty slots under that name."};
    return EditPlayerFile(world, [&](formats::PlayerTable& table) -> EditResult {
        const int row = FindListedPlayer(table, oldName);
        if (row == 0) return {false, "No player named \"" + ShownName(oldName) + "\" this month."};
        if (const int other = FindListedPlayer(table, newName); other != 0 && other != row) {
            return {false, "There already is a player named \"" + ShownName(common::WithoutPadding(stored)) +
                               "\" this month."};
        }
        if (const std::string playing = PlayingNow(table[row]); !force && !playing.empty())
            return {false, playing + "."};
        const std::string before = ShownName(common::WithoutPadding(table[row].playerName));
        table[row].playerName = stored;
        return {true, "Renamed \"" + before + "\" to \"" + ShownName(common::WithoutPadding(stored)) + "\"."};
    });
}

}  // namespace sysop
