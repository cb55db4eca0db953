// store/callmarks.cpp — marks of the calls in progress, one small file per node. The door
// directory may be writable by others (a BBS's group, a careless mode), so a mark is read as a
// stranger's text: through the door's safe open (no stranger's link followed, no FIFO waited on,
// nothing but a regular file), bounded in size, each field parsed without exceptions, and
// believed only when its process is this door's program run by the mark's owner, a user the door
// trusts.
#include "store/callmarks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/plaintext.h"
#include "common/atomicfile.h"
#include "common/safeopen.h"
#include "formats/playerfile.h"

namespace store {
namespace {

// A mark of ours is a pid, a start time, a node and a 25-character name: far below this. A
// larger file is no mark, and is not read further.
constexpr size_t kMarkBytesAtMost = 512;
// /proc/PID/stat and status are a few hundred bytes; this bounds what a strange /proc gives.
constexpr size_t kProcFileBytesAtMost = 8192;
// Nodes a BBS numbers: a handful of digits. More is no node of ours.
constexpr size_t kNodeDigitsAtMost = 5;

std::string& OwnMark() {
    static std::string path;
    return path;
}

// At most `limit` bytes of `fd`; nullopt on a read error or when the file holds more.
std::optional<std::string> ReadBounded(int fd, size_t limit) {
    std::string bytes;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > limit) return std::nullopt;
    }
}

// A file of /proc, read whole (these are no regular files by size: they report 0).
std::optional<std::string> ReadProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    auto bytes = ReadBounded(fd, kProcFileBytesAtMost);
    ::close(fd);
    return bytes;
}

// A whole unsigned decimal number and nothing else; nullopt for a sign, a blank, a letter or
// one out of range, so a hostile mark can never throw out of the sysop's commands.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '-' || text.front() == '+' || status != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks since boot. A pid the
// system gave to another process since has another start time, so a stale mark is never taken
// for a live call. The fields are counted after the last ")", as the command name may hold
// blanks and brackets. 0 when the process is gone or the file is strange.
unsigned long long StartTimeOf(pid_t pid) {
    const auto stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return 0;
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) return 0;
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    for (int n = 3; n <= 22; ++n) {
        const size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return 0;
        rest.remove_prefix(begin);
        const size_t end = std::min(rest.find(' '), rest.size());
        if (n == 22) return WholeNumber<unsigned long long>(rest.substr(0, end)).value_or(0);
        rest.remove_prefix(end);
    }
    return 0;
}

// The effective user of a process, from the "Uid:" line of /proc/PID/status (real, effective,
// saved, filesystem).
std::optional<uid_t> EffectiveUserOf(pid_t pid) {
    const auto status = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
    if (!status) return std::nullopt;
    const size_t at = status->find("\nUid:");
    if (at == std::string::npos) return std::nullopt;
    std::string_view line = std::string_view(*status).substr(at + 5);
    line = line.substr(0, line.find('\n'));
    for (int field = 1; field <= 2; ++field) {
        const size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string_view::npos) return std::nullopt;
        line.remove_prefix(begin);
        const size_t end = std::min(line.find_first_of(" \t"), line.size());
        if (field == 2) return WholeNumber<uid_t>(line.substr(0, end));
        line.remove_prefix(end);
    }
    return std::nullopt;
}

// The program a process runs. A package upgrade during a call leaves the old program
// "(deleted)"; it is the same door all the same.
std::optional<std::string> ProgramOf(const std::string& proc) {
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink(proc + "/exe", ec).string();
    if (ec) return std::nullopt;
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    return exe;
}

