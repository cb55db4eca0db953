// store/leaguelink.h — where the game meets the league: the [league] section taken up at call
// start, the league's letters and games, the import of the other boards' packets, and this
// board's standings published after every save. A board without a league passes through each
// of these without a trace.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "state/gamestate.h"
#include "formats/doorini.h"
#include "league/packet.h"
#include "league/settings.h"

namespace store {

// Reads [league] of `world.ini` into `world.league`. A section that is incomplete, or a
// VEXLO.INI that others than its owner may read while it holds the key, leaves the board
// outside the league, with a sysop note. In a league, the league's games per day are the ones
// the call plays (`world.game.gamesPerDay`; VEXLO.CFG's stay in `world.config` as read), with
// one note when they differ, or when the letter set does.
void SetUpLeague(state::World& world);
// The league a VEXLO.INI describes, or nullopt (no [league], a key others may read, a section
// that is incomplete) with the notes that say why; the notes never hold the key. A member list
// of its own (member_list) is read at once, or with `Later` only when NeedLeagueMembers asks,
// and this board's key pair with it.
enum class MemberListRead { Now, Later };
std::optional<league::Settings> LeagueFrom(const formats::DoorIni& ini, std::vector<std::string>& notes,
                                           MemberListRead read = MemberListRead::Now);
// Reads the member list and this board's key pair into `settings`, with notes.
void TakeMemberList(league::Settings& settings, std::vector<std::string>& notes);
// Reads `league`'s member list, when it has one not read yet (sysop notes for its problems).
// Whatever shows or sends to the members asks first. Nothing without a league.
void NeedLeagueMembers(std::optional<league::Settings>& league);
// The arguments vexldat gets beyond its name: the month's seed and the letter set in a league.
std::vector<std::string> LetterGeneratorArguments(const state::World& world);
// Merges what has come in for `world`'s league and month; cheap when nothing has. The league
// bulletins follow a merge.
void ImportLeaguePackets(state::World& world);
// After a save of the player file, inside its lock: `table` as written, to `league`'s members.
void PublishLeagueStandings(std::optional<league::Settings>& league, const formats::PlayerTable& table);
// The month a player table belongs to: its maintenance stamp (row 1), else today's.
league::Month TableMonth(const formats::PlayerTable& table);
// The month of today's date.
league::Month CurrentMonth();
// `vexlo --league-import`: the import alone, for the BBS's timed events; `world` takes VEXLO.INI,
// the league and today's month. Exit status 0 when it ran (refused packets included), 1 when the
// board has no usable league, 2 when the inbound is missing, unreadable or cannot be cleared, the
// door's lock cannot be had, or the league table cannot be read or written.
int RunLeagueImport(state::World& world);

}  // namespace store
