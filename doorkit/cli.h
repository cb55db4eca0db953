// doorkit/cli.h — the door's command line, from which the link plan (doorkit/linkplan.h) chooses
// which line leads to the caller (none for a local call, stdio, an inherited descriptor, a serial
// device, a TCP port to connect to or the DOOR32.SYS socket), whether it speaks telnet, and where
// the sysop console is.
//   vexlo [--io=stdio|fd:N|connect:HOST:PORT|DEVICE] [--telnet|--no-telnet] [--utf8]
//         [--console=auto|none|TTY] [--local] [--node N] [--log FILE] [--verbose] [--dir DIR]
//         [--help] [--version] [DROPFILE]
// Every flag but the drop file and --dir may also stand in VEXLO.INI [door]; a flag wins.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/bbsenv.h"
#include "doorkit/kitstate.h"

namespace CLI {
class App;
}

namespace doorkit {

struct DoorOptions {
    std::string io;                // "" (decide from the drop file), "stdio", "fd:N",
                                   // "connect:HOST:PORT" or a device
    std::optional<bool> telnet;    // --telnet / --no-telnet; unset: passive on a BBS's socket
    bool utf8 = false;             // the caller's terminal speaks UTF-8 rather than CP437
    std::string console = "auto";  // "auto", "none" or a terminal device
    bool local = false;            // --local: the sysop plays at this machine's own keyboard
    std::string node;              // --node N, shown on the status line and in the log
    std::string logFile;
    bool verbose = false;
    std::string dir;  // --dir DIR: the door directory; empty: the current one
    std::string dropFile;
    // The settings the command line gave (by their [door] key: "io", "log", ...), so that a
    // setting of VEXLO.INI never overrides a flag.
    std::vector<std::string> given;

    bool Gave(std::string_view key) const;
};

enum class ParseOutcome { kRun, kExitSuccess, kExitFailure };

// Parses the command line. --help and --version print to `out` (kExitSuccess); a bad flag prints
// the reason and the usage line to `err` (kExitFailure). Nothing is opened.
[[nodiscard]] ParseOutcome ParseDoorOptions(int argc, const char* const* argv, DoorOptions& options, std::ostream& out,
                                            std::ostream& err);
std::string UsageLine();

// One `key = value` of VEXLO.INI's [door] section, as the file gave it.
using DoorIniSetting = std::pair<std::string, std::string>;

// Takes VEXLO.INI's [door] settings into `options` where the command line gave none; relative
// paths (the log) are from `doorDir`, the door directory. A value that is wrong for its key is
// refused the way the flag would be: the reason goes to `errors` and the key is left as the
// command line had it. A setting that must not stand in the file (`local`) is a note.
void ApplyDoorSettings(const std::vector<DoorIniSetting>& settings, const std::string& doorDir, DoorOptions& options,
                       std::vector<std::string>& errors, std::vector<std::string>& notes);
// Runs `app` (CLI11) over argv[1..]: --help and --version print to `out` (kExitSuccess); a bad
// command line prints "vexlo: " and the reason, then `usage`, to `err` (kExitFailure).
[[nodiscard]] ParseOutcome ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& err, std::string_view usage);

// The call's node: --node, else the drop file's, else the one the BBS's environment gives
// (WWIV_INSTANCE, SBBSNNUM) for a drop file that names none (CHAIN.TXT, an empty node line).
// Returns what the log should say when the environment gave it, else an empty text.
std::string ChooseNode(const DoorOptions& options, CallerInfo& caller, const BbsEnvironment& environment);

// A start with neither a drop file nor --local is no call: not a BBS's, not the sysop's own.
bool StartsWithoutCall(const DoorOptions& options);
// Refuses such a start: one line on the terminal vexlo runs on (whoever sits there, the sysop
// or a caller whose BBS cut the line off), and the sysop's note, naming the BBS the environment
// shows, where notes go but never on that terminal when it may be a caller's.
void RefuseStartWithoutDropFile(const BbsEnvironment& environment);

// Before the drop file is read: the line --io names is the caller's (no note for the sysop may
// go there), and so is standard I/O for a drop file without --io or --local; the terminal
// --console names is where an early error goes.
void NoteNamedLine(const DoorOptions& options);

// For a command line that did not parse: which line is probably the caller's, from what the
// arguments seem to say (--io, or a drop file without --local: standard I/O when it is a
// terminal or a socket), put in place with SetCallerLine so that the reason and the usage text
// do not land on it. Returns the --log path it names, if any.
std::string GuessLineFromArguments(int argc, const char* const* argv);

// "connect:HOST:PORT" split into its host and port; false for anything else. The host is a name
// or an IPv4 address, or an IPv6 address in brackets; the port is 1..65535.
[[nodiscard]] bool SplitConnectTarget(const std::string& io, std::string* host, std::string* port);
// "fd:N" gives N; anything else -1.
int DescriptorOf(std::string_view io);

// Paths on the command line (the drop file, the log) are the sysop's, taken from the directory
// vexlo was started in; only the door's own files live in --dir. A relative path becomes one
// from `startDir`; an absolute one, or an empty one, stays as it is.
std::string FromStartDirectory(const std::string& path, const std::string& startDir);

// Changes into --dir when one is given. On failure says why in `error` and returns false.
[[nodiscard]] bool EnterDoorDirectory(const DoorOptions& options, std::string* error);

}  // namespace doorkit
