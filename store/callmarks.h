// store/callmarks.h — who is playing now. Each call marks its node and its player in the door
// directory while it runs (VEXLO.NODEn: the process, its start time and the caller's name) and
// clears the mark at its end; a mark whose process is gone (a call killed outright) counts as no
// mark. The sysop's edits ask here before they change a player who is in a call, whose next save
// would bring back what the edit took away.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace store {

inline constexpr const char* kCallMarkPrefix = "VEXLO.NODE";

struct CallMark {
    std::string node;
    std::string name;  // CP437, as the call matches its row
    pid_t pid = 0;
    unsigned long long startTime = 0;  // the process's start, in clock ticks since boot
    std::string path;
};

// Marks this process's call on `node` for `name`; false with the reason when it cannot be
// written (the call goes on: the mark guards the sysop's edits, not the call).
[[nodiscard]] bool MarkCall(const std::string& node, const std::string& name, std::string* error);
// Clears this process's mark, if it made one.
void ClearCallMark();
// The live marks in the door directory, by node; marks of processes that are gone are left out
// (and removed where the directory lets us). A mark counts only when it is a regular file of
// the door's user (this process's, the door directory's owner or the player file's) and names a
// live process of that user running this door's program; a malformed one is removed, and
// anything else passed over, each with a line in `notes` when given.
std::vector<CallMark> CallsInProgress(std::vector<std::string>* notes = nullptr);
// The live call of the player whose stored name is `name` (blank-filled or not), if any.
const CallMark* CallOf(const std::vector<CallMark>& calls, const std::string& name);

}  // namespace store
