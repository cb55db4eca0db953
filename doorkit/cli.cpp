// doorkit/cli.cpp — the command line (CLI11), VEXLO.INI's [door] settings under it, and the
// guesses at the caller's line made before the drop file is read.
#include "doorkit/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "doorkit/kitinternal.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "common/version.h"

namespace doorkit {
namespace {

const std::string kVersion = std::string("vexlo ") + common::kVersion;

// Empty text counts as no digits, so "fd:" and an empty port fail here. Signs and blanks fail too,
// which leaves std::stoi nothing it cannot read; the callers limit the length themselves so the
// number also fits an int.
bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// The limit of 12 characters leaves at most nine digits after "fd:", so the largest value is
// 999999999 and std::stoi cannot overflow. "fd:7" gives 7; "fd:" and "fd:-1" give -1. Whether the
// descriptor is open is not looked at.
int DescriptorOf(std::string_view io) {
    if (io.substr(0, 3) != "fd:" || !AllDigits(io.substr(3)) || io.size() > 12) return -1;
    return std::stoi(std::string(io.substr(3)));
}

namespace {

// A slash is the whole test, so "/dev/ttyS0" and "./line" pass while a bare "ttyS0" does not. A
// "connect:" text that holds a slash would pass as well, so callers that must tell the two apart
// look for the prefix themselves.
bool IsDevicePath(std::string_view text) { return text.find('/') != std::string_view::npos; }

constexpr std::string_view kConnectPrefix = "connect:";

// Looks only at length and characters, not at whether the name resolves or the address is well
// formed. An IPv6 address must have its brackets: in a bare "::1" the colons are refused. "[]"
// fails because more than two characters are needed.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        // An IPv6 address: hex digits, colons and dots (an embedded IPv4 tail) in brackets.
        return host.size() > 2 && host.back() == ']' &&
               host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
    }
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
               std::string_view::npos &&
           host.front() != '-';
}

// Follows CLI11's validator convention: an empty text accepts the value, any other text is the
// reason it is refused. The connect prefix is tested first, so a malformed target with a slash in
// it gets its own message instead of passing as a device path. An empty value is refused.
std::string CheckIo(const std::string& io) {
    if (std::string_view(io).substr(0, kConnectPrefix.size()) == kConnectPrefix) {
        if (SplitConnectTarget(io, nullptr, nullptr)) return {};
        return "--io=connect: needs a host and a port from 1 to 65535, such as connect:127.0.0.1:4000 (got \"" + io +
               "\")";
    }
    if (io == "stdio" || DescriptorOf(io) >= 0 || IsDevicePath(io)) return {};
    return "--io must be stdio, fd:N, connect:HOST:PORT or a device path such as /dev/ttyS0 (got \"" + io + "\")";
}

// An empty DoorOptions::dir means that no directory was given, so an explicitly empty --dir is
// refused here and cannot pass for the default.
std::string CheckDir(const std::string& dir) {
    if (!dir.empty()) return {};
    return "--dir needs the door directory";
}

std::string CheckConsole(const std::string& console) {
    if (console == "auto" || console == "none" || IsDevicePath(console)) return {};
    return "--console must be auto, none or a terminal device such as /dev/pts/3 (got \"" + console + "\")";
}

// Takes one to five digits and keeps them as text: "0" and "007" pass, and the leading zeros stay.
std::string CheckNode(const std::string& node) {
    if (AllDigits(node) && node.size() <= 5) return {};
    return "--node must be a node number (got \"" + node + "\")";
}

}  // namespace

std::string UsageLine() {
    return "Usage: vexlo [--io=stdio|fd:N|connect:HOST:PORT|DEVICE] [--telnet|--no-telnet] [--utf8] "
           "[--console=auto|none|TTY] [--local] [--node N] [--log FILE] [--verbose] [--dir DIR] [--help] "
           "[--version] [DROPFILE]";
}

// Keys are the [door] names without dashes, as ParseDoorOptions puts them in `given`; asking for
// "--io" would find nothing.
bool DoorOptions::Gave(std::string_view key) const { return std::find(given.begin(), given.end(), key) != given.end(); }

