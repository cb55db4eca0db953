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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <ctime>

#include "common/atomicfile.h"
#include "common/falsewarnings.h"
#include "common/safeopen.h"
#include "league/league.h"
#include "league/transport.h"

namespace league {
namespace {

namespace fs = std::filesystem;

game::WriteOptions MailerFile() {
    game::WriteOptions options;
    options.mode = static_cast<int>(kMailerFileMode);
    return options;
}

game::WriteOptions OwnerOnly() {
    game::WriteOptions options;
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
    if (!game::MakeDirectoriesSafely(dir.string(), 0777, &why)) {
        *error = "cannot make " + dir.string() + ": " + why;
        return false;
    }
    return true;
}

// The member's busy flag, held while its flow file is changed. A mailer in a session with the
// member holds it too, for as long as the session lasts (and a mailer killed mid-session leaves
// it behind until it clears it itself, hours later), so the door never waits for it: a flag
// already there makes the hand-off wait in the queue for the next save, import or maintenance.
class BusyFlag {
public:
    explicit BusyFlag(fs::path path) : path_(std::move(path)) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMailerFileMode);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // The mailer must be able to remove it should the door be killed while it holds it.
        ::fchmod(fd, kMailerFileMode);
        const std::string pid = std::to_string(::getpid()) + "\n";
        (void)!::write(fd, pid.data(), pid.size());
        ::close(fd);
        held_ = true;
    }
    ~BusyFlag() {
        if (held_) ::unlink(path_.c_str());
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

// A flow-file line names the packet when its path, after any one-character directive, is it.
bool NamesFile(std::string_view line, const std::string& file) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && std::strchr("^#~-@!", line[0])) line.remove_prefix(1);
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
    if (game::ReadWholeFile(flow.string(), existing, &why) == game::ReadResult::Unreadable) {
        *error = "cannot read " + flow.string() + ": " + why;
        return Handed::Failed;
    }
    std::string_view rest(existing);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (NamesFile(rest.substr(0, end), file)) return Handed::Done;  // already attached
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (!existing.empty() && existing.back() != '\n') existing += "\n";
    // "^": the mailer removes the member's copy once it is sent.
    existing += "^" + file + "\n";
    return game::WriteFileAtomically(flow.string(), existing, error, MailerFile()) ? Handed::Done : Handed::Failed;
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
    if (game::ReadWholeFile(kept.string(), bytes, &why) != game::ReadResult::Ok) {
        *error = why;
        return Handed::Failed;
    }
    if (!MakeDirectories(settings.outbound, error)) return Handed::Failed;
    const fs::path path = fs::path(settings.outbound) / name;
    game::RemoveLeftoverTemporaries(path.string(), std::chrono::seconds(10 * 60));
    return game::WriteFileAtomically(path.string(), bytes, error, MailerFile()) ? Handed::Done : Handed::Failed;
}

