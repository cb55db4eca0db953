// doorkit/installplatform.cpp — the platform a call runs on, put in place as the link plan says:
// the clock, the date, the channel to the caller and the sysop console.
#include "doorkit/installplatform.h"

#include <memory>
#include <string>
#include <vector>

#include "doorkit/linkplan.h"
#include "doorkit/log.h"
#include "doorkit/platform/connect.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"

namespace doorkit {
namespace {

LineTelnet TelnetOf(const LinkPlan& plan) {
    if (plan.telnet) return LineTelnet::kNegotiating;
    return plan.telnetPassive ? LineTelnet::kPassive : LineTelnet::kNone;
}

}  // namespace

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

}  // namespace doorkit
