// tests/cli_test.cpp — the command line and the choice of line and console, decided without
// opening anything.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>

#include "doorkit/cli.h"
#include "doorkit/linkplan.h"
#include "common/version.h"

namespace {

using doorkit::DoorOptions;
using doorkit::LinkPlan;
using doorkit::ParseOutcome;

// One row of the command line table. The test parses args, compares the result with outcome and
// then runs check on the options that were filled in. Rows that exit carry nullptr for check, so
// they say nothing about the options after a help, version or refused command line. The name
// becomes part of the test's name through the generator at the end of the table, so it has to be
// unique and made of letters and digits.
struct ParseCase {
    std::string name;
    std::vector<std::string> args;
    ParseOutcome outcome;
    std::function<void(const DoorOptions&)> check;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

// Runs the parser on a row as main would, with two string streams in place of standard output and
// standard error, so that what is printed can be compared as well.
TEST_P(ParseTest, ReadsTheFlags) {
    // The array only borrows pointers into the row's strings, which outlive the call. The program
    // name takes slot 0, so the count is 1 even for the row without arguments.
    std::vector<const char*> argv{"vexlo"};
    for (const auto& arg : GetParam().args) argv.push_back(arg.c_str());
    DoorOptions options;
    std::ostringstream out, err;
    EXPECT_EQ(doorkit::ParseDoorOptions(static_cast<int>(argv.size()), argv.data(), options, out, err),
              GetParam().outcome);
    // A refused command line has to explain itself on the error stream and leave standard output
    // empty, since standard output may be the caller's line.
    if (GetParam().outcome == ParseOutcome::kExitFailure) {
        EXPECT_NE(err.str().find("Usage: vexlo"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
    // A std::function made from nullptr is empty, and calling it would throw, hence the test
    // first.
    if (GetParam().check) GetParam().check(options);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseTest,
    testing::Values(ParseCase{"Nothing",
                              {},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) {
                                  EXPECT_EQ(o.dropFile, "");
                                  EXPECT_EQ(o.io, "");
                                  // The flag has three states. No value means that nobody chose,
                                  // which the plan treats differently from --no-telnet: on a BBS's
                                  // socket the first still strips telnet commands, the second does
                                  // not.
                                  EXPECT_FALSE(o.telnet.has_value());
                                  EXPECT_EQ(o.console, "auto");
                              }},
                    ParseCase{"DropFileOnly",
                              {"/bbs/node1/DOOR.SYS"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) { EXPECT_EQ(o.dropFile, "/bbs/node1/DOOR.SYS"); }},
                    ParseCase{"Everything",
                              {"--io=fd:5", "--telnet", "--utf8", "--console=/dev/pts/4", "--node", "3", "--log",
                               "/tmp/v.log", "--verbose", "DOOR32.SYS"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) {
                                  // The row mixes --flag=value with --flag value and puts the drop
                                  // file right after --verbose. It would fail if --verbose, which
                                  // takes no value, swallowed the next word.
                                  EXPECT_EQ(o.io, "fd:5");
                                  EXPECT_EQ(o.telnet, std::optional<bool>(true));
                                  EXPECT_TRUE(o.utf8);
                                  EXPECT_EQ(o.console, "/dev/pts/4");
                                  // The node stays text in the options although the parser insists
                                  // on a number: --node=one is refused further down.
                                  EXPECT_EQ(o.node, "3");
                                  EXPECT_EQ(o.logFile, "/tmp/v.log");
                                  EXPECT_TRUE(o.verbose);
                                  EXPECT_EQ(o.dropFile, "DOOR32.SYS");
                              }},
                    ParseCase{"IoWithSpace",
                              {"--io", "stdio"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) { EXPECT_EQ(o.io, "stdio"); }},
                    ParseCase{"Device",
                              {"--io=/dev/ttyS0"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) { EXPECT_EQ(o.io, "/dev/ttyS0"); }},
                    ParseCase{"NoTelnet",
                              {"--no-telnet"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) { EXPECT_EQ(o.telnet, std::optional<bool>(false)); }},
                    ParseCase{"ConsoleNone",
                              {"--console=none"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) { EXPECT_EQ(o.console, "none"); }},
                    ParseCase{"Help", {"--help"}, ParseOutcome::kExitSuccess, nullptr},
                    ParseCase{"Version", {"--version"}, ParseOutcome::kExitSuccess, nullptr},
                    ParseCase{"UnknownFlag", {"--bogus"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"BadIo", {"--io=serial"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"BadFd", {"--io=fd:x"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"BadConsole", {"--console=tty1"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"BadNode", {"--node=one"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"NodeWithoutValue", {"--node"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"TelnetBothWays", {"--telnet", "--no-telnet"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"TwoDropFiles", {"A.SYS", "B.SYS"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"Dir",
                              {"--dir", "/opt/bbs/doors/vexlo", "node1/DOOR.SYS"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) {
                                  EXPECT_EQ(o.dir, "/opt/bbs/doors/vexlo");
                                  // Parsing leaves the drop file's path as typed, even next to
                                  // --dir. Anchoring a relative path is the separate job of
                                  // FromStartDirectory.
                                  EXPECT_EQ(o.dropFile, "node1/DOOR.SYS");
                              }},
                    ParseCase{"DirEmpty", {"--dir="}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"DirWithoutValue", {"--dir"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"Connect",
                              {"--io=connect:127.0.0.1:4711"},
                              ParseOutcome::kRun,
                              [](const DoorOptions& o) { EXPECT_EQ(o.io, "connect:127.0.0.1:4711"); }},
                    ParseCase{"ConnectNoPort", {"--io=connect:localhost"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"ConnectPortZero", {"--io=connect:localhost:0"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{
                        "ConnectPortTooBig", {"--io=connect:localhost:65536"}, ParseOutcome::kExitFailure, nullptr},
                    ParseCase{"ConnectNoHost", {"--io=connect::4000"}, ParseOutcome::kExitFailure, nullptr},
                    // A slash would otherwise make it a device path.
                    ParseCase{"ConnectOddHost", {"--io=connect:a/b:4000"}, ParseOutcome::kExitFailure, nullptr}),
    [](const testing::TestParamInfo<ParseCase>& p) { return p.param.name; });

// Help and version were asked for, so their text belongs on standard output and the error stream
// stays empty, the reverse of a refused command line.
TEST(Parse, VersionAndHelpGoToStandardOutput) {
    for (const char* flag : {"--version", "--help"}) {
        const char* argv[] = {"vexlo", flag};
        DoorOptions options;
        std::ostringstream out, err;
        EXPECT_EQ(doorkit::ParseDoorOptions(2, argv, options, out, err), ParseOutcome::kExitSuccess);
        // The character after the two dashes tells the flags apart: 'v' looks for the program name
        // with its version, 'h' for --io as a sign that the flags are listed. The temporary string
        // lives until the whole expression is done, so its c_str() is still valid inside find.
        EXPECT_NE(out.str().find(flag[2] == 'v' ? (std::string("vexlo ") + common::kVersion).c_str() : "--io"),
                  std::string::npos)
            << out.str();
        EXPECT_EQ(err.str(), "");
    }
}

// ---- Choosing the line -----------------------------------------------------------------------

struct PlanCase {
    std::string name;
    // The port as the drop file gives it. "0" is its word for a local call, yet without --local
    // such a row still expects a remote line.
    std::string commPort;
    // Only type 2 lets the plan take the handle as the line. With type 1 and handle 7 the plan
    // stays on stdio, although the probe below would accept 7 as a socket.
    int commType;
    // A handle counts only when the probe confirms a socket: 9 is taken, while 1234 and -1 fall
    // back to stdio.
    int commHandle;
    std::vector<std::string> args;
    LinkPlan::Line line;
    // Compared for stream rows only; the -1 on closed, device and connect rows is a filler.
    int fd;  // inFd (and outFd unless stdio)
    // This is telnet with our own negotiation. Passive stripping has its own field in the plan and
    // its own test below.
    bool telnet;
    LinkPlan::ConsoleAt console;
    // It stands last and has a default so that rows with a drop file can leave it out. The
    // NoDropFile rows set it to 0.
    int dropFileKind = 9;  // 0: no drop file at all
};

class PlanTest : public testing::TestWithParam<PlanCase> {};

// Each row goes through the real parser first and then through PlanLink, so it also shows that the
// two agree on what an option's text means, such as "fd:7" or "connect:localhost:4000".
TEST_P(PlanTest, PicksLineTelnetAndConsole) {
    const PlanCase& c = GetParam();
    std::vector<const char*> argv{"vexlo"};
    for (const auto& arg : c.args) argv.push_back(arg.c_str());
    DoorOptions options;
    std::ostringstream out, err;
    // An assertion that stops the test, because a plan made from a refused command line would only
    // add misleading failures.
    ASSERT_EQ(doorkit::ParseDoorOptions(static_cast<int>(argv.size()), argv.data(), options, out, err),
              ParseOutcome::kRun);
    doorkit::CallerInfo caller;
    caller.commPort = c.commPort;
    caller.commType = c.commType;
    caller.commHandle = c.commHandle;
    caller.dropFileKind = c.dropFileKind;
    // The descriptors that the fake probe calls sockets. PlanLink gets the probe as an argument,
    // so the outcome does not depend on what the test process happens to have open.
    const std::set<int> sockets{7, 9};
    const LinkPlan plan = doorkit::PlanLink(options, caller, [&](int fd) { return sockets.count(fd) > 0; });
    EXPECT_EQ(plan.line, c.line);
    if (c.line == LinkPlan::Line::kStream) {
        EXPECT_EQ(plan.inFd, c.fd);
        // Stdio is the one stream with two descriptors: 0 for reading and 1 for writing. Any other
        // descriptor serves both ways, so handle 9 must appear as 9 and 9.
        EXPECT_EQ(plan.outFd, c.fd == 0 ? 1 : c.fd);
    }
    if (c.line == LinkPlan::Line::kConnect) {
        // Host and port can be fixed here because all connect rows use localhost:4000. A row with
        // another target would need fields of its own.
        EXPECT_EQ(plan.connectHost, "localhost");
        EXPECT_EQ(plan.connectPort, "4000");
    }
    EXPECT_EQ(plan.telnet, c.telnet);
    EXPECT_EQ(plan.console, c.console);
}

using Line = LinkPlan::Line;
using At = LinkPlan::ConsoleAt;

// The rows pin down an order of precedence: --local closes the line, then --io decides, then a
// type 2 handle that is a socket, and stdio is what remains. With port 1, type 2 and handle 9 the
// line is descriptor 9; adding --io=stdio makes it 0, and changing the handle to 1234 makes it 0
// too. The console is decided apart from the line: a device path is honoured on local and remote
// calls alike, while auto gives a terminal only with --local.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanTest,
    testing::Values(
        // No drop file is no word of the sysop's either: a BBS's field may have cut the command
        // line off before it, on the caller's pty. Only --local gives the sysop's keys.
        PlanCase{"NoDropFileIsNoSysopCall", "0", -1, -1, {}, Line::kStream, 0, false, At::kNone, 0},
        PlanCase{"NoDropFileAutoConsoleIsNone", "0", -1, -1, {"--console=auto"}, Line::kStream, 0, false, At::kNone, 0},
        PlanCase{"NoDropFileLocal", "0", -1, -1, {"--local"}, Line::kClosed, -1, false, At::kOwnTerminal, 0},
        PlanCase{"NoDropFileLocalNoConsole",
                 "0",
                 -1,
                 -1,
                 {"--local", "--console=none"},
                 Line::kClosed,
                 -1,
                 false,
                 At::kNone,
                 0},
        // A drop file that says "local" is no word of the sysop's: BBSes write it for every
        // door they run on the caller's pty.
        PlanCase{"LocalDropFileIsRemoteStdio", "0", -1, -1, {}, Line::kStream, 0, false, At::kNone},
        PlanCase{"LocalDropFileAutoConsoleIsNone", "0", 0, -1, {"--console=auto"}, Line::kStream, 0, false, At::kNone},
        PlanCase{"LocalFlag", "0", -1, -1, {"--local"}, Line::kClosed, -1, false, At::kOwnTerminal},
        PlanCase{"LocalFlagOverARemoteDropFile", "1", -1, -1, {"--local"}, Line::kClosed, -1, false, At::kOwnTerminal},
        PlanCase{"LocalFlagNoConsole", "0", -1, -1, {"--local", "--console=none"}, Line::kClosed, -1, false, At::kNone},
        // A line named with --io is the caller's, whatever the drop file says.
        PlanCase{"LocalDropFileWithIoIsRemote", "0", -1, -1, {"--io=fd:7"}, Line::kStream, 7, false, At::kNone},
        PlanCase{"LocalDropFileWithStdioIsRemote", "0", -1, -1, {"--io=stdio"}, Line::kStream, 0, false, At::kNone},
        PlanCase{"LocalCallConsoleOnATty",
                 "0",
                 -1,
                 -1,
                 {"--local", "--console=/dev/pts/9"},
                 Line::kClosed,
                 -1,
                 false,
                 At::kDevice},
        PlanCase{
            "LocalDropFileConsoleOnATty", "0", -1, -1, {"--console=/dev/pts/9"}, Line::kStream, 0, false, At::kDevice},
        PlanCase{"RemoteDefaultsToStdio", "1", -1, -1, {}, Line::kStream, 0, false, At::kNone},
        PlanCase{"RemoteStdioTelnet", "1", -1, -1, {"--telnet"}, Line::kStream, 0, true, At::kNone},
        PlanCase{"RemoteFd", "1", -1, -1, {"--io=fd:7"}, Line::kStream, 7, false, At::kNone},
        PlanCase{"RemoteFdTelnet", "1", -1, -1, {"--io=fd:7", "--telnet"}, Line::kStream, 7, true, At::kNone},
        PlanCase{"RemoteDevice", "2", -1, -1, {"--io=/dev/ttyUSB0"}, Line::kDevice, -1, false, At::kNone},
        PlanCase{"RemoteConsoleOnATty", "1", -1, -1, {"--console=/dev/pts/3"}, Line::kStream, 0, false, At::kDevice},
        PlanCase{"RemoteAutoConsoleIsNone", "1", -1, -1, {"--console=auto"}, Line::kStream, 0, false, At::kNone},
        PlanCase{"Door32Socket", "1", 2, 9, {}, Line::kStream, 9, false, At::kNone},
        PlanCase{"Door32SocketTelnet", "1", 2, 9, {"--telnet"}, Line::kStream, 9, true, At::kNone},
        PlanCase{"Door32SocketNoTelnet", "1", 2, 9, {"--no-telnet"}, Line::kStream, 9, false, At::kNone},
        PlanCase{"Door32SocketNamedByIo", "1", 2, 9, {"--io=fd:9"}, Line::kStream, 9, false, At::kNone},
        PlanCase{"Door32SocketButIoWins", "1", 2, 9, {"--io=stdio"}, Line::kStream, 0, false, At::kNone},
        PlanCase{"Door32NoHandle", "1", 2, -1, {}, Line::kStream, 0, false, At::kNone},
        PlanCase{"Door32DummyHandle", "1", 2, 1234, {}, Line::kStream, 0, false, At::kNone},
        PlanCase{"Door32Serial", "1", 1, 7, {}, Line::kStream, 0, false, At::kNone},
        PlanCase{"Connect", "1", -1, -1, {"--io=connect:localhost:4000"}, Line::kConnect, -1, false, At::kNone},
        PlanCase{"ConnectTelnet",
                 "1",
                 -1,
                 -1,
                 {"--io=connect:localhost:4000", "--telnet"},
                 Line::kConnect,
                 -1,
                 true,
                 At::kNone},
        PlanCase{"ConnectWinsOverDoor32Socket",
                 "1",
                 2,
                 9,
                 {"--io=connect:localhost:4000"},
                 Line::kConnect,
                 -1,
                 false,
                 At::kNone}),
    [](const testing::TestParamInfo<PlanCase>& p) { return p.param.name; });

// Telnet commands are stripped on a BBS's socket (DOOR32.SYS or fd:N) without our own
// negotiation; --telnet negotiates, --no-telnet takes the bytes as they are, and stdio, a
// device and a connection the door makes carry none unless --telnet says so.
TEST(PlanLink, PassiveTelnetOnABbsSocket) {
    // The two expectations exclude each other in these rows: a line is negotiated, or stripped
    // quietly, or taken as it is, but never both negotiated and stripped.
    struct Case {
        std::vector<std::string> args;
        int commType;
        bool telnet;
        bool passive;
    };
    // The rows without arguments show what the comm type does alone: type 2 leads to socket 9 and
    // passive stripping, while -1 falls back to stdio and leaves the bytes alone. With --io=stdio
    // even type 2 gives no stripping, because the line chosen counts and not the one the drop file
    // offers.
    const Case cases[] = {
        {{}, 2, false, true},
        {{"--io=fd:7"}, -1, false, true},
        {{"--io=fd:7", "--telnet"}, -1, true, false},
        {{"--io=fd:7", "--no-telnet"}, -1, false, false},
        {{"--no-telnet"}, 2, false, false},
        {{"--telnet"}, 2, true, false},
        {{}, -1, false, false},
        {{"--io=stdio"}, 2, false, false},
        {{"--io=/dev/ttyS0"}, -1, false, false},
        {{"--io=connect:localhost:4000"}, -1, false, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"vexlo"};
        for (const auto& arg : c.args) argv.push_back(arg.c_str());
        DoorOptions options;
        std::ostringstream out, err;
        // A failed ASSERT leaves the whole test and not just this round of the loop, so the rows
        // after it would not run.
        ASSERT_EQ(doorkit::ParseDoorOptions(static_cast<int>(argv.size()), argv.data(), options, out, err),
                  ParseOutcome::kRun);
        doorkit::CallerInfo caller;
        caller.commPort = "1";
        caller.commType = c.commType;
        // The handle follows from the type. Only type 2 rows offer 9, so in the others the line
        // can come from --io or the stdio fallback alone.
        caller.commHandle = c.commType == 2 ? 9 : -1;
        // The probe accepts both the 7 that --io names and the 9 from the drop file, so the rows
        // differ by where the socket came from and not by whether it is one.
        const LinkPlan plan = doorkit::PlanLink(options, caller, [](int fd) { return fd == 7 || fd == 9; });
        // The row without arguments needs a label of its own, since args[0] does not exist there.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(plan.telnet, c.telnet) << what << " type " << c.commType;
        EXPECT_EQ(plan.telnetPassive, c.passive) << what << " type " << c.commType;
    }
}

// The port the kit goes by agrees with the plan: a remote call whose drop file says "local"
// gets port 1 (the status line the drop file's speed, or "Local" without one); --local gets 0.
TEST(ApplyCallKind, MakesThePortAgreeWithTheLine) {
    // The first port and speed are what the drop file said, the later pair what the kit must go by
    // afterwards. The flag changed tells whether a message about it is expected.
    struct Case {
        std::vector<std::string> args;
        const char* port;
        const char* speed;
        bool changed;
        const char* portAfter;
        const char* speedAfter;
        // Only the last two rows set this to 0. They show that a start without a drop file follows
        // the same rule: port 0 becomes 1 unless --local is given.
        int dropFileKind = 9;
    };
    // The speed is replaced only when port 0 is raised to 1 and the text has no usable rate: "0
    // BAUD,N,8,1", " Baud" and the empty text become "Local", while "38400 Baud" stays. Port "2"
    // with "0 Baud" keeps both, because the port was already a remote one. In the other direction,
    // --local turns port 1 into 0 and leaves the speed as it was.
    const Case cases[] = {
        {{"--io=stdio"}, "0", "38400 Baud", true, "1", "38400 Baud"},
        {{"--io=fd:5"}, "0", "0 BAUD,N,8,1", true, "1", "Local"},
        {{"--io=stdio"}, "0", " Baud", true, "1", "Local"},
        {{"--io=stdio"}, "0", "", true, "1", "Local"},
        {{"--io=stdio"}, "2", "0 Baud", false, "2", "0 Baud"},
        {{}, "0", "38400 Baud", true, "1", "38400 Baud"},
        {{}, "1", "38400 Baud", false, "1", "38400 Baud"},
        {{"--local"}, "0", "0 BAUD,N,8,1", false, "0", "0 BAUD,N,8,1"},
        {{"--local"}, "1", "38400 Baud", true, "0", "38400 Baud"},
        {{}, "0", "0 BAUD,N,8,1", true, "1", "Local", 0},
        {{"--local"}, "0", "0 BAUD,N,8,1", false, "0", "0 BAUD,N,8,1", 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"vexlo"};
        for (const auto& arg : c.args) argv.push_back(arg.c_str());
        DoorOptions options;
        std::ostringstream out, err;
        ASSERT_EQ(doorkit::ParseDoorOptions(static_cast<int>(argv.size()), argv.data(), options, out, err),
                  ParseOutcome::kRun);
        doorkit::CallerInfo caller;
        caller.dropFileKind = c.dropFileKind;
        caller.commPort = c.port;
        caller.connectSpeed = c.speed;
        // ApplyCallKind edits the caller in place and returns a text that is empty when nothing
        // had to change. The call therefore has to come before the two comparisons below.
        EXPECT_EQ(!doorkit::ApplyCallKind(options, caller).empty(), c.changed) << c.port;
        EXPECT_EQ(caller.commPort, c.portAfter) << c.port;
        EXPECT_EQ(caller.connectSpeed, c.speedAfter) << c.speed;
    }
}

// VEXLO.INI [door] fills in what the command line left out; a flag wins; a wrong value is
// refused as the flag would be; `local` never comes from the file.
TEST(ApplyDoorSettings, FillsInWhatTheCommandLineLeftOut) {
    // The flag sets node 3 so that it can compete with the 7 in the settings. The other settings
    // meet options that the command line left alone.
    const char* argv[] = {"vexlo", "--node", "3", "DOOR32.SYS"};
    DoorOptions options;
    std::ostringstream out, err;
    ASSERT_EQ(doorkit::ParseDoorOptions(4, argv, options, out, err), ParseOutcome::kRun);
    std::vector<std::string> errors, notes;
    doorkit::ApplyDoorSettings({{"log", "vexlo.log"},
                                {"node", "7"},
                                {"io", "stdio"},
                                {"telnet", "no"},
                                {"utf8", "yes"},
                                {"console", "/dev/pts/4"},
                                {"local", "yes"},
                                {"verbose", "on"}},
                               "/opt/door", options, errors, notes);
    // A relative log path is anchored in the door's directory, the second argument. The absolute
    // path in the second half of the test is kept as it is.
    EXPECT_EQ(options.logFile, "/opt/door/vexlo.log");
    EXPECT_EQ(options.node, "3");
    EXPECT_EQ(options.io, "stdio");
    EXPECT_EQ(options.telnet, std::optional<bool>(false));
    EXPECT_TRUE(options.utf8);
    EXPECT_EQ(options.console, "/dev/pts/4");
    // Taken from the file, this would apply to every start, and --local closes the line even over
    // a remote drop file: every caller of the BBS would be cut off.
    EXPECT_FALSE(options.local);
    EXPECT_TRUE(options.verbose);
    EXPECT_TRUE(errors.empty());
    // Of the eight settings just one leaves a note, although both node and local were passed over.
    ASSERT_EQ(notes.size(), 1u);

    // Fresh options, so that an empty field afterwards proves that the refused value was not
    // stored.
    DoorOptions bad;
    errors.clear();
    doorkit::ApplyDoorSettings({{"node", "abc"}, {"io", "serial"}, {"utf8", "maybe"}, {"log", "/var/log/v.log"}},
                               "/opt/door", bad, errors, notes);
    // One error for each bad value: abc, serial and maybe. A bad setting does not stop the others,
    // so the valid log path after them still gets through.
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(bad.node, "");
    EXPECT_EQ(bad.io, "");
    EXPECT_EQ(bad.logFile, "/var/log/v.log");
}

// One flag says that there is no caller's line and the other names one. The parser refuses the
// pair instead of ranking them, which is why the plan table has no row with both.
TEST(Parse, LocalExcludesIo) {
    const char* argv[] = {"vexlo", "--local", "--io=stdio", "DOOR32.SYS"};
    DoorOptions options;
    std::ostringstream out, err;
    EXPECT_EQ(doorkit::ParseDoorOptions(4, argv, options, out, err), ParseOutcome::kExitFailure);
}

// Looks for pieces of the text and not for the whole, so the wording around them may change. The
// quotes around the drop file's values are part of what is expected.
TEST(DescribeCall, NamesTheCallerAndTheLine) {
    doorkit::CallerInfo caller;
    caller.userName = "Jane Caller";
    caller.commPort = "1";
    caller.minutesLeft = "60";
    LinkPlan plan;
    plan.line = LinkPlan::Line::kStream;
    // One descriptor for both directions is described by a single number, and the telnet word
    // follows it.
    plan.inFd = plan.outFd = 5;
    plan.telnet = true;
    const std::string text = doorkit::DescribeCall(caller, plan);
    EXPECT_NE(text.find("\"Jane Caller\""), std::string::npos) << text;
    EXPECT_NE(text.find("fd:5 telnet"), std::string::npos) << text;
    EXPECT_NE(text.find("minutes \"60\""), std::string::npos) << text;
}

TEST(DescribeCall, NamesTheBbsPortTheDoorConnectedTo) {
    doorkit::CallerInfo caller;
    caller.commPort = "1";
    caller.nodeNumber = "4";
    LinkPlan plan;
    plan.line = LinkPlan::Line::kConnect;
    plan.connectHost = "::1";
    plan.connectPort = "4000";
    const std::string text = doorkit::DescribeCall(caller, plan);
    // The host is shown without brackets: "connect:" plus "::1" plus ":4000". This form is for
    // reading only, as SplitConnectTarget refuses it as input. The comma right after the port
    // shows that no telnet word was added.
    EXPECT_NE(text.find("line connect:::1:4000,"), std::string::npos) << text;
    EXPECT_NE(text.find("node \"4\""), std::string::npos) << text;
}

// The parser only tells whether an --io value is accepted. This test also checks the two parts
// that come out of it.
TEST(ConnectTarget, SplitsHostAndPort) {
    struct Case {
        const char* io;
        bool ok;
        const char* host;
        const char* port;
    };
    // The parts come out in plain form: the brackets of "[::1]" are gone and port "04000" has
    // become "4000". The refused rows cover an empty, negative or too long port, a host with a
    // leading dash or a blank, and values that are no connect target at all.
    const Case cases[] = {
        {"connect:127.0.0.1:4000", true, "127.0.0.1", "4000"},
        {"connect:localhost:1", true, "localhost", "1"},
        {"connect:bbs.example.org:65535", true, "bbs.example.org", "65535"},
        {"connect:[::1]:4000", true, "::1", "4000"},
        {"connect:localhost:04000", true, "localhost", "4000"},
        {"connect:::1:4000", false, "", ""},  // an IPv6 address needs its brackets
        {"connect:localhost:", false, "", ""},
        {"connect:localhost:-1", false, "", ""},
        {"connect:localhost:123456", false, "", ""},
        {"connect:-x:4000", false, "", ""},
        {"connect:a b:4000", false, "", ""},
        {"fd:3", false, "", ""},
        {"stdio", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string host, port;
        EXPECT_EQ(doorkit::SplitConnectTarget(c.io, &host, &port), c.ok) << c.io;
        // After a refusal the test makes no claim about host and port, so callers should not rely
        // on them either.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.io;
        EXPECT_EQ(port, c.port) << c.io;
    }
}

// A relative path names another file once the working directory changes, so it is tied to the
// directory the door was started in.
TEST(StartDirectory, RelativePathsOnlyAreAnchored) {
    EXPECT_EQ(doorkit::FromStartDirectory("node1/DOOR.SYS", "/sbbs"), "/sbbs/node1/DOOR.SYS");
    // The root already ends in a slash, and the result must not get a second one.
    EXPECT_EQ(doorkit::FromStartDirectory("DOOR.SYS", "/"), "/DOOR.SYS");
    EXPECT_EQ(doorkit::FromStartDirectory("/sbbs/node1/DOOR.SYS", "/elsewhere"), "/sbbs/node1/DOOR.SYS");
    // Empty means that no drop file was named. Joining it would turn that into the name of a
    // directory.
    EXPECT_EQ(doorkit::FromStartDirectory("", "/sbbs"), "");
    // Without a known start directory the path stays relative; putting a slash in front would move
    // it to the root.
    EXPECT_EQ(doorkit::FromStartDirectory("DOOR.SYS", ""), "DOOR.SYS");
}

}  // namespace

namespace {

// Turns arguments into options for the tests below. It takes them by value, so the strings behind
// argv live through the parse. It has to use EXPECT because gtest's ASSERT macros return without a
// value and cannot stand in a function that returns one. A refused command line is thus reported,
// and the options are still handed back.
DoorOptions Parsed(std::vector<std::string> args) {
    std::vector<const char*> argv{"vexlo"};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    DoorOptions options;
    std::ostringstream out, err;
    EXPECT_EQ(doorkit::ParseDoorOptions(static_cast<int>(argv.size()), argv.data(), options, out, err),
              ParseOutcome::kRun);
    return options;
}

}  // namespace

// A start that is neither a BBS's call nor the sysop's own is refused, whatever else the line
// says: a BBS's field that cut it off keeps the flags before the drop file.
TEST(StartsWithoutCall, OnlyADropFileOrLocalStartsACall) {
    struct Case {
        std::vector<std::string> args;
        bool refused;
    };
    // Line, console, node, log and directory flags do not start a call, alone or together. The row
    // of two blanks passes the parser as a drop file name but counts as none. Either --local or a
    // real name is enough, and both together are fine as well.
    const Case cases[] = {
        {{}, true},
        {{"--dir", "/opt/bbs/doors/vexlo", "--verbose", "--log", "/tmp/vexlo.log"}, true},
        {{"--console=/dev/pts/3"}, true},
        {{"--io=stdio"}, true},
        {{"--node", "2"}, true},
        {{"  "}, true},
        {{"--local"}, false},
        {{"--local", "DORINFO1.DEF"}, false},
        {{"DOOR32.SYS"}, false},
        {{"--io=fd:6", "/bbs/e/1/temp/door32.sys"}, false},
    };
    for (const Case& c : cases) {
        // Joins the arguments only to label a failure.
        std::string shown;
        for (const auto& arg : c.args) shown += arg + " ";
        EXPECT_EQ(doorkit::StartsWithoutCall(Parsed(c.args)), c.refused) << shown;
    }
}

// --node wins, then the drop file's node, then the BBS's environment's, and only for a drop
// file that names none.
TEST(ChooseNode, FlagThenDropFileThenEnvironment) {
    // The field node is the number expected in the end, and logged tells whether ChooseNode has to
    // return a message.
    struct Case {
        std::vector<std::string> args;
        const char* dropFileNode;
        const char* environmentNode;
        const char* node;
        bool logged;
    };
    // Only the second row takes the environment's node, and only that one is reported: nothing
    // from the flag or the drop file leaves "4". Once the drop file says "2", the same environment
    // is ignored without a word, and --node 7 beats both.
    const Case cases[] = {
        {{}, "", "", "", false},
        {{}, "", "4", "4", true},
        {{}, "2", "4", "2", false},
        {{"--node", "7"}, "", "4", "7", false},
        {{"--node", "7"}, "2", "", "7", false},
        {{}, "3", "", "3", false},
    };
    for (const Case& c : cases) {
        doorkit::CallerInfo caller;
        // This field is input and output at once: it carries the drop file's node into ChooseNode
        // and holds the chosen one afterwards.
        caller.nodeNumber = c.dropFileNode;
        doorkit::BbsEnvironment environment;
        environment.node = c.environmentNode;
        // The name of the variable travels with its value so that the message can say where the
        // number came from.
        environment.nodeVariable = "WWIV_INSTANCE";
        const std::string said = doorkit::ChooseNode(Parsed(c.args), caller, environment);
        EXPECT_EQ(caller.nodeNumber, c.node) << c.dropFileNode << " / " << c.environmentNode;
        EXPECT_EQ(!said.empty(), c.logged) << said;
        if (c.logged) {
            EXPECT_NE(said.find("WWIV_INSTANCE"), std::string::npos) << said;
        }
    }
}
