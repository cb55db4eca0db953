// doorkit/cli.cpp — the command line (CLI11) and the choice of line and console from it and from
// the drop file.
#include "doorkit/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "doorkit/kitinternal.h"
#include "doorkit/log.h"
#include "doorkit/platform/connect.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "common/version.h"

namespace doorkit {
namespace {

const std::string kVersion = std::string("vexlo ") + common::kVersion;
constexpr int kDoor32Telnet = 2;

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "fd:N" gives N; anything else -1.
int DescriptorOf(std::string_view io) {
    if (io.substr(0, 3) != "fd:" || !AllDigits(io.substr(3)) || io.size() > 12) return -1;
    return std::stoi(std::string(io.substr(3)));
}

bool IsDevicePath(std::string_view text) { return text.find('/') != std::string_view::npos; }

constexpr std::string_view kConnectPrefix = "connect:";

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

std::string CheckIo(const std::string& io) {
    if (std::string_view(io).substr(0, kConnectPrefix.size()) == kConnectPrefix) {
        if (SplitConnectTarget(io, nullptr, nullptr)) return {};
        return "--io=connect: needs a host and a port from 1 to 65535, such as connect:127.0.0.1:4000 (got \"" + io +
               "\")";
    }
    if (io == "stdio" || DescriptorOf(io) >= 0 || IsDevicePath(io)) return {};
    return "--io must be stdio, fd:N, connect:HOST:PORT or a device path such as /dev/ttyS0 (got \"" + io + "\")";
}

std::string CheckDir(const std::string& dir) {
    if (!dir.empty()) return {};
    return "--dir needs the door directory";
}

std::string CheckConsole(const std::string& console) {
    if (console == "auto" || console == "none" || IsDevicePath(console)) return {};
    return "--console must be auto, none or a terminal device such as /dev/pts/3 (got \"" + console + "\")";
}

std::string CheckNode(const std::string& node) {
    if (AllDigits(node) && node.size() <= 5) return {};
    return "--node must be a node number (got \"" + node + "\")";
}

LineTelnet TelnetOf(const LinkPlan& plan) {
    if (plan.telnet) return LineTelnet::kNegotiating;
    return plan.telnetPassive ? LineTelnet::kPassive : LineTelnet::kNone;
}

}  // namespace

std::string UsageLine() {
    return "Usage: vexlo [--io=stdio|fd:N|connect:HOST:PORT|DEVICE] [--telnet|--no-telnet] [--utf8] "
           "[--console=auto|none|TTY] [--local] [--node N] [--log FILE] [--verbose] [--dir DIR] [--help] "
           "[--version] [DROPFILE]";
}

bool DoorOptions::Gave(std::string_view key) const { return std::find(given.begin(), given.end(), key) != given.end(); }

namespace {

// A yes/no setting of VEXLO.INI: yes, true, on or 1; no, false, off or 0.
std::optional<bool> YesNo(const std::string& value) {
    std::string word;
    for (char c : value) word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (word == "yes" || word == "true" || word == "on" || word == "1") return true;
    if (word == "no" || word == "false" || word == "off" || word == "0") return false;
    return std::nullopt;
}

// What one [door] key does to the options; an empty text when it took the value, else why not.
std::string TakeDoorSetting(const std::string& key, const std::string& value, const std::string& doorDir,
                            DoorOptions& options) {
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
        options.logFile = FromStartDirectory(value, doorDir);
    } else if (key == "verbose") {
        return flag(options.verbose);
    }
    return {};
}

}  // namespace

void ApplyDoorSettings(const std::vector<DoorIniSetting>& settings, const std::string& doorDir, DoorOptions& options,
                       std::vector<std::string>& errors, std::vector<std::string>& notes) {
    for (const auto& [key, value] : settings) {
        if (key == "local") {
            // The one word that gives a call the sysop's keys and shell cannot be a standing
            // setting: every call of every node would then have them, on the caller's own line.
            notes.push_back(
                "VEXLO.INI: local in [door] is ignored; --local belongs on the command line of a "
                "call the sysop makes at this machine's own keyboard");
            continue;
        }
        if (options.Gave(key)) continue;
        if (std::string why = TakeDoorSetting(key, value, doorDir, options); !why.empty())
            errors.push_back("VEXLO.INI [door] " + why);
    }
}

