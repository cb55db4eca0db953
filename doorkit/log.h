// doorkit/log.h — the sysop's record: the log of calls (--log FILE), one line per event,
// appended, with the time, the process and the node; and the notes for the sysop, which go
// wherever the sysop will read them and never to the caller. Without a log file the log
// functions do nothing.
#pragma once
#include <string>
#include <string_view>

namespace doorkit {

// Opens the log for appending; a new log is created readable by its owner only. Only a regular
// file of the door's own user with a single name is appended to: a symbolic link, a FIFO, a
// stranger's file or a hard link in its place is refused. On failure, says why in `error` and
// logs nothing.
[[nodiscard]] bool OpenDoorLog(const std::string& path, bool verbose, std::string* error);
void CloseDoorLog();
bool DoorLogOpen();
// --verbose: the drop file's lines go into the log too.
bool DoorLogVerbose();

// One event: call start, maintenance, a save, the end of the call and its reason. Bytes outside
// printable ASCII are written as \xNN, so a name from a file can neither break the log's lines
// nor put a terminal control into it.
void DoorLog(std::string_view event);
// The text with every byte outside printable ASCII as \xNN: what the log writes, and how
// `vexlo check` shows a text from a file on the sysop's terminal.
std::string Printable(std::string_view text);

// With --verbose, writes every line of the drop file to the log, its password lines (by the
// kind the path names) as ********.
void DoorLogDropFile(const std::string& path);

// A note for the sysop (a missing file, a refused save, the maintenance): always one line in the
// log, and shown on the console when there is one; without a console and without a log (or with
// a log the line could not be written to, its disk full), on stderr unless stderr is the
// caller's line, else to syslog, else (no syslog daemon listening) appended to the file of last
// resort. Each place that fails hands the note to the next one.
void DoorSysopNote(std::string_view line);

// The file of last resort: `vexlo-notes.log` in the door user's home directory ($HOME, else the
// password file's), "" when there is none.
inline constexpr const char* kLastResortNotesName = "vexlo-notes.log";
std::string LastResortNotesPath();

// For `vexlo check`, which writes nothing: whether notes appended to `path` would be taken;
// false, with `obstacle`, when they would be refused or lost (a link, a FIFO, another user's
// file, a hard link, a directory the file cannot be made in, a full disk).
[[nodiscard]] bool NotesFileTakesNotes(const std::string& path, std::string* obstacle);
// Whether a syslog daemon listens on /dev/log.
bool SyslogListening();

// The terminal --console names, for what must reach the sysop before the console is in place.
void SetEarlyConsole(const std::string& tty);
// A line for the sysop before the platform is in place (the drop-file error): on the terminal
// SetEarlyConsole named, cleared first as the local screen is, unless it is the caller's line;
// and on stderr unless stderr is the caller's line; when neither could take it and there is no
// log, the places after the log (syslog, the file of last resort).
void DoorEarlyError(std::string_view line);

// With no early console and no log: `line` once on the terminal the door was started on (its
// standard output's, else its standard input's), unless stderr is another name of that terminal
// and took the line already.
void DoorLineOnStartTerminal(std::string_view line);

// A bad command line's reason and usage text, told before anything else is in place: on
// stderr as it is, unless stderr is the caller's line (SetCallerLine from what the command line
// seems to say); then in the log `logPath` names, if any, else in syslog.
void DoorCommandLineError(std::string_view text, const std::string& logPath);

}  // namespace doorkit
