// doorkit/platform/child.cpp — running another program and waiting for it: started directly
// (no shell in between), with default signal handling, never with the caller's line. An
// interactive one (the sysop's shell) gets the console's terminal, which the console gives up
// meanwhile; one that only shows its progress writes over the console's screen, which is drawn
// again afterwards; any other gets /dev/null for its input and output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"

extern char** environ;

namespace doorkit {
namespace {

std::string consoleTerminal;

// While the sysop's shell runs, ^C on the shared terminal is the shell's business.
class IgnoreTerminalSignals {
public:
    IgnoreTerminalSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &savedInt_);
        sigaction(SIGQUIT, &ignore, &savedQuit_);
    }
    ~IgnoreTerminalSignals() {
        sigaction(SIGINT, &savedInt_, nullptr);
        sigaction(SIGQUIT, &savedQuit_, nullptr);
    }
    IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
    IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

private:
    struct sigaction savedInt_ {};
    struct sigaction savedQuit_ {};
};

// Where the child's standard files lead.
enum class ChildFiles {
    kNowhere,    // /dev/null all three
    kConsole,    // the console's terminal all three (the sysop's shell)
    kShownOnly,  // input /dev/null, output the console's terminal
};

int Spawn(const std::vector<std::string>& argv, ChildFiles files) {
    // What the caller was told (the shell's notice, the maintenance message) goes before the wait.
    if (ThePlatform().channel) ThePlatform().channel->Flush();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (files == ChildFiles::kConsole) {
        if (!consoleTerminal.empty()) {
            posix_spawn_file_actions_addopen(&actions, 0, consoleTerminal.c_str(), O_RDWR, 0);
            posix_spawn_file_actions_adddup2(&actions, 0, 1);
            posix_spawn_file_actions_adddup2(&actions, 0, 2);
        }
    } else if (files == ChildFiles::kShownOnly) {
        // Keys typed meanwhile stay for the console.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!consoleTerminal.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, consoleTerminal.c_str(), O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const bool hasPath = argv[0].find('/') != std::string::npos;
    const int started = hasPath ? posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ)
                                : posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return -1;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

void SetConsoleTerminal(const std::string& path) { consoleTerminal = path; }

int RunChildProgram(const std::vector<std::string>& argv, bool interactive) {
    if (argv.empty() || argv[0].empty()) return -1;
    Console* console = ThePlatform().console.get();
    if (!interactive || !console) return Spawn(argv, ChildFiles::kNowhere);
    console->Suspend();
    int status;
    {
        IgnoreTerminalSignals quiet;
        status = Spawn(argv, ChildFiles::kConsole);
    }
    console->Resume();
    return status;
}

// The console keeps the terminal in its own modes and on its own (alternate) screen: what the
// program draws goes when the console draws over it, and again when the console ends, where
// giving the terminal back for the run would have left it on the sysop's screen for good.
int RunShownProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return -1;
    Console* console = ThePlatform().console.get();
    if (!console) return Spawn(argv, ChildFiles::kNowhere);
    int status;
    {
        IgnoreTerminalSignals quiet;
        status = Spawn(argv, ChildFiles::kShownOnly);
    }
    console->Redraw();
    return status;
}

}  // namespace doorkit
