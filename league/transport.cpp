// league/transport.cpp — handing a packet to the boards' mailer.
//
// dir: the packet is written into the outbound directory; whatever the sysop uses carries it.
// bso: the packet is kept in the packets directory; each member gets a copy of its own in
// packets/to_<zone>_<net>_<node>/, attached in the binkley-style outbound the FTN mailer (binkd)
// serves: a line "^<full path>" in the member's flow file <net><node>.flo (four hex digits each;
// a point's in <net><node>.pnt/0000<point>.flo; another zone's under <outbound>.<zone in three
// hex digits>). The mailer sends the copy and removes it; the next save writes a new one. While the flow file is changed the member's busy flag
// <net><node>.bsy is held, as every BSO program does, so the mailer never reads it half-written.
//
// Both transports keep the packet in the packets directory first; a hand-off that cannot be
// made now waits in the queue VEXLEAGUE.QUE and is made at a later save, import or maintenance,
// so a busy member or a mailer's directory the door may not write loses nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <ctime>

#include "common/atomicfile.h"
#include "common/disk.h"
#include "common/falsewarnings.h"
#include "common/safeopen.h"
#include "league/league.h"
#include "league/transport.h"

namespace league {
namespace {

namespace fs = std::filesystem;

common::WriteOptions MailerFile() {
    common::WriteOptions options;
    options.mode = static_cast<int>(kMailerFileMode);
    return options;
}

common::WriteOptions OwnerOnly() {
    common::WriteOptions options;
    options.mode = 0600;
    return options;
}

std::string Hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// The directory of a member's flow file and the file's base name (without extension).
std::pair<fs::path, std::string> FlowPlace(const Settings& settings, const FtnAddress& member) {
    fs::path dir = settings.outbound;
    if (member.zone != settings.board.zone) {
        // outb -> outb.015 for zone 21, beside the default zone's directory.
        dir = fs::path(settings.outbound).lexically_normal();
        if (!dir.has_filename()) dir = dir.parent_path();
        VEXLO_FALSE_RESTRICT_BEGIN
        dir += "." + Hex(member.zone, 3);
        VEXLO_FALSE_RESTRICT_END
    }
    const std::string netNode = Hex(member.net, 4) + Hex(member.node, 4);
    if (member.point != 0) return {dir / (netNode + ".pnt"), "0000" + Hex(member.point, 4)};
    return {dir, netNode};
}

bool MakeDirectories(const fs::path& dir, std::string* error) {
    // Walked a directory at a time: a directory of the mailer's swapped for a stranger's link
    // is refused, not written through.
    std::string why;
    if (!common::MakeDirectoriesSafely(dir.string(), 0777, &why)) {
        *error = "cannot make " + dir.string() + ": " + why;
        return false;
    }
    return true;
}

// A flag this door made ("vexlo <pid>") naming a process that is gone: a door killed while it
// held the flag. A mailer's own flag is never taken for one. Left there, it would hold up every hand-off to
// that member until the mailer cleared it, hours later.
constexpr std::string_view kFlagMark = "vexlo ";

bool LeftByDeadDoor(const fs::path& flag) {
    struct stat info {};
    if (::lstat(flag.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    std::string text;
    if (common::ReadWholeFile(flag.string(), text, nullptr) != common::ReadResult::Ok) return false;
    if (!text.starts_with(kFlagMark)) return false;
    char* end = nullptr;
    const long pid = std::strtol(text.c_str() + kFlagMark.size(), &end, 10);
    if (pid <= 0 || end == text.c_str() || (*end != '\n' && *end != '\0')) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The member's busy flag, held while its flow file is changed. A mailer in a session with the
// member holds it too, for as long as the session lasts (and a mailer killed mid-session leaves
// it behind until it clears it itself, hours later), so the door never waits for it: a flag
// already there makes the hand-off wait in the queue for the next save, import or maintenance.
class BusyFlag {
public:
    explicit BusyFlag(fs::path path) : path_(std::move(path)) {
        common::DiskInterface& disk = common::Disk();
        int fd = disk.Open(path_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMailerFileMode);
        if (fd < 0 && errno == EEXIST && LeftByDeadDoor(path_)) {
            // A removal that fails leaves the flag there, and the open below says it is busy.
            (void)disk.Unlink(path_);
            fd = disk.Open(path_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMailerFileMode);
        }
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // The mailer must be able to remove it should the door be killed while it holds it. A
        // mode the system would not set is narrower than the mailer's, never wider: the flag
        // still stands, and the mailer's own clean-up of stale flags removes it.
        (void)disk.Fchmod(fd, kMailerFileMode);
        // Without the door's process number in it, a flag left by a killed door could not be
        // told from a mailer's and would hold the member's flow file for hours: a flag that
        // cannot be written is given up, and the hand-off waits in the queue.
        const std::string pid = std::string(kFlagMark) + std::to_string(::getpid()) + "\n";
        const bool written = common::WriteAll(fd, pid);
        const int err = errno;
        if (disk.Close(fd) != 0 || !written) {
            error_ = written ? errno : err;
            (void)disk.Unlink(path_);  // a flag that cannot be removed is a stale one the mailer clears
            return;
        }
        held_ = true;
    }
    ~BusyFlag() {
        // A flag that cannot be removed stays until the mailer clears it, as one a killed door leaves.
        if (held_) (void)common::Disk().Unlink(path_);
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
    bool held() const { return held_; }
    bool busy() const { return error_ == EEXIST; }
    int error() const { return error_; }

private:
    fs::path path_;
    bool held_ = false;
    int error_ = 0;
};

// How long ago a file last changed, in whole minutes; -1 when it cannot be told.
long MinutesSinceChange(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    const long seconds = static_cast<long>(::time(nullptr) - info.st_mtime);
    return seconds < 0 ? 0 : seconds / 60;
}

std::string BusyText(const fs::path& flag, const FtnAddress& member) {
    std::string text = "the mailer holds the busy flag " + flag.string() + " of " + member.Text();
    const long minutes = MinutesSinceChange(flag);
    if (minutes >= 60) {
        text += " since " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) +
                " min (left behind by a mailer that was killed? remove it when no session with " + member.Text() +
                " runs)";
    }
    return text;
}

std::string NoAccessText(const std::string& what, const fs::path& path, int err) {
    std::string text = "cannot create " + what + " " + path.string() + ": " + std::strerror(err);
    if (err == EACCES || err == EPERM || err == EROFS) {
        text += " (this door's user must be able to write " + path.parent_path().string() +
                ": put it in the mailer's group and make the directory group-writable, chmod 2770)";
    }
    return text;
}

// A flow-file line still to be sent that names the file. A BSO mailer reads a line as its
// directive and a path: "^" or "-" delete the file once sent, "#" truncates it, "@" or none
// sends it as it is; it marks a line it has sent with "~" (binkd keeps the file of lines while any
// other is unsent), and "!" is a line it skips. Only a line still to be sent attaches the file.
bool PendingLineFor(std::string_view line, const std::string& file) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line[0] == '~' || line[0] == '!') return false;
    if (std::strchr("^#-@", line[0])) line.remove_prefix(1);
    return line == file;
}

enum class Handed { Done, Busy, Failed };

Handed AttachForMember(const Settings& settings, const FtnAddress& member, const std::string& file,
                       std::string* error) {
    const auto [dir, base] = FlowPlace(settings, member);
    if (!MakeDirectories(dir, error)) return Handed::Failed;
    const fs::path flag = dir / (base + ".bsy");
    BusyFlag busy(flag);
    if (busy.busy()) {
        *error = BusyText(flag, member);
        return Handed::Busy;
    }
    if (!busy.held()) {
        *error = NoAccessText("the busy flag", flag, busy.error());
        return Handed::Failed;
    }
    const fs::path flow = dir / (base + ".flo");
    std::string existing;
    std::string why;
    if (common::ReadWholeFile(flow.string(), existing, &why) == common::ReadResult::Unreadable) {
        *error = "cannot read " + flow.string() + ": " + why;
        return Handed::Failed;
    }
    // A copy of an earlier packet of the same board and month not sent yet is superseded: its
    // line and its file go, so a member down for days is sent the latest packet alone.
    const std::string stem = fs::path(file).parent_path() / fs::path(file).stem().string();
    const size_t cut = stem.rfind('_');
    const std::string earlier = cut == std::string::npos ? stem : stem.substr(0, cut);
    std::string kept;
    std::vector<std::string> stale;
    std::string_view rest(existing);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (PendingLineFor(line, file)) return Handed::Done;  // already attached
        std::string_view path = line;
        while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.remove_suffix(1);
        if (!path.empty() && std::strchr("^#-@", path[0])) path.remove_prefix(1);
        const bool superseded =
            cut != std::string::npos && line.size() > 0 && line[0] == '^' &&
            (path == earlier + ".vlp" || (path.starts_with(earlier + "_") && path.ends_with(".vlp") &&
                                          path.substr(earlier.size() + 1).find('_') == std::string_view::npos));
        if (superseded) {
            stale.emplace_back(path);
        } else {
            kept += std::string(line) + "\n";
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // "^": the mailer removes the member's copy once it is sent.
    kept += "^" + file + "\n";
    if (!common::WriteFileAtomically(flow.string(), kept, error, MailerFile())) return Handed::Failed;
    // A superseded copy that cannot be removed is only a stale file: no flow line names it now.
    for (const std::string& path : stale) (void)common::Disk().Unlink(path);
    return Handed::Done;
}

// Where the board keeps its packets: the packets directory; without one (a league set up by a
// program rather than VEXLO.INI) dir's outbound itself, bso's league-packets.
fs::path KeptDir(const Settings& settings) {
    if (!settings.packets.empty()) return settings.packets;
    return settings.transport == Transport::Dir ? fs::path(settings.outbound) : fs::absolute("league-packets");
}

// dir: the kept packet, as it is now, into the outbound.
Handed CopyToOutbound(const Settings& settings, const std::string& name, std::string* error) {
    std::string bytes;
    std::string why;
    std::error_code ec;
    if (fs::equivalent(KeptDir(settings), settings.outbound, ec)) return Handed::Done;
    const fs::path kept = KeptDir(settings) / name;
    if (common::ReadWholeFile(kept.string(), bytes, &why) != common::ReadResult::Ok) {
        *error = why;
        return Handed::Failed;
    }
    if (!MakeDirectories(settings.outbound, error)) return Handed::Failed;
    const fs::path path = fs::path(settings.outbound) / name;
    common::RemoveLeftoverTemporaries(path.string(), std::chrono::seconds(10 * 60));
    return common::WriteFileAtomically(path.string(), bytes, error, MailerFile()) ? Handed::Done : Handed::Failed;
}

// The name a member's copy goes out under: the packet's with its sequence number, so no two
// packets a board ever sends share a name and size. A mailer takes a file of the same name and
// size that came within seconds of one it already has for that one ("already have"), and would
// drop the newer packet.
std::string CopyName(const std::string& name, const std::string& bytes) {
    const size_t at = bytes.find("\nsequence ");
    if (at == std::string::npos || !name.ends_with(".vlp")) return name;
    const size_t digits = at + 10;
    size_t end = digits;
    while (end < bytes.size() && end - digits < 20 && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end == digits || end >= bytes.size() || bytes[end] != '\n') return name;
    return name.substr(0, name.size() - 4) + "_" + bytes.substr(digits, end - digits) + ".vlp";
}

// bso: the member's own copy of the packet, in a directory of its own beside the kept one. The
// mailer removes a file once it has sent it, so every member is sent a copy of its own; the
// directory is group-writable like the spool, so the mailer can remove it.
bool CopyForMember(const Settings& settings, const FtnAddress& member, const std::string& name, fs::path* copy,
                   std::string* error) {
    std::string bytes;
    std::string why;
    const fs::path kept = KeptDir(settings) / name;
    if (common::ReadWholeFile(kept.string(), bytes, &why) != common::ReadResult::Ok) {
        *error = why.find("No such file") != std::string::npos ? "the packet " + kept.string() + " is gone" : why;
        return false;
    }
    std::string dirName =
        "to_" + std::to_string(member.zone) + "_" + std::to_string(member.net) + "_" + std::to_string(member.node);
    VEXLO_FALSE_RESTRICT_BEGIN
    if (member.point != 0) dirName += "_" + std::to_string(member.point);
    VEXLO_FALSE_RESTRICT_END
    const fs::path dir = KeptDir(settings) / dirName;
    // The packet directory is looked at first, by descriptor: one swapped for a stranger's link
    // gets no to_ directory made in whatever it points to.
    std::string refused;
    const int keptDir = common::OpenDirectorySafely(KeptDir(settings).string(), &refused);
    if (keptDir < 0) {
        *error = "cannot make " + dir.string() + ": " + refused;
        return false;
    }
    const int made = ::mkdirat(keptDir, dirName.c_str(), 0770);
    ::close(keptDir);
    if (made == 0) {
        struct stat parent {};
        const mode_t setgid = ::stat(KeptDir(settings).c_str(), &parent) == 0 ? (parent.st_mode & S_ISGID) : 0;
        ::chmod(dir.c_str(), 0770 | setgid);
    } else if (errno != EEXIST) {
        *error = "cannot make " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    *copy = dir / CopyName(name, bytes);
    common::RemoveLeftoverTemporaries(copy->string(), std::chrono::seconds(10 * 60));
    return common::WriteFileAtomically(copy->string(), bytes, error, MailerFile());
}

Handed Hand(const Settings& settings, const Handoff& handoff, std::string* error) {
    if (settings.transport == Transport::Dir) return CopyToOutbound(settings, handoff.name, error);
    fs::path copy;
    if (!CopyForMember(settings, handoff.member, handoff.name, &copy, error)) return Handed::Failed;
    return AttachForMember(settings, handoff.member, copy.string(), error);
}

// --- the queue ---------------------------------------------------------------------------------

constexpr std::string_view kQueueMagic = "VEXLEAGUE-QUEUE 1";

// A packet's file name as the queue may name it: a plain name in the packets directory.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= ' ' || b == '/' || b == 127) return false;
    }
    return true;
}

// The queue's hand-offs; a damaged line is dropped (the next save hands a fresh packet anyway).
std::vector<Handoff> ReadQueue() {
    std::vector<Handoff> queue;
    std::string text;
    if (common::ReadWholeFile(kQueueFileName, text, nullptr) != common::ReadResult::Ok) return queue;
    std::string_view rest(text);
    bool first = true;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (first) {
            first = false;
            if (line != kQueueMagic) return queue;
            continue;
        }
        Handoff handoff;
        if (line.starts_with("copy ")) {
            handoff.name = std::string(line.substr(5));
        } else if (line.starts_with("attach ")) {
            line.remove_prefix(7);
            const size_t blank = line.find(' ');
            if (blank == std::string_view::npos) continue;
            const auto member = ParseFtnAddress(line.substr(0, blank));
            if (!member) continue;
            handoff.member = *member;
            handoff.name = std::string(line.substr(blank + 1));
        } else {
            continue;
        }
        if (IsPlainName(handoff.name) && std::find(queue.begin(), queue.end(), handoff) == queue.end()) {
            queue.push_back(handoff);
        }
    }
    return queue;
}

bool WriteQueue(const std::vector<Handoff>& queue, std::string* trouble) {
    if (queue.empty()) {
        if (common::Disk().Unlink(kQueueFileName) != 0 && errno != ENOENT) {
            *trouble =
                std::string("The league's queue ") + kQueueFileName + " cannot be removed: " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string text = std::string(kQueueMagic) + "\n";
    for (const Handoff& h : queue) {
        text += h.member.zone == 0 ? "copy " + h.name + "\n" : "attach " + h.member.Text() + " " + h.name + "\n";
    }
    std::string error;
    if (!common::WriteFileAtomically(kQueueFileName, text, &error)) {
        *trouble = "The league's queue was not written (" + error + "); what it held goes with the next save";
        return false;
    }
    return true;
}

std::string Where(const Handoff& h) { return h.member.zone == 0 ? std::string("the outbound") : h.member.Text(); }

// The packet where the mailer reads it (bso) or where the outbound's copy comes from (dir).
bool StorePacket(const Settings& settings, const std::string& name, const std::string& bytes, std::string* error) {
    const fs::path kept = KeptDir(settings);
    if (!MakeDirectories(kept, error)) return false;
    const std::string path = (kept / name).string();
    common::RemoveLeftoverTemporaries(path, std::chrono::seconds(10 * 60));
    if (common::WriteFileAtomically(path, bytes, error, MailerFile())) return true;
    *error = "it cannot be written to " + kept.string() + ": " + *error;
    return false;
}

// A packet the door kept itself, moved to the packets directory; empty when there is none left
// waiting, else why it still waits.
std::string StoreWaitingPacket(const Settings& settings, const std::string& name) {
    const fs::path waiting = fs::path(kQueueDirName) / name;
    std::string bytes;
    if (common::ReadWholeFile(waiting.string(), bytes, nullptr) != common::ReadResult::Ok) return {};
    std::string error;
    if (!StorePacket(settings, name, bytes, &error)) return error;
    // Stored: a copy left waiting is stored again the next time, the same bytes at the same name.
    (void)common::Disk().Unlink(waiting);
    return {};
}

// Tries each hand-off once; what fails stays in `queue` (already queued ones say so less loudly).
void TryAll(const Settings& settings, std::vector<Handoff>& queue, const std::vector<Handoff>& fresh,
            std::vector<std::string>& notes) {
    std::vector<Handoff> left;
    std::vector<std::pair<std::string, std::string>> stored;  // name, why it still waits ("" stored)
    for (const Handoff& h : queue) {
        std::string error;
        const bool wasQueued = std::find(fresh.begin(), fresh.end(), h) == fresh.end();
        auto known = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == h.name; });
        if (known == stored.end()) {
            stored.emplace_back(h.name, StoreWaitingPacket(settings, h.name));
            known = stored.end() - 1;
        }
        const Handed handed = known->second.empty() ? Hand(settings, h, &error) : Handed::Failed;
        if (!known->second.empty()) error = known->second + " (kept in " + kQueueDirName + "/ meanwhile)";
        if (handed == Handed::Done) {
            if (wasQueued) notes.push_back("Queued league packet " + h.name + " handed to the mailer for " + Where(h));
            continue;
        }
        if (handed == Handed::Failed && wasQueued && error.find(" is gone") != std::string::npos) continue;
        left.push_back(h);
        notes.push_back(std::string(wasQueued ? "Queued league packet " : "League packet ") + h.name +
                        " not yet handed to the mailer for " + Where(h) + ": " + error +
                        "; it is tried again at the next save, import and maintenance");
    }
    queue = std::move(left);
}

}  // namespace

std::string PacketFileName(const FtnAddress& board, const Month& month) {
    std::string name =
        "vxl_" + std::to_string(board.zone) + "_" + std::to_string(board.net) + "_" + std::to_string(board.node);
    VEXLO_FALSE_RESTRICT_BEGIN
    if (board.point != 0) name += "_" + std::to_string(board.point);
    VEXLO_FALSE_RESTRICT_END
    char ym[8];
    std::snprintf(ym, sizeof ym, "%04d%02d", month.year, month.month);
    return name + "_" + ym + ".vlp";
}

std::string FlowFilePath(const Settings& settings, const FtnAddress& member) {
    const auto [dir, base] = FlowPlace(settings, member);
    return (dir / (base + ".flo")).string();
}

std::vector<std::string> QueuePacket(const Settings& settings, const std::string& name, const std::string& bytes,
                                     const std::optional<FtnAddress>& relayFrom) {
    std::vector<std::string> notes;
    std::string error;
    const fs::path waiting = fs::path(kQueueDirName) / name;
    if (StorePacket(settings, name, bytes, &error)) {
        (void)common::Disk().Unlink(waiting);  // an older one that waited is stale now; stored again at worst
    } else {
        // The door keeps it itself, so the queue has it to hand over once the directory is mended.
        std::string why;
        ::mkdir(kQueueDirName, 0700);
        common::RemoveLeftoverTemporaries(waiting.string(), std::chrono::seconds(10 * 60));
        if (!common::WriteFileAtomically(waiting.string(), bytes, &why, OwnerOnly())) {
            notes.push_back("League packet not written: " + error + "; nor kept in " + kQueueDirName + ": " + why);
            return notes;
        }
    }
    // The mark says whom it goes to, in one line whatever the league's size; the hand-over
    // names each member.
    ::mkdir(kOutgoingDirName, 0700);
    const std::string mark = relayFrom ? "relay " + relayFrom->Text() + "\n" : std::string("send\n");
    const fs::path markPath = fs::path(kOutgoingDirName) / name;
    common::RemoveLeftoverTemporaries(markPath.string(), std::chrono::seconds(10 * 60));
    if (!common::WriteFileAtomically(markPath.string(), mark, &error, OwnerOnly())) {
        notes.push_back("League packet " + name + " written but not marked for the mailer (" + error +
                        "); the next save hands a new one");
    }
    return notes;
}

namespace {

// One hand-over at a time in a door directory: a flock of VEXLEAGUE.SND, never waited for.
class HandOverLock {
public:
    HandOverLock() {
        common::DiskInterface& disk = common::Disk();
        fd_ = disk.Open(kHandOverLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && disk.Flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            (void)disk.Close(fd_);  // the lock file holds no data
            fd_ = -1;
        }
    }
    ~HandOverLock() {
        if (fd_ >= 0) (void)common::Disk().Close(fd_);  // the lock file holds no data
    }
    HandOverLock(const HandOverLock&) = delete;
    HandOverLock& operator=(const HandOverLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::vector<std::string> Marks() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kOutgoingDirName, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsPlainName(name) && name.ends_with(".vlp") && entry.is_regular_file(ec)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The hand-offs a mark stands for.
std::vector<Handoff> Expand(const Settings& settings, const std::string& name, const std::string& mark) {
    if (settings.transport == Transport::Dir) return {{FtnAddress{}, name}};
    std::vector<Handoff> handoffs;
    if (mark.starts_with("relay ")) {
        std::string_view from(mark);
        from.remove_prefix(6);
        while (!from.empty() && from.back() == '\n') from.remove_suffix(1);
        const auto source = ParseFtnAddress(from);
        for (const Member& m : settings.members) {
            if (!source || m.id != *source) handoffs.push_back({m.id, name});
        }
        return handoffs;
    }
    for (const FtnAddress& target : settings.SendTargets()) handoffs.push_back({target, name});
    return handoffs;
}

// bso: a member's copy still in packets/to_<member>/ that no line of its flow file sends any
// more (the mailer dropped it, or the door was killed between the two) is attached again.
void AttachDropped(const Settings& settings, std::vector<std::string>& notes) {
    if (settings.transport != Transport::Bso) return;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(KeptDir(settings), ec)) {
        const std::string dirName = dir.path().filename().string();
        if (!dirName.starts_with("to_") || !dir.is_directory(ec)) continue;
        std::string address = dirName.substr(3);
        std::replace(address.begin(), address.end(), '_', ' ');
        int zone = 0, net = 0, node = 0, point = 0;
        const int got = std::sscanf(address.c_str(), "%d %d %d %d", &zone, &net, &node, &point);
        if (got < 3) continue;
        const FtnAddress member{zone, net, node, got == 4 ? point : 0};
        if (!settings.FindMember(member) && !(settings.hub && *settings.hub == member)) continue;
        std::error_code inner;
        for (const auto& copy : fs::directory_iterator(dir.path(), inner)) {
            const std::string name = copy.path().filename().string();
            if (!name.starts_with("vxl_") || !name.ends_with(".vlp") || !copy.is_regular_file(inner)) continue;
            std::string error;
            std::string existing;
            const auto [flowDir, base] = FlowPlace(settings, member);
            const fs::path flow = flowDir / (base + ".flo");
            (void)common::ReadWholeFile(flow.string(), existing, nullptr);
            bool pending = false;
            std::string_view rest(existing);
            while (!rest.empty() && !pending) {
                const size_t end = rest.find('\n');
                pending = PendingLineFor(rest.substr(0, end), copy.path().string());
                if (end == std::string_view::npos) break;
                rest.remove_prefix(end + 1);
            }
            if (pending) continue;
            // A busy member is a session under way: the copy waits for the next hand-over.
            if (AttachForMember(settings, member, copy.path().string(), &error) == Handed::Done) {
                notes.push_back("League packet " + name + " attached again for " + member.Text() +
                                ": the mailer's flow file no longer sent it");
            }
        }
    }
}

}  // namespace

bool HandOverWaits() {
    if (::access(kQueueFileName, F_OK) == 0) return true;
    DIR* dir = ::opendir(kOutgoingDirName);
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<std::string> HandOver(const Settings& settings) {
    std::vector<std::string> notes;
    const bool marked = ::access(kOutgoingDirName, F_OK) == 0;
    const bool queued = ::access(kQueueFileName, F_OK) == 0;
    if (!marked && !queued && settings.transport != Transport::Bso) return notes;
    HandOverLock lock;
    // Another process hands over now; it takes up every mark it finds, this one's too.
    if (!lock.held()) return notes;
    bool first = true;
    for (int round = 0; round < 1000; ++round) {
        const std::vector<std::string> marks = marked ? Marks() : std::vector<std::string>{};
        if (marks.empty() && !(first && queued)) break;
        first = false;
        std::vector<Handoff> fresh;
        for (const std::string& name : marks) {
            std::string mark;
            (void)common::ReadWholeFile((fs::path(kOutgoingDirName) / name).string(), mark, nullptr);
            for (Handoff& h : Expand(settings, name, mark)) {
                if (std::find(fresh.begin(), fresh.end(), h) == fresh.end()) fresh.push_back(std::move(h));
            }
        }
        std::vector<Handoff> queue = ReadQueue();
        for (const Handoff& h : fresh) {
            if (std::find(queue.begin(), queue.end(), h) == queue.end()) queue.push_back(h);
        }
        TryAll(settings, queue, fresh, notes);
        // The queue holds what is still owed before the marks that stood for it go.
        if (std::string trouble; !WriteQueue(queue, &trouble)) {
            notes.push_back(trouble);
            break;
        }
        // A mark that cannot be removed is handed over again: the flow line and the queue take
        // a packet once.
        for (const std::string& name : marks) (void)common::Disk().Unlink(fs::path(kOutgoingDirName) / name);
        if (marks.empty()) break;
    }
    AttachDropped(settings, notes);
    return notes;
}

std::vector<std::string> RetryQueue(const Settings& settings) { return HandOver(settings); }

std::vector<Handoff> QueuedHandoffs() { return ReadQueue(); }

}  // namespace league