namespace {

// A yes/no setting of VEXLO.INI: yes, true, on or 1; no, false, off or 0.
std::optional<bool> YesNo(const std::string& value) {
    std::string word;
    // Lowers only A to Z, without the locale, so "Yes" and "ON" match the words below. Any other
    // word, the empty one included, comes back as nullopt and not as false, which lets the caller
    // report it.
    for (char c : value) word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (word == "yes" || word == "true" || word == "on" || word == "1") return true;
    if (word == "no" || word == "false" || word == "off" || word == "0") return false;
    return std::nullopt;
}

// What one [door] key does to the options; an empty text when it took the value, else why not.
std::string TakeDoorSetting(const std::string& key, const std::string& value, const std::string& doorDir,
                            DoorOptions& options) {
    // For the plain bool options. The target is written only after the value has been understood,
    // so a bad one leaves the option as it was.
    const auto flag = [&](bool& target) -> std::string {
        const auto yes = YesNo(value);
        if (!yes) return key + " must be yes or no (got \"" + value + "\")";
        target = *yes;
        return {};
    };
    if (key == "io") {
        if (std::string why = CheckIo(value); !why.empty()) return why;
        options.io = value;
    } else if (key == "telnet") {
        // options.telnet is an optional with a third, unset state, so it cannot go through flag(),
        // which takes a plain bool.
        const auto yes = YesNo(value);
        if (!yes) return "telnet must be yes or no (got \"" + value + "\")";
        options.telnet = *yes;
    } else if (key == "utf8") {
        return flag(options.utf8);
    } else if (key == "console") {
        if (std::string why = CheckConsole(value); !why.empty()) return why;
        options.console = value;
    } else if (key == "node") {
        if (std::string why = CheckNode(value); !why.empty()) return why;
        options.node = value;
    } else if (key == "log") {
        if (value.empty()) return "log needs a file name";
        // A relative name is joined to the door directory: "logs/door.log" under "/bbs/vexlo"
        // becomes "/bbs/vexlo/logs/door.log".
        options.logFile = FromStartDirectory(value, doorDir);
    } else if (key == "verbose") {
        return flag(options.verbose);
    }
    // A key that matches no branch also ends here with an empty text, so the caller sees no error
    // for it. A new setting needs a branch above and, if it has a flag, an entry in `given` from
    // ParseDoorOptions.
    return {};
}

}  // namespace

void ApplyDoorSettings(const std::vector<DoorIniSetting>& settings, const std::string& doorDir, DoorOptions& options,
                       std::vector<std::string>& errors, std::vector<std::string>& notes) {
    // Each setting is judged alone, so one bad value does not stop the others from being taken.
    // The loop does not add to `given`; when a key stands twice in the list, the later valid value
    // wins.
    for (const auto& [key, value] : settings) {
        if (key == "local") {
            // The one word that gives a call the sysop's keys and shell cannot be a standing
            // setting: every call of every node would then have them, on the caller's own line.
            notes.push_back(
                "VEXLO.INI: local in [door] is ignored; --local belongs on the command line of a "
                "call the sysop makes at this machine's own keyboard");
            continue;
        }
        // Asked before the value is checked: a wrong value in the file goes unreported when a flag
        // has already settled that key.
        if (options.Gave(key)) continue;
        if (std::string why = TakeDoorSetting(key, value, doorDir, options); !why.empty())
            errors.push_back("VEXLO.INI [door] " + why);
    }
}

// Both CheckIo and callers that want the parts use this, so either pointer may be null. Nothing is
// written until the host and the port have both passed, and a refused text leaves the outputs
// untouched.
bool SplitConnectTarget(const std::string& io, std::string* host, std::string* port) {
    const std::string_view text(io);
    if (text.substr(0, kConnectPrefix.size()) != kConnectPrefix) return false;
    const std::string_view target = text.substr(kConnectPrefix.size());
    // The last colon divides host from port, because an IPv6 host has colons of its own:
    // "connect:[::1]:4000" splits into "[::1]" and "4000".
    const size_t colon = target.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view hostPart = target.substr(0, colon);
    const std::string_view portPart = target.substr(colon + 1);
    // Five digits at most keep std::stoi within an int; the range test below then refuses 0 and
    // anything from 65536 to 99999.
    if (!IsHostName(hostPart) || !AllDigits(portPart) || portPart.size() > 5) return false;
    const int number = std::stoi(std::string(portPart));
    if (number < 1 || number > 65535) return false;
    if (host) {
        // getaddrinfo takes an IPv6 address without its brackets.
        *host = hostPart.front() == '[' ? std::string(hostPart.substr(1, hostPart.size() - 2)) : std::string(hostPart);
    }
    // Written from the number and not the text, so "04000" comes out as "4000".
    if (port) *port = std::to_string(number);
    return true;
}

// Purely textual: nothing is looked up, and "." or ".." stay in the result. "DOOR.SYS" from
// "/bbs/node1" becomes "/bbs/node1/DOOR.SYS", and a start directory that already ends in a slash
// gets no second one.
std::string FromStartDirectory(const std::string& path, const std::string& startDir) {
    if (path.empty() || path.front() == '/' || startDir.empty()) return path;
    return startDir + (startDir.back() == '/' ? "" : "/") + path;
}

