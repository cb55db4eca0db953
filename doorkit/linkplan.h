// doorkit/linkplan.h — the line to the caller and the sysop console a call uses, chosen from the
// command line and the drop file without opening anything (doorkit/installplatform.h opens
// them), and the log's line that tells the choice.
#pragma once
#include <functional>
#include <string>

#include "doorkit/cli.h"
#include "doorkit/kitstate.h"

namespace doorkit {

// What InstallPlatform will set up, decided without opening anything.
struct LinkPlan {
    enum class Line { kClosed, kStream, kDevice, kConnect };
    enum class ConsoleAt { kNone, kOwnTerminal, kDevice };
    Line line = Line::kClosed;
    int inFd = -1;
    int outFd = -1;
    std::string device;
    std::string connectHost;  // kConnect: the door dials HOST:PORT, where the BBS listens
    std::string connectPort;
    bool telnet = false;         // we negotiate telnet ourselves (--telnet)
    bool telnetPassive = false;  // a BBS's socket: telnet arriving is stripped, none is sent
    bool utf8 = false;
    ConsoleAt console = ConsoleAt::kNone;
    std::string consoleDevice;
    int relayedSocket = -1;  // DOOR32.SYS's socket, passed over for the terminal the BBS relays
};

// Whether the sysop is the one at the keyboard: --local alone says so. Neither a drop file that
// says "local" (BBSes write it for every door they run on the caller's own pty) nor a missing
// drop file (a BBS's field may have cut the command line off before it) is the sysop's word.
bool IsSysopAtKeyboard(const DoorOptions& options, const CallerInfo& caller);

// A call of the sysop at the keyboard has no line and the console on the program's own terminal
// unless --console says otherwise. Any other call is remote: --io wins; else a DOOR32.SYS telnet
// call (comm type 2) whose handle is an open socket uses that socket, unless standard input and
// output are one terminal (`stdioTerminal`): a BBS that runs the door on a pty and relays
// between it and the caller's socket (Talisman's older releases, MagickaBBS) leaves the socket
// open in the door and still reads it itself, so the door's line is the pty. Anything else uses
// stdio.
// A remote call has a console only when --console names a terminal. The door negotiates telnet
// only with --telnet; on the DOOR32.SYS socket and on fd:N it strips what telnet arrives
// (passive) unless --no-telnet says the line has none.
LinkPlan PlanLink(const DoorOptions& options, const CallerInfo& caller, const std::function<bool(int)>& isSocket,
                  bool stdioTerminal = false);
// Whether this process's standard input and output are one terminal.
bool StdioIsOneTerminal();

// The port text the kit goes by, made to agree with PlanLink: a remote call whose drop file
// gives port 0 ("local") gets port 1, with the speed the drop file gives on the status line, or
// "Local" when it gives none; a --local call gets port 0. Returns what it changed, for the log,
// or an empty text.
std::string ApplyCallKind(const DoorOptions& options, CallerInfo& caller);

// The call-start line of the log: the drop-file facts and the line chosen.
std::string DescribeCall(const CallerInfo& caller, const LinkPlan& plan);

}  // namespace doorkit