bool SplitConnectTarget(const std::string& io, std::string* host, std::string* port) {
    const std::string_view text(io);
    if (text.substr(0, kConnectPrefix.size()) != kConnectPrefix) return false;
    const std::string_view target = text.substr(kConnectPrefix.size());
    const size_t colon = target.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view hostPart = target.substr(0, colon);
    const std::string_view portPart = target.substr(colon + 1);
    if (!IsHostName(hostPart) || !AllDigits(portPart) || portPart.size() > 5) return false;
    const int number = std::stoi(std::string(portPart));
    if (number < 1 || number > 65535) return false;
    if (host) {
        // getaddrinfo takes an IPv6 address without its brackets.
        *host = hostPart.front() == '[' ? std::string(hostPart.substr(1, hostPart.size() - 2)) : std::string(hostPart);
    }
    if (port) *port = std::to_string(number);
    return true;
}

std::string FromStartDirectory(const std::string& path, const std::string& startDir) {
    if (path.empty() || path.front() == '/' || startDir.empty()) return path;
    return startDir + (startDir.back() == '/' ? "" : "/") + path;
}

bool EnterDoorDirectory(const DoorOptions& options, std::string* error) {
    if (options.dir.empty() || chdir(options.dir.c_str()) == 0) return true;
    if (error) *error = "cannot change into the door directory " + options.dir + ": " + std::strerror(errno);
    return false;
}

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
        if (app.count("--" + std::string(key)) > 0) options.given.emplace_back(key);
    }
    if (telnetOn || telnetOff) options.given.emplace_back("telnet");
    if (options.local) options.given.emplace_back("local");
    return ParseOutcome::kRun;
}

ParseOutcome ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                              std::string_view usage) {
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> args;
        for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
        app.parse(args);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            app.exit(error, out, err);
            return ParseOutcome::kExitSuccess;
        }
        err << "vexlo: " << error.what() << "\n" << usage;
        return ParseOutcome::kExitFailure;
    }
    return ParseOutcome::kRun;
}

bool IsSysopAtKeyboard(const DoorOptions& options, const CallerInfo& /*caller*/) {
    // A line named with --io is the caller's, whatever else is said.
    return options.io.empty() && options.local;
}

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
    if (lineLike) SetCallerLine({STDIN_FILENO, STDOUT_FILENO}, "");
    // The line goes to the terminal: stderr when it is one (the BBS's pty, the sysop's shell),
    // else standard output when that is.
    const int fd = !isatty(STDERR_FILENO) && isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO;
    const std::string line = NoDropFileLine() + "\r\n";
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = write(fd, line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    DoorSysopNote(NoDropFileNote(environment));
}

bool StdioIsOneTerminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    struct stat in {};
    struct stat out {};
    return fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 && in.st_rdev == out.st_rdev;
}

LinkPlan PlanLink(const DoorOptions& options, const CallerInfo& caller, const std::function<bool(int)>& isSocket,
                  bool stdioTerminal) {
    LinkPlan plan;
    plan.utf8 = options.utf8;
    const bool local = IsSysopAtKeyboard(options, caller);
    const bool consoleDevice = options.console != "auto" && options.console != "none";
    if (consoleDevice) {
        plan.console = LinkPlan::ConsoleAt::kDevice;
        plan.consoleDevice = options.console;
    } else if (local && options.console == "auto") {
        plan.console = LinkPlan::ConsoleAt::kOwnTerminal;
    }
    if (local) return plan;  // no line at all

    const bool door32Socket = caller.commType == kDoor32Telnet && caller.commHandle >= 0 && isSocket(caller.commHandle);
    plan.line = LinkPlan::Line::kStream;
    if (options.io == "stdio") {
        plan.inFd = 0;
        plan.outFd = 1;
    } else if (const int fd = DescriptorOf(options.io); fd >= 0) {
        plan.inFd = plan.outFd = fd;
    } else if (SplitConnectTarget(options.io, &plan.connectHost, &plan.connectPort)) {
        plan.line = LinkPlan::Line::kConnect;
    } else if (!options.io.empty()) {
        plan.line = LinkPlan::Line::kDevice;
        plan.device = options.io;
    } else if (door32Socket && !stdioTerminal) {
        plan.inFd = plan.outFd = caller.commHandle;
    } else {
        // A socket door's standard input is /dev/null (Synchronet) or a pipe, never a terminal:
        // a terminal there is the pty of a BBS that relays the socket itself.
        if (door32Socket) plan.relayedSocket = caller.commHandle;
        plan.inFd = 0;
        plan.outFd = 1;
    }
    // A BBS's socket usually has the BBS's own telnet in front of it (Synchronet's is a passthru
    // that would show our commands to the caller as text), or is the BBS's raw telnet socket,
    // already negotiated: we only strip what arrives. --telnet: nothing in front speaks it.
    const bool onDoor32Socket = door32Socket && plan.line == LinkPlan::Line::kStream && plan.inFd == caller.commHandle;
    const bool onInheritedSocket = plan.line == LinkPlan::Line::kStream && DescriptorOf(options.io) >= 0;
    plan.telnet = options.telnet.value_or(false);
    plan.telnetPassive = !options.telnet.has_value() && (onDoor32Socket || onInheritedSocket);
    return plan;
}

