// doorkit/log.h — the sysop's log of calls (--log FILE): one line per event, appended, with the
// time, the process and the node. Nothing here ever reaches the caller. Without a log file
// every function does nothing.
#pragma once
#include <string>
#include <string_view>

namespace doorkit {

// Opens (creates) the log for appending. On failure, says why in `error` and logs nothing.
bool OpenDoorLog(const std::string& path, bool verbose, std::string* error);
void CloseDoorLog();
bool DoorLogOpen();
// --verbose: the drop file's lines go into the log too.
bool DoorLogVerbose();

// One event: call start, maintenance, a save, the end of the call and its reason. Control bytes
// are shown as "?", so a name from a file cannot break the log's lines.
void DoorLog(std::string_view event);

// With --verbose, writes every line of the drop file to the log.
void DoorLogDropFile(const std::string& path);

}  // namespace doorkit