// The name the kernel gives a process (its program's file name, cut to 15 bytes); readable of
// every process, where the program's path is readable only of one's own.
std::string CommandNameOf(const std::string& proc) {
    std::string name = ReadProcFile(proc + "/comm").value_or("");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Whether `pid` runs this door's program: the same executable when the system shows it us, else
// (another user's process, whose executable only root may see) the same command name.
bool RunsThisProgram(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    static const std::optional<std::string> ours = ProgramOf("/proc/self");
    if (const auto theirs = ProgramOf(proc)) return ours && *theirs == *ours;
    const std::string name = CommandNameOf(proc);
    return !name.empty() && name == CommandNameOf("/proc/self");
}

// The users whose calls the door believes: the one this process runs as, the door directory's
// owner and the player file's (the BBS's user, who writes it at every save). Anyone else who may
// write the directory can lay a file there, but cannot make it the mark of a call of theirs.
bool IsDoorUser(uid_t uid) {
    if (uid == ::geteuid()) return true;
    struct stat st {};
    if (::stat(".", &st) == 0 && st.st_uid == uid) return true;
    return ::lstat(formats::kPlayerFileName, &st) == 0 && st.st_uid == uid;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

enum class MarkRead { Ok, Missing, NotAFile, Malformed };

// A node number as a file name: its digits only, "0" when it has none.
std::string NodeName(const std::string& node) {
    std::string digits;
    for (char c : node) {
        if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.size() > kNodeDigitsAtMost) digits.resize(kNodeDigitsAtMost);
    return digits.empty() ? std::string("0") : digits;
}

// The next line of `text` from `at` (without its LF); nullopt when no LF ends it.
std::optional<std::string_view> NextLine(std::string_view text, size_t& at) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

// A mark as the door writes it: "PID START\nNODE\nNAME\n", the node all digits and the one in
// the file's name. The name is the caller's bytes as the drop file gave them: whoever shows it
// makes its control bytes harmless.
MarkRead ReadMark(const std::string& path, const std::string& nodeOfName, CallMark& mark, uid_t& owner) {
    // Through the door's safe open: no FIFO waited on, no link of a stranger's followed, nothing
    // but a regular file read.
    struct stat st {};
    int fd = -1;
    std::string why;
    switch (common::OpenFileSafely(path, O_RDONLY, fd, &why, &st)) {
        case common::SafeOpenResult::Missing: return MarkRead::Missing;
        case common::SafeOpenResult::Refused: return MarkRead::NotAFile;
        case common::SafeOpenResult::Ok: break;
    }
    const auto bytes =
        st.st_size > static_cast<off_t>(kMarkBytesAtMost) ? std::nullopt : ReadBounded(fd, kMarkBytesAtMost);
    ::close(fd);
    owner = st.st_uid;
    if (!bytes) return MarkRead::Malformed;
    size_t at = 0;
    const auto first = NextLine(*bytes, at);
    const auto node = NextLine(*bytes, at);
    const auto name = NextLine(*bytes, at);
    if (!first || !node || !name || at != bytes->size()) return MarkRead::Malformed;
    const size_t blank = first->find(' ');
    if (blank == std::string_view::npos) return MarkRead::Malformed;
    const auto pid = WholeNumber<pid_t>(first->substr(0, blank));
    const auto start = WholeNumber<unsigned long long>(first->substr(blank + 1));
    if (!pid || *pid <= 0 || !start) return MarkRead::Malformed;
    if (node->empty() || node->size() > kNodeDigitsAtMost || node->find_first_not_of("0123456789") != std::string::npos)
        return MarkRead::Malformed;
    if (!nodeOfName.empty() && *node != nodeOfName) return MarkRead::Malformed;
    mark.pid = *pid;
    mark.startTime = *start;
    mark.node = std::string(*node);
    mark.name = std::string(*name);
    mark.path = path;
    return MarkRead::Ok;
}

// Whether the marked process is gone (or a new one has its pid): the mark is stale.
bool IsGone(const CallMark& mark) {
    if (::kill(mark.pid, 0) != 0 && errno != EPERM) return true;
    return StartTimeOf(mark.pid) != mark.startTime;
}

// Whether the live process of a mark is a call of this door by the mark's owner.
bool IsDoorCall(const CallMark& mark, uid_t owner) {
    if (!IsDoorUser(owner)) return false;
    const auto user = EffectiveUserOf(mark.pid);
    return user && *user == owner && RunsThisProgram(mark.pid);
}

}  // namespace

bool MarkCall(const std::string& node, const std::string& name, std::string* error) {
    const pid_t self = ::getpid();
    const std::string path = kCallMarkPrefix + NodeName(node);
    const std::string text = std::to_string(self) + " " + std::to_string(StartTimeOf(self)) + "\n" + NodeName(node) +
                             "\n" + common::WithoutPadding(name) + "\n";
    // A mark is a hint that outlives a killed call anyway (its start time tells it stale), so it
    // is not flushed to the disk: the caller's first screen never waits on a sync.
    common::WriteOptions options;
    options.regenerable = true;
    if (!common::WriteFileAtomically(path, text, error, options)) return false;
    OwnMark() = std::filesystem::absolute(path).string();
    return true;
}

void ClearCallMark() {
    if (OwnMark().empty()) return;
    CallMark mark;
    uid_t owner = 0;
    // Another call on the same node may have marked it since; that mark is not ours to clear.
    if (ReadMark(OwnMark(), "", mark, owner) == MarkRead::Ok && mark.pid == ::getpid()) ::unlink(OwnMark().c_str());
    OwnMark().clear();
}

std::vector<CallMark> CallsInProgress(std::vector<std::string>* notes) {
    namespace fs = std::filesystem;
    std::vector<CallMark> calls;
    std::error_code ec;
    const std::string prefix = kCallMarkPrefix;
    const auto note = [notes](const std::string& text) {
        if (notes) notes->push_back(text);
    };
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
        CallMark mark;
        uid_t owner = 0;
        switch (ReadMark(name, name.substr(prefix.size()), mark, owner)) {
            case MarkRead::Missing: continue;  // the call ended meanwhile
            case MarkRead::NotAFile:
                note(name + " is no call mark (not a regular file the door may read); passed over");
                continue;
            case MarkRead::Malformed: {
                // Never the door's own writing, which is replaced whole: a stranger's or a
                // disk's damage, and of no call.
                note(name + " is no call mark the door wrote; removed");
                std::error_code removeError;
                fs::remove(name, removeError);
                continue;
            }
            case MarkRead::Ok: break;
        }
        if (IsGone(mark)) {
            std::error_code removeError;
            fs::remove(name, removeError);
        } else if (IsDoorCall(mark, owner)) {
            calls.push_back(mark);
        } else {
            note(name + " names process " + std::to_string(mark.pid) +
                 ", which is no call of this door by its user; passed over");
        }
    }
    // Nodes are a few digits: as numbers they sort without a parse that could fail.
    std::sort(calls.begin(), calls.end(), [](const CallMark& a, const CallMark& b) {
        const std::string_view x = WithoutLeadingZeros(a.node);
        const std::string_view y = WithoutLeadingZeros(b.node);
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return calls;
}

const CallMark* CallOf(const std::vector<CallMark>& calls, const std::string& name) {
    const std::string wanted = common::WithoutPadding(name);
    for (const CallMark& call : calls) {
        if (call.name == wanted) return &call;
    }
    return nullptr;
}

}  // namespace store
