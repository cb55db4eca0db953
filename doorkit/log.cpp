// doorkit/log.cpp — the call log and the notes for the sysop. Each log event is one write() of
// one whole line on a file opened for appending, so several nodes can share one log without
// tearing each other's lines.
#include "doorkit/log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "doorkit/doorkit.h"
#include "doorkit/kitinternal.h"
#include "doorkit/kitstate.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"

namespace doorkit {
namespace {

int logFd = -1;
bool logVerbose = false;
// The last line given to the log did not reach it (the disk is full, say): what it would have
// told the sysop goes the way it goes without a log.
bool logFailing = false;
std::string earlyConsole;
constexpr int kMaxDropFileLines = 200;
constexpr const char* kHidden = "********";

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::string stamp = text;
    stamp += " vexlo[" + std::to_string(getpid()) + "]";
    if (!callerInfo.nodeNumber.empty()) stamp += " node " + Printable(callerInfo.nodeNumber);
    return stamp;
}

// True when the whole text went out.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A socket connected to the syslog daemon's /dev/log, datagram or stream as the daemon listens
// (its type in `type`), or -1 when none listens.
int ConnectToSyslog(int* type) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
    for (const int kind : {SOCK_DGRAM, SOCK_STREAM}) {
        const int fd = socket(AF_UNIX, kind | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            if (type) *type = kind;
            return fd;
        }
        const int why = errno;
        close(fd);
        if (why != EPROTOTYPE) return -1;
    }
    return -1;
}

// The syslog daemon's socket is spoken to directly rather than through syslog(3), which says
// nothing when no daemon listens: a note it could not hand over must go on to the next place.
bool ToSyslog(std::string_view line) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    // Facility user, level notice.
    const std::string message =
        "<13>" + std::string(stamp) + " vexlo[" + std::to_string(getpid()) + "]: " + Printable(line);
    int type = 0;
    const int fd = ConnectToSyslog(&type);
    if (fd < 0) return false;
    // A stream socket's daemon reads up to a NUL.
    const std::string packet = type == SOCK_STREAM ? message + '\0' : message;
    const bool sent =
        send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(packet.size());
    close(fd);
    return sent;
}

bool Refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Whether a file opened for appending notes may take them, with `refusal` when not: only a regular
// file of the door's own user with no second name. A FIFO would hang or feed a reader, a
// stranger's file would hand the callers' names to him, and a hard link would append to
// whatever file it shares.
bool TakesNotes(int fd, std::string* refusal) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return Refuse(refusal, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return Refuse(refusal, "it is not a regular file");
    if (status.st_uid != geteuid())
        return Refuse(refusal, "it belongs to another user (uid " + std::to_string(status.st_uid) + ")");
    if (status.st_nlink != 1)
        return Refuse(refusal, "it has " + std::to_string(status.st_nlink) + " names (a hard link)");
    return true;
}

// Opens `path` to append notes to, as OpenDoorLog says; -1 with the reason in `error`.
int OpenForNotes(const std::string& path, std::string* error) {
    // O_NONBLOCK: a FIFO planted at the name must not hang the call in open().
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int why = errno;
        if (error) *error = why == ELOOP ? std::string("it is a symbolic link") : std::strerror(why);
        return -1;
    }
    if (!TakesNotes(fd, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The place of last resort: a file in the door user's home directory, where a sysop finds it
// when the log, stderr and syslog all failed (`vexlo check` names it).
bool ToLastResort(std::string_view line) {
    const std::string path = LastResortNotesPath();
    if (path.empty()) return false;
    const int fd = OpenForNotes(path, nullptr);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, Stamp() + ": note: " + Printable(line) + "\n");
    close(fd);
    return written;
}

// The places after the log, in order: stderr unless it is the caller's line (or `stderrTried`
// says it was written to already), syslog, the file of last resort.
void PastTheLog(std::string_view line, bool stderrTried) {
    if (!stderrTried && !IsCallerLine(STDERR_FILENO) && WriteAll(STDERR_FILENO, "vexlo: " + std::string(line) + "\n"))
        return;
    if (ToSyslog(line)) return;
    ToLastResort(line);
}

void LogBinaryRecord(const std::string& path, ByteRange password) {
    std::ifstream in(path, std::ios::binary);
    std::string record(kPcBoardRecordSize, '\0');
    in.read(record.data(), static_cast<std::streamsize>(record.size()));
    record.resize(static_cast<size_t>(in.gcount()));
    if (record.size() > password.start) record.replace(password.start, password.length, kHidden);
    DoorLog("drop file record: " + record);
}

}  // namespace

std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            shown.push_back(c);
        } else {
            shown += "\\x";
            shown.push_back(kHex[byte >> 4]);
            shown.push_back(kHex[byte & 15]);
        }
    }
    return shown;
}

std::string LastResortNotesPath() {
    // $HOME when it is the door user's own directory (a process that switched users may carry
    // another's), else the password file's home of the door's user.
    std::string home;
    struct stat status {};
    if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment && *fromEnvironment == '/' &&
                                                           stat(fromEnvironment, &status) == 0 &&
                                                           S_ISDIR(status.st_mode) && status.st_uid == geteuid()) {
        home = fromEnvironment;
    } else if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir && *user->pw_dir == '/') {
        home = user->pw_dir;
    }
    if (home.empty()) return "";
    if (home.back() != '/') home += '/';
    return home + kLastResortNotesName;
}

