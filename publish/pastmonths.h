// publish/pastmonths.h — the months gone by on the web. At the monthly maintenance, before the new
// month's table replaces the closing one, the closing month's page and JSON are written once more
// under names of their own beside the current ones (VEXLO.HTM gives VEXLO-2026-03.HTM), and the
// month's champion is added to VEXLO.PAST in the door directory. The current files list every
// month VEXLO.PAST holds, newest first, and link the kept files that are still there.
//
// VEXLO.PAST is one line per month, "yyyy-mm points name": the name as the player file holds it
// (CP437, control bytes dropped, trailing blanks gone, leading ones kept) up to the end of the line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "publish/web.h"
#include "state/gamestate.h"

namespace publish {

inline constexpr const char* kPastMonthsFileName = "VEXLO.PAST";

// Where a month's copy of the file `configured` goes: "-yyyy-mm" before the file name's last
// extension ("www/VEXLO.HTM" gives "www/VEXLO-2026-03.HTM"), or after a name without one.
std::string PastMonthPath(std::string_view configured, int year, int month);
// The last part of a path: "www/VEXLO.HTM" gives "VEXLO.HTM".
std::string FileNameOf(std::string_view path);

struct PastChampion {
    int year = 2000;
    int month = 1;
    std::string name;  // CP437
    int64_t points = 0;
    bool operator==(const PastChampion&) const = default;
};

// The lines of VEXLO.PAST, newest first; a line that is no month of this form is left out with a
// note naming it, and handed back in `unread` so that a rewrite keeps it for the sysop.
std::vector<PastChampion> ParsePastMonths(std::string_view text, std::vector<std::string>* notes,
                                          std::vector<std::string>* unread = nullptr);
std::string EncodePastMonths(const std::vector<PastChampion>& months);
// `months` with `month` in its place: an earlier entry for the same month is replaced.
std::vector<PastChampion> WithPastMonth(std::vector<PastChampion> months, const PastChampion& month);
// The month a closing table's leader (row 2) won, as ResetPlayerFile makes it the champion.
PastChampion ChampionOfMonth(const formats::PlayerTable& table, int year, int month);

// The months before yyyy-mm that VEXLO.PAST holds, newest first, each with the names of its kept
// page and JSON where those files exist beside the configured ones.
std::vector<WebPastMonth> PastMonthsForWeb(const state::World& world, int year, int month);

// At the maintenance: keeps `table`, the closing month's, as its month's page and JSON, and its
// champion in VEXLO.PAST. Nothing without [web]. A file that cannot be written is a sysop note.
void KeepClosingMonth(const formats::PlayerTable& table, const state::World& world, const WebLeague* league);

}  // namespace publish