// bso: the member's own copy of the packet, in a directory of its own beside the kept one. The
// mailer removes a file once it has sent it, so every member is sent a copy of its own; the
// directory is group-writable like the spool, so the mailer can remove it.
bool CopyForMember(const Settings& settings, const FtnAddress& member, const std::string& name, fs::path* copy,
                   std::string* error) {
    std::string bytes;
    std::string why;
    const fs::path kept = KeptDir(settings) / name;
    if (game::ReadWholeFile(kept.string(), bytes, &why) != game::ReadResult::Ok) {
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
    const int keptDir = game::OpenDirectorySafely(KeptDir(settings).string(), &refused);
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
    *copy = dir / name;
    game::RemoveLeftoverTemporaries(copy->string(), std::chrono::seconds(10 * 60));
    return game::WriteFileAtomically(copy->string(), bytes, error, MailerFile());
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
    if (game::ReadWholeFile(kQueueFileName, text, nullptr) != game::ReadResult::Ok) return queue;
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

std::string WriteQueue(const std::vector<Handoff>& queue) {
    if (queue.empty()) {
        if (::unlink(kQueueFileName) != 0 && errno != ENOENT) {
            return std::string("The league's queue ") + kQueueFileName + " cannot be removed: " + std::strerror(errno);
        }
        return {};
    }
    std::string text = std::string(kQueueMagic) + "\n";
    for (const Handoff& h : queue) {
        text += h.member.zone == 0 ? "copy " + h.name + "\n" : "attach " + h.member.Text() + " " + h.name + "\n";
    }
    std::string error;
    if (!game::WriteFileAtomically(kQueueFileName, text, &error)) {
        return "The league's queue was not written (" + error + "); what it held goes with the next save";
    }
    return {};
}

std::string Where(const Handoff& h) { return h.member.zone == 0 ? std::string("the outbound") : h.member.Text(); }

// The packet where the mailer reads it (bso) or where the outbound's copy comes from (dir).
bool StorePacket(const Settings& settings, const std::string& name, const std::string& bytes, std::string* error) {
    const fs::path kept = KeptDir(settings);
    if (!MakeDirectories(kept, error)) return false;
    const std::string path = (kept / name).string();
    game::RemoveLeftoverTemporaries(path, std::chrono::seconds(10 * 60));
    if (game::WriteFileAtomically(path, bytes, error, MailerFile())) return true;
    *error = "it cannot be written to " + kept.string() + ": " + *error;
    return false;
}

// A packet the door kept itself, moved to the packets directory; empty when there is none left
// waiting, else why it still waits.
std::string StoreWaitingPacket(const Settings& settings, const std::string& name) {
    const fs::path waiting = fs::path(kQueueDirName) / name;
    std::string bytes;
    if (game::ReadWholeFile(waiting.string(), bytes, nullptr) != game::ReadResult::Ok) return {};
    std::string error;
    if (!StorePacket(settings, name, bytes, &error)) return error;
    ::unlink(waiting.c_str());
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

std::vector<std::string> SendPacket(const Settings& settings, const std::string& name, const std::string& bytes,
                                    const std::vector<FtnAddress>& targets) {
    std::vector<std::string> notes;
    std::string error;
    const fs::path waiting = fs::path(kQueueDirName) / name;
    if (StorePacket(settings, name, bytes, &error)) {
        ::unlink(waiting.c_str());  // an older one that waited is stale now
    } else {
        // The door keeps it itself, so the queue has it to hand over once the directory is mended.
        std::string why;
        ::mkdir(kQueueDirName, 0700);
        game::RemoveLeftoverTemporaries(waiting.string(), std::chrono::seconds(10 * 60));
        if (!game::WriteFileAtomically(waiting.string(), bytes, &why, OwnerOnly())) {
            notes.push_back("League packet not written: " + error + "; nor kept in " + kQueueDirName + ": " + why);
            for (std::string& note : RetryQueue(settings)) notes.push_back(std::move(note));
            return notes;
        }
    }
    std::vector<Handoff> fresh;
    if (settings.transport == Transport::Dir) {
        fresh.push_back({FtnAddress{}, name});
    } else {
        for (const FtnAddress& target : targets) fresh.push_back({target, name});
    }
    std::vector<Handoff> queue = ReadQueue();
    for (const Handoff& h : fresh) {
        if (std::find(queue.begin(), queue.end(), h) == queue.end()) queue.push_back(h);
    }
    TryAll(settings, queue, fresh, notes);
    if (std::string trouble = WriteQueue(queue); !trouble.empty()) notes.push_back(trouble);
    return notes;
}

std::vector<std::string> RetryQueue(const Settings& settings) {
    std::vector<std::string> notes;
    if (::access(kQueueFileName, F_OK) != 0) return notes;
    std::vector<Handoff> queue = ReadQueue();
    TryAll(settings, queue, {}, notes);
    if (std::string trouble = WriteQueue(queue); !trouble.empty()) notes.push_back(trouble);
    return notes;
}

std::vector<Handoff> QueuedHandoffs() { return ReadQueue(); }

}  // namespace league