// This moves the whole process, so a relative path opened afterwards is resolved from the door
// directory. Paths meant from the start directory must go through FromStartDirectory first.
bool EnterDoorDirectory(const DoorOptions& options, std::string* error) {
    if (options.dir.empty() || chdir(options.dir.c_str()) == 0) return true;
    if (error) *error = "cannot change into the door directory " + options.dir + ": " + std::strerror(errno);
    return false;
}

// CLI11 writes straight into the fields of `options`, so a field whose flag is absent keeps its
// default. The same Check functions serve the flags here and the file's values in TakeDoorSetting.
ParseOutcome ParseDoorOptions(int argc, const char* const* argv, DoorOptions& options, std::ostream& out,
                              std::ostream& err) {
    CLI::App app{
        "VEXLO, the daily word-game door. The BBS starts it with the drop file's path; "
        "--local starts the sysop's own call at this keyboard.",
        "vexlo"};
    app.set_version_flag("--version", kVersion);
    auto* io = app.add_option("--io", options.io,
                              "the line to the caller: stdio, fd:N (an inherited socket), connect:HOST:PORT "
                              "(a port the BBS listens on) or a serial device")
                   ->type_name("stdio|fd:N|connect:HOST:PORT|DEVICE")
                   ->check(CheckIo);
    // Two flags feed one three-state option: they are gathered in separate bools and folded into
    // options.telnet after the parse, so that giving neither leaves it unset.
    bool telnetOn = false;
    bool telnetOff = false;
    auto* telnet = app.add_flag("--telnet", telnetOn,
                                "nothing in front of the line speaks telnet: the door negotiates it itself "
                                "(a socket's telnet commands are stripped without it)");
    app.add_flag("--no-telnet", telnetOff, "the line carries no telnet at all: 0xFF is an ordinary byte")
        ->excludes(telnet);
    app.add_flag("--utf8", options.utf8, "the caller's terminal speaks UTF-8 instead of CP437");
    app.add_option("--console", options.console,
                   "the sysop console: auto (own terminal in a local call), none, or a terminal device")
        ->type_name("auto|none|TTY")
        ->check(CheckConsole);
    auto* local = app.add_flag("--local", options.local,
                               "the sysop plays at this machine's own keyboard: no line, the console here");
    // A local call has no line to a caller, so CLI11 refuses --local together with --io as a parse
    // error.
    local->excludes(io);
    app.add_option("--node", options.node, "the node number, for the status line and the log")
        ->type_name("N")
        ->check(CheckNode);
    app.add_option("--log", options.logFile, "append one line per call event to FILE")->type_name("FILE");
    app.add_flag("--verbose", options.verbose, "also log the drop file's lines");
    app.add_option("--dir", options.dir,
                   "the door directory, entered before anything is read (default: the current one)")
        ->type_name("DIR")
        ->check(CheckDir);
    app.add_option("dropfile", options.dropFile, "the BBS drop file (DORINFO1.DEF, DOOR.SYS, ...)")
        ->type_name("DROPFILE");
    if (const ParseOutcome outcome = ParseCommandLine(app, argc, argv, out, err, UsageLine() + "\n");
        outcome != ParseOutcome::kRun) {
        return outcome;
    }
    if (telnetOn) options.telnet = true;
    if (telnetOff) options.telnet = false;
    // Which settings the command line itself gave, so VEXLO.INI fills in only the others.
    for (const char* key : {"io", "utf8", "console", "node", "log", "verbose"}) {
        // Counts appearances and not changed values: "--console=auto" repeats the default but
        // still counts as given, and so beats a console setting in the file.
        if (app.count("--" + std::string(key)) > 0) options.given.emplace_back(key);
    }
    // Added by hand because two flags share this one key, and "--no-telnet" must hold off the
    // file's telnet setting just as "--telnet" does.
    if (telnetOn || telnetOff) options.given.emplace_back("telnet");
    if (options.local) options.given.emplace_back("local");
    return ParseOutcome::kRun;
}

ParseOutcome ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                              std::string_view usage) {
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> args;
        // The program name at index 0 is left out. "vexlo --node 2 DOOR.SYS" is handed over as
        // "DOOR.SYS", "2", "--node".
        for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
        app.parse(args);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version, with exit code 0. Those are answers and not
        // errors, so app.exit prints them to `out` and the caller ends with success.
        if (error.get_exit_code() == 0) {
            app.exit(error, out, err);
            return ParseOutcome::kExitSuccess;
        }
        err << "vexlo: " << error.what() << "\n" << usage;
        return ParseOutcome::kExitFailure;
    }
    return ParseOutcome::kRun;
}