bool NotesFileTakesNotes(const std::string& path, std::string* obstacle) {
    struct stat status {};
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) return Refuse(obstacle, std::strerror(errno));
        if (access(dir.c_str(), W_OK | X_OK) != 0)
            return Refuse(obstacle, "it cannot be made in " + dir + ": " + std::strerror(errno));
    } else {
        if (S_ISLNK(status.st_mode)) return Refuse(obstacle, "it is a symbolic link");
        if (!S_ISREG(status.st_mode)) return Refuse(obstacle, "it is not a regular file");
        if (status.st_uid != geteuid())
            return Refuse(obstacle, "it belongs to another user (uid " + std::to_string(status.st_uid) + ")");
        if (status.st_nlink != 1)
            return Refuse(obstacle, "it has " + std::to_string(status.st_nlink) + " names (a hard link)");
        if (access(path.c_str(), W_OK) != 0) return Refuse(obstacle, std::strerror(errno));
    }
    struct statvfs disk {};
    if (statvfs(dir.c_str(), &disk) == 0 && disk.f_bavail == 0) return Refuse(obstacle, "its disk is full");
    return true;
}

bool SyslogListening() {
    const int fd = ConnectToSyslog(nullptr);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool OpenDoorLog(const std::string& path, bool verbose, std::string* error) {
    CloseDoorLog();
    // The log holds callers' names and what they did: only its owner reads it. O_NOFOLLOW: a
    // link planted where the log goes must not make the door append to some other file.
    std::string why;
    logFd = OpenForNotes(path, &why);
    if (logFd < 0) {
        if (error) *error = "cannot open the log " + path + ": " + why;
        return false;
    }
    logVerbose = verbose;
    logFailing = false;
    return true;
}

void CloseDoorLog() {
    if (logFd >= 0) close(logFd);
    logFd = -1;
    logVerbose = false;
    logFailing = false;
}

bool DoorLogOpen() { return logFd >= 0; }
bool DoorLogVerbose() { return logFd >= 0 && logVerbose; }

void DoorLog(std::string_view event) {
    if (logFd < 0) return;
    const std::string line = Stamp() + ": " + Printable(event) + "\n";
    // One write per line; a short write on a regular file only happens when the disk is full.
    const ssize_t written = write(logFd, line.data(), line.size());
    logFailing = written != static_cast<ssize_t>(line.size());
    // A line that went in part would run into the next one: the next starts on a line of its own.
    if (written > 0 && logFailing) WriteAll(logFd, "\n");
}

void DoorLogDropFile(const std::string& path) {
    if (!DoorLogVerbose() || path.empty()) return;
    const int kind = DropFileKindOf(path);
    if (kind < 0) {
        // Without a kind nobody can say which of its lines holds a password.
        DoorLog("drop file " + path + ": of no known kind, its lines are not logged");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DoorLog("drop file " + path + ": cannot be read");
        return;
    }
    if (const auto password = DropFilePasswordBytes(kind)) {
        LogBinaryRecord(path, *password);
        return;
    }
    const int passwordLine = DropFilePasswordLine(kind);
    std::string line;
    int number = 0;
    while (number < kMaxDropFileLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        DoorLog("drop file line " + std::to_string(number) + ": " +
                (number == passwordLine ? std::string(kHidden) : line));
    }
}

void DoorSysopNote(std::string_view line) {
    DoorLog("note: " + std::string(line));
    if (Console* console = ThePlatform().console.get()) {
        console->Message(line);
        return;
    }
    if (DoorLogOpen() && !logFailing) return;
    PastTheLog(line, false);
}

void SetEarlyConsole(const std::string& tty) { earlyConsole = tty; }

void DoorEarlyError(std::string_view line) {
    bool told = false;
    if (!earlyConsole.empty() && !IsCallerLinePath(earlyConsole)) {
        const int fd = open(earlyConsole.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (isatty(fd)) {
                // As on the PC's screen: cleared, an empty line, the line.
                WriteAll(fd, "\x1b[0m\x1b[H\x1b[2J\r\n" + std::string(line) + "\r\n");
                told = true;
            }
            close(fd);
        }
    }
    if (!IsCallerLine(STDERR_FILENO) && WriteAll(STDERR_FILENO, std::string(line) + "\n")) told = true;
    if (!told && (!DoorLogOpen() || logFailing)) PastTheLog(line, true);
}

void DoorLineOnStartTerminal(std::string_view line) {
    if (!earlyConsole.empty() || (DoorLogOpen() && !logFailing)) return;
    for (const int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        if (!isatty(fd)) continue;
        struct stat terminal {};
        struct stat error {};
        if (fstat(fd, &terminal) != 0) return;
        const bool stderrIsIt = fstat(STDERR_FILENO, &error) == 0 && error.st_rdev == terminal.st_rdev &&
                                S_ISCHR(error.st_mode) && !IsCallerLine(STDERR_FILENO);
        if (stderrIsIt) return;
        // Opened anew for writing: standard input may be open for reading only.
        const char* name = ttyname(fd);
        const int out = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
        WriteAll(out >= 0 ? out : fd, std::string(line) + "\r\n");
        if (out >= 0) close(out);
        return;
    }
}

void DoorCommandLineError(std::string_view text, const std::string& logPath) {
    if (!IsCallerLine(STDERR_FILENO)) {
        WriteAll(STDERR_FILENO, text);
        return;
    }
    // stderr is the caller's terminal: the sysop reads it in the log the line names, else in
    // syslog, one line at a time.
    if (!logPath.empty() && !DoorLogOpen()) {
        // A log that cannot be opened leaves DoorLogOpen() false, and the lines go to syslog below.
        std::string ignored;
        (void)OpenDoorLog(logPath, false, &ignored);
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty()) {
            DoorLog(line);
            if (!DoorLogOpen() || logFailing) PastTheLog(line, true);
        }
        start = end + 1;
    }
}

}  // namespace doorkit
