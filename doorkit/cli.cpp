// doorkit/cli.cpp — the command line (CLI11) and the choice of line and console from it and from
// the drop file.
#include "doorkit/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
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
               host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") ==
                   std::string_view::npos;
    }
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
               std::string_view::npos &&
           host.front() != '-';
}

std::string CheckIo(const std::string& io) {
    if (std::string_view(io).substr(0, kConnectPrefix.size()) == kConnectPrefix) {
        if (SplitConnectTarget(io, nullptr, nullptr)) return {};
        return "--io=connect: needs a host and a port from 1 to 65535, such as connect:127.0.0.1:4000 (got \"" +
               io + "\")";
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

}  // namespace

std::string UsageLine() {
    return "Usage: vexlo [--io=stdio|fd:N|connect:HOST:PORT|DEVICE] [--telnet|--no-telnet] [--utf8] "
           "[--console=auto|none|TTY] [--node N] [--log FILE] [--verbose] [--dir DIR] [--help] "
           "[--version] [DROPFILE]";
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
        *host = hostPart.front() == '[' ? std::string(hostPart.substr(1, hostPart.size() - 2))
                                        : std::string(hostPart);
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

ParseOutcome ParseDoorOptions(int argc, const char* const* argv, DoorOptions& options,
                              std::ostream& out, std::ostream& err) {
    CLI::App app{"VEXLO, the daily word-game door. The BBS starts it with the drop file's path; "
                 "without one it runs a local call.",
                 "vexlo"};
    app.set_version_flag("--version", kVersion);
    app.add_option("--io", options.io,
                   "the line to the caller: stdio, fd:N (an inherited socket), connect:HOST:PORT "
                   "(a port the BBS listens on) or a serial device")
        ->type_name("stdio|fd:N|connect:HOST:PORT|DEVICE")
        ->check(CheckIo);
    bool telnetOn = false;
    bool telnetOff = false;
    auto* telnet = app.add_flag("--telnet", telnetOn, "the line speaks telnet (on by default for a DOOR32.SYS socket)");
    app.add_flag("--no-telnet", telnetOff, "the line does not speak telnet")->excludes(telnet);
    app.add_flag("--utf8", options.utf8, "the caller's terminal speaks UTF-8 instead of CP437");
    app.add_option("--console", options.console,
                   "the sysop console: auto (own terminal in a local call), none, or a terminal device")
        ->type_name("auto|none|TTY")
        ->check(CheckConsole);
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
    return ParseOutcome::kRun;
}

ParseOutcome ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                              std::ostream& err, std::string_view usage) {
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

LinkPlan PlanLink(const DoorOptions& options, const CallerInfo& caller,
                  const std::function<bool(int)>& isSocket) {
    LinkPlan plan;
    plan.utf8 = options.utf8;
    // A line named with --io is the caller's, whatever the drop file says.
    const bool local = options.io.empty() && LeadingInteger(caller.commPort) == 0;
    const bool consoleDevice = options.console != "auto" && options.console != "none";
    if (consoleDevice) {
        plan.console = LinkPlan::ConsoleAt::kDevice;
        plan.consoleDevice = options.console;
    } else if (local && options.console == "auto") {
        plan.console = LinkPlan::ConsoleAt::kOwnTerminal;
    }
    if (local) return plan;  // no line at all

    const bool door32Socket =
        caller.commType == kDoor32Telnet && caller.commHandle >= 0 && isSocket(caller.commHandle);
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
    } else if (door32Socket) {
        plan.inFd = plan.outFd = caller.commHandle;
    } else {
        plan.inFd = 0;
        plan.outFd = 1;
    }
    const bool onDoor32Socket = door32Socket && plan.line == LinkPlan::Line::kStream &&
                                plan.inFd == caller.commHandle;
    plan.telnet = options.telnet.value_or(onDoor32Socket);
    return plan;
}

bool ApplyNamedLine(const DoorOptions& options, CallerInfo& caller) {
    if (options.io.empty() || LeadingInteger(caller.commPort) != 0) return false;
    caller.commPort = "1";
    if (LeadingInteger(caller.connectSpeed) == 0) caller.connectSpeed = "Local";
    return true;
}

void NoteNamedLine(const DoorOptions& options) {
    if (options.io == "stdio") SetCallerLine({0, 1}, "");
    else if (const int fd = DescriptorOf(options.io); fd >= 0) SetCallerLine({fd}, "");
    else if (!options.io.empty()) SetCallerLine({}, options.io);
    if (options.console != "auto" && options.console != "none") SetEarlyConsole(options.console);
}

bool InstallPlatform(const DoorOptions& options, const CallerInfo& caller, std::string* error) {
    const LinkPlan plan = PlanLink(options, caller, IsSocketFd);
    Platform& platform = ThePlatform();
    platform.clock = MakeSteadyTickClock();
    platform.date = MakeSystemDate();

    std::unique_ptr<CallerChannel> channel;
    std::vector<int> lineFds;
    switch (plan.line) {
    case LinkPlan::Line::kClosed:
        channel = MakeClosedChannel();
        break;
    case LinkPlan::Line::kStream:
        if (!IsOpenFd(plan.inFd) || !IsOpenFd(plan.outFd)) {
            if (error) *error = "descriptor " + std::to_string(plan.inFd) + " for the caller's line is not open";
            return false;
        }
        channel = MakeStreamChannel(plan.inFd, plan.outFd, plan.telnet);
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
        channel = MakeStreamChannel(fd, fd, plan.telnet);
        lineFds = {fd};
        break;
    }
    }
    if (plan.utf8 && plan.line != LinkPlan::Line::kClosed) channel = MakeUtf8Channel(std::move(channel));
    SetCallerLine(lineFds, plan.line == LinkPlan::Line::kDevice ? plan.device : "");

    std::unique_ptr<Console> console;
    // The sysop's keys and the shell belong to the sysop alone: never a console on the caller's
    // own terminal, whichever way it was named.
    const bool consoleOnLine = plan.console == LinkPlan::ConsoleAt::kDevice
                                   ? IsCallerLinePath(plan.consoleDevice)
                                   : IsCallerLine(STDIN_FILENO) || IsCallerLine(STDOUT_FILENO);
    if (plan.console != LinkPlan::ConsoleAt::kNone && consoleOnLine) {
        DoorSysopNote("the console " +
                      (plan.console == LinkPlan::ConsoleAt::kDevice ? plan.consoleDevice
                                                                    : std::string("(own terminal)")) +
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
    }
    platform.channel = std::move(channel);
    platform.console = std::move(console);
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
    if (plan.utf8) line += " utf8";
    std::string console = "none";
    if (plan.console == LinkPlan::ConsoleAt::kOwnTerminal) console = "own terminal";
    if (plan.console == LinkPlan::ConsoleAt::kDevice) console = plan.consoleDevice;
    return "call start: drop file kind " + std::to_string(caller.dropFileKind) + ", caller \"" +
           caller.userName + "\", port \"" + caller.commPort + "\", speed \"" + caller.connectSpeed +
           "\", emulation \"" + caller.emulation + "\", minutes \"" + caller.minutesLeft +
           "\", node \"" + caller.nodeNumber + "\", line " + line + ", console " + console;
}

}  // namespace doorkit