// Changes only caller.nodeNumber. options.node may come from the flag or from the file's node
// setting, and either one replaces the number the drop file gave.
std::string ChooseNode(const DoorOptions& options, CallerInfo& caller, const BbsEnvironment& environment) {
    if (!options.node.empty()) {
        caller.nodeNumber = options.node;
        return {};
    }
    if (!caller.nodeNumber.empty() || environment.node.empty()) return {};
    caller.nodeNumber = environment.node;
    return "the drop file names no node; node " + environment.node + " from " + environment.nodeVariable +
           " in the environment";
}

bool StartsWithoutCall(const DoorOptions& options) {
    // Blanks alone name no file: the drop-file reader takes them for no drop file at all.
    return !options.local && options.dropFile.find_first_not_of(" \t") == std::string::npos;
}

void RefuseStartWithoutDropFile(const BbsEnvironment& environment) {
    // A terminal or a socket on standard I/O may be a caller's: the note stays off it.
    const bool lineLike =
        isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || IsSocketFd(STDIN_FILENO) || IsSocketFd(STDOUT_FILENO);
    // Must come before DoorSysopNote below, which has to know by then that standard I/O may be the
    // caller's.
    if (lineLike) SetCallerLine({STDIN_FILENO, STDOUT_FILENO}, "");
    // The line goes to the terminal: stderr when it is one (the BBS's pty, the sysop's shell),
    // else standard output when that is.
    const int fd = !isatty(STDERR_FILENO) && isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO;
    // CR and LF both, since a terminal in raw mode does not add the carriage return itself.
    const std::string line = NoDropFileLine() + "\r\n";
    size_t sent = 0;
    // write may take only part of the line or be interrupted by a signal, so the rest is sent
    // again from where it stopped. Any other failure ends the loop quietly, and the sysop's note
    // is still made.
    while (sent < line.size()) {
        const ssize_t n = write(fd, line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    DoorSysopNote(NoDropFileNote(environment));
}

std::string GuessLineFromArguments(int argc, const char* const* argv) {
    std::string io;
    std::string logPath;
    bool dropFile = false;
    bool local = false;
    // These flags may have their value in the next argument. Without this list the "2" of "--node
    // 2" would be counted as a drop file.
    const std::vector<std::string_view> withValue{"--io", "--console", "--node", "--log", "--dir"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        std::string_view value;
        bool isValueFlag = false;
        for (const std::string_view flag : withValue) isValueFlag = isValueFlag || name == flag;
        if (isValueFlag) {
            // Takes both "--io=stdio" and "--io stdio". A flag standing last with no value leaves
            // `value` empty, and the bound on i keeps the read inside argv.
            if (equals != std::string_view::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            if (name == "--io") io = value;
            if (name == "--log") logPath = value;
        } else if (arg == "--local") {
            local = true;
        } else if (!arg.empty() && arg.front() != '-') {
            dropFile = true;
        }
    }
    // A connect target sets no caller line in any of these branches: the device test leaves it out
    // by its prefix, and the last branch wants either "stdio" or no --io at all.
    if (const int fd = DescriptorOf(io); fd >= 0) {
        SetCallerLine({fd}, "");
    } else if (IsDevicePath(io) && std::string_view(io).substr(0, kConnectPrefix.size()) != kConnectPrefix) {
        SetCallerLine({}, io);
    } else if (io == "stdio" || (io.empty() && dropFile && !local)) {
        // Started with a drop file and no line named, a door's line is its standard I/O when
        // that is a terminal or a socket (a BBS running it on a pty or a socket).
        const bool lineLike =
            isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || IsSocketFd(STDIN_FILENO) || IsSocketFd(STDOUT_FILENO);
        // An explicit "stdio" is believed as it stands; when it is only inferred from a drop file,
        // a terminal or socket must be there, so output sent to a plain file or pipe is not taken
        // for a caller.
        if (io == "stdio" || lineLike) SetCallerLine({STDIN_FILENO, STDOUT_FILENO}, "");
    }
    return logPath;
}

void NoteNamedLine(const DoorOptions& options) {
    // A drop file without --io or --local is a remote call, on standard I/O unless DOOR32.SYS
    // names a socket: until the drop file is read, standard I/O is taken for the caller's line.
    const bool remoteByDropFile = options.io.empty() && !options.local && !options.dropFile.empty();
    // "stdio" is tested first because the last branch would otherwise pass it on as a path. "fd:5"
    // sets descriptor 5, and "/dev/ttyS0" goes on as a name with no descriptor. A local call
    // without --io matches no branch and sets no line.
    if (options.io == "stdio" || remoteByDropFile)
        SetCallerLine({0, 1}, "");
    else if (const int fd = DescriptorOf(options.io); fd >= 0)
        SetCallerLine({fd}, "");
    else if (!options.io.empty())
        SetCallerLine({}, options.io);
    if (options.console != "auto" && options.console != "none") SetEarlyConsole(options.console);
}

}  // namespace doorkit