std::string ApplyCallKind(const DoorOptions& options, CallerInfo& caller) {
    const bool portLocal = common::LeadingInteger(caller.commPort) == 0;
    if (IsSysopAtKeyboard(options, caller)) {
        if (portLocal) return {};
        caller.commPort = "0";
        return "--local: the call is the sysop's at this machine's keyboard, whatever the drop file says";
    }
    if (!portLocal) return {};
    caller.commPort = "1";
    if (common::LeadingInteger(caller.connectSpeed) == 0) caller.connectSpeed = "Local";
    return options.io.empty() ? "the drop file says local; without --local the call is remote on standard I/O"
                              : "the drop file says local; the call is remote on the line --io names";
}

std::string GuessLineFromArguments(int argc, const char* const* argv) {
    std::string io;
    std::string logPath;
    bool dropFile = false;
    bool local = false;
    const std::vector<std::string_view> withValue{"--io", "--console", "--node", "--log", "--dir"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        std::string_view value;
        bool isValueFlag = false;
        for (const std::string_view flag : withValue) isValueFlag = isValueFlag || name == flag;
        if (isValueFlag) {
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
    if (const int fd = DescriptorOf(io); fd >= 0) {
        SetCallerLine({fd}, "");
    } else if (IsDevicePath(io) && std::string_view(io).substr(0, kConnectPrefix.size()) != kConnectPrefix) {
        SetCallerLine({}, io);
    } else if (io == "stdio" || (io.empty() && dropFile && !local)) {
        // Started with a drop file and no line named, a door's line is its standard I/O when
        // that is a terminal or a socket (a BBS running it on a pty or a socket).
        const bool lineLike =
            isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || IsSocketFd(STDIN_FILENO) || IsSocketFd(STDOUT_FILENO);
        if (io == "stdio" || lineLike) SetCallerLine({STDIN_FILENO, STDOUT_FILENO}, "");
    }
    return logPath;
}

void NoteNamedLine(const DoorOptions& options) {
    // A drop file without --io or --local is a remote call, on standard I/O unless DOOR32.SYS
    // names a socket: until the drop file is read, standard I/O is taken for the caller's line.
    const bool remoteByDropFile = options.io.empty() && !options.local && !options.dropFile.empty();
    if (options.io == "stdio" || remoteByDropFile)
        SetCallerLine({0, 1}, "");
    else if (const int fd = DescriptorOf(options.io); fd >= 0)
        SetCallerLine({fd}, "");
    else if (!options.io.empty())
        SetCallerLine({}, options.io);
    if (options.console != "auto" && options.console != "none") SetEarlyConsole(options.console);
}

bool InstallPlatform(const DoorOptions& options, const CallerInfo& caller, std::string* error) {
    const LinkPlan plan = PlanLink(options, caller, IsSocketFd, StdioIsOneTerminal());
    Platform& platform = ThePlatform();
    platform.clock = MakeSteadyTickClock();
    platform.date = MakeSystemDate();

    std::unique_ptr<CallerChannel> channel;
    std::vector<int> lineFds;
    switch (plan.line) {
        case LinkPlan::Line::kClosed: channel = MakeClosedChannel(); break;
        case LinkPlan::Line::kStream:
            if (!IsOpenFd(plan.inFd) || !IsOpenFd(plan.outFd)) {
                if (error) *error = "descriptor " + std::to_string(plan.inFd) + " for the caller's line is not open";
                return false;
            }
            channel = MakeStreamChannel(plan.inFd, plan.outFd, TelnetOf(plan));
            lineFds = {plan.inFd, plan.outFd};
            break;
        case LinkPlan::Line::kDevice:
            channel = MakeTtyChannel(plan.device, error);
            if (!channel) return false;
            break;
        case LinkPlan::Line::kConnect: {
            // Once connected, the socket is a byte stream like an inherited one, and ends the same way.
            const int fd = ConnectToBbs(plan.connectHost, plan.connectPort, error);
            if (fd < 0) return false;
            channel = MakeStreamChannel(fd, fd, TelnetOf(plan));
            lineFds = {fd};
            break;
        }
    }
    if (plan.utf8 && plan.line != LinkPlan::Line::kClosed) channel = MakeUtf8Channel(std::move(channel));
    SetCallerLine(lineFds, plan.line == LinkPlan::Line::kDevice ? plan.device : "");

    std::unique_ptr<Console> console;
    std::string consoleNote;
    // The sysop's keys and the shell belong to the sysop alone: never a console on the caller's
    // own terminal, whichever way it was named.
    const bool consoleOnLine = plan.console == LinkPlan::ConsoleAt::kDevice
                                   ? IsCallerLinePath(plan.consoleDevice)
                                   : IsCallerLine(STDIN_FILENO) || IsCallerLine(STDOUT_FILENO);
    if (plan.console != LinkPlan::ConsoleAt::kNone && consoleOnLine) {
        DoorSysopNote(
            "the console " +
            (plan.console == LinkPlan::ConsoleAt::kDevice ? plan.consoleDevice : std::string("(own terminal)")) +
            " is the caller's line; the call goes on without a console");
    } else if (plan.console != LinkPlan::ConsoleAt::kNone) {
        // An empty name is the program's own terminal.
        const std::string tty = plan.console == LinkPlan::ConsoleAt::kDevice ? plan.consoleDevice : "";
        std::string why;
        console = MakeCursesConsole(tty, &why);
        if (!console) {
            if (error) *error = "cannot open the sysop console" + (tty.empty() ? "" : " on " + tty) + ": " + why;
            return false;
        }
        SetConsoleTerminal(tty);
        consoleNote = why;
    }
    platform.channel = std::move(channel);
    platform.console = std::move(console);
    if (!consoleNote.empty()) DoorSysopNote(consoleNote);
    return true;
}

std::string DescribeCall(const CallerInfo& caller, const LinkPlan& plan) {
    std::string line;
    switch (plan.line) {
        case LinkPlan::Line::kClosed: line = "local"; break;
        case LinkPlan::Line::kStream:
            line = plan.inFd == 0 && plan.outFd == 1 ? "stdio" : "fd:" + std::to_string(plan.inFd);
            break;
        case LinkPlan::Line::kDevice: line = plan.device; break;
        case LinkPlan::Line::kConnect: line = "connect:" + plan.connectHost + ":" + plan.connectPort; break;
    }
    if (plan.telnet) line += " telnet";
    if (plan.telnetPassive) line += " telnet-passive";
    if (plan.utf8) line += " utf8";
    if (plan.relayedSocket >= 0)
        line += " (the drop file's socket " + std::to_string(plan.relayedSocket) +
                " is left to the BBS, which relays it to this terminal)";
    std::string console = "none";
    if (plan.console == LinkPlan::ConsoleAt::kOwnTerminal) console = "own terminal";
    if (plan.console == LinkPlan::ConsoleAt::kDevice) console = plan.consoleDevice;
    return "call start: drop file kind " + std::to_string(caller.dropFileKind) + ", caller \"" + caller.userName +
           "\", port \"" + caller.commPort + "\", speed \"" + caller.connectSpeed + "\", emulation \"" +
           caller.emulation + "\", minutes \"" + caller.minutesLeft + "\", node \"" + caller.nodeNumber + "\", line " +
           line + ", console " + console;
}

}  // namespace doorkit
