// sysop/playeredit.cpp — removing and renaming players in the month's player file.
#include "sysop/playeredit.h"

#include <functional>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "common/atomicfile.h"
#include "formats/config.h"
#include "formats/doorini.h"
#include "common/doorlock.h"
#include "store/leaguelink.h"
#include "formats/playerfile.h"
#include "store/playerstore.h"

namespace game {
namespace {

// A name as a call would store it: control bytes out, capitalised as the door shows callers,
// blank-filled to the field.
std::string StoredName(const std::string& name) {
    std::string clean;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) clean += c;
    }
    return FitField(doorkit::ProperName(clean), kNameWidth);
}

// Takes a row out and closes the gap, so the empty slots stay behind every player: a call looks
// for its row only up to the first empty slot.
void RemoveRow(PlayerTable& table, int row) {
    const std::string monthStamp = table[row].playedDate;
    for (int n = row; n < kPlayerSlots; ++n) table[n] = table[n + 1];
    table[kPlayerSlots] = EmptyPlayerRow();
    table[kPlayerSlots].playedDate = monthStamp;
}

using Edit = std::function<EditResult(PlayerTable&)>;

// Reads the file under the lock, applies `edit`, and when it succeeds keeps the old file as the
// backup, writes the new one and the bulletins from it. Nothing is written when the edit or the
// read fails.
EditResult EditPlayerFile(const Edit& edit) {
    std::string error;
    if (!LoadDoorSetup(&error)) return {false, error};
    World& world = TheWorld();

    DoorDirLock lock;
    std::string bytes;
    if (!LoadPlayerTable(&error, &bytes)) return {false, error};

    PlayerTable table = world.playerTable;
    EditResult result = edit(table);
    if (!result.ok) return result;

    std::string backup = doorkit::ResolveFileName(kPlayerBackupName);
    if (backup.empty()) backup = kPlayerBackupName;
    if (!WriteFileAtomically(backup, bytes, &error)) {
        return {false, std::string("The backup ") + kPlayerBackupName + " could not be written (" + error +
                           "); the player file is unchanged."};
    }
    if (!CommitTable(table, &error)) {
        return {false, "The player file could not be written (" + error + "); it is unchanged."};
    }
    world.playerTable = table;
    return result;
}

}  // namespace

bool LoadDoorSetup(std::string* error) {
    World& world = TheWorld();
    if (!ReadConfigFile(".", world.config, error)) return false;
    world.ini = ReadDoorIni(".");
    for (const std::string& note : world.ini.notes) doorkit::DoorSysopNote(note);
    SetUpLeague();
    return true;
}

int FindListedPlayer(const PlayerTable& table, const std::string& name) {
    const std::string wanted = StoredName(name);
    for (int row = 2; row <= kPlayerSlots; ++row) {
        if (IsEmptyRow(table[row])) return 0;
        if (table[row].playerName == wanted) return row;
    }
    return 0;
}

EditResult RemovePlayer(const std::string& name) {
    return EditPlayerFile([&](PlayerTable& table) -> EditResult {
        const int row = FindListedPlayer(table, name);
        if (row == 0) return {false, "No player named \"" + name + "\" this month."};
        const std::string total = doorkit::NumText(TableNumber(table[row].monthScore));
        RemoveRow(table, row);
        return {true, "Removed " + WithoutPadding(StoredName(name)) +
                          " (" + total + " points) from this month's table."};
    });
}

EditResult RenamePlayer(const std::string& oldName, const std::string& newName) {
    const std::string stored = StoredName(newName);
    if (stored.find_first_not_of(' ') == std::string::npos) return {false, "The new name is empty."};
    if (newName.size() > static_cast<size_t>(kNameWidth)) {
        return {false, "The new name is longer than " + std::to_string(kNameWidth) + " characters."};
    }
    if (IsEmptySlotName(stored)) return {false, "A player cannot be named \"No One...\": the door keeps empty slots under that name."};
    return EditPlayerFile([&](PlayerTable& table) -> EditResult {
        const int row = FindListedPlayer(table, oldName);
        if (row == 0) return {false, "No player named \"" + oldName + "\" this month."};
        if (const int other = FindListedPlayer(table, newName); other != 0 && other != row) {
            return {false, "There already is a player named \"" + newName + "\" this month."};
        }
        table[row].playerName = stored;
        return {true, "Renamed \"" + oldName + "\" to \"" + WithoutPadding(stored) + "\"."};
    });
}

}  // namespace game
