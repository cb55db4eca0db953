// doorkit/linkplan.cpp — the choice of the caller's line and the sysop console from the command
// line and the drop file, made without opening anything, and the log's line that tells it.
#include "doorkit/linkplan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "doorkit/kitinternal.h"

namespace doorkit {
namespace {

constexpr int kDoor32Telnet = 2;

}  // namespace

bool IsSysopAtKeyboard(const DoorOptions& options, const CallerInfo& /*caller*/) {
    // A line named with --io is the caller's, whatever else is said.
    return options.io.empty() && options.local;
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
