// league/league.cpp — the month's seed, publishing this board's standings, and importing the
// other boards' packets into the league table.
//
// The table is written under its own lock (VEXLEAGUE.LCK), through a temporary file and a rename,
// so a reader (another node, a killed import) finds the old file or the new one. A save writes
// under the door directory's lock only what does not grow with the league: its packet and this
// board's own record (VEXLEAGUE.OWN); the table takes the record in after that lock. An import
// reads and checks the inbound's packets first, without a lock (that is the slow part: a thousand
// packets, each signature checked); under the door's lock and the table's it looks again at each
// file before it merges, moves or removes it, so two nodes importing at once merge every packet
// once: the second finds the file gone and passes over it.
#include "league/league.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "common/textnumber.h"
#include "common/atomicfile.h"
#include "common/disk.h"
#include "common/doorlock.h"
#include "common/safeopen.h"
#include "league/crypto.h"
#include "league/transport.h"

namespace league {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPacketPrefix = "vxl_";
constexpr std::uint64_t kSecondsPerDay = 24 * 60 * 60;
constexpr const char* kBadDirName = "bad";

// A league file of the door directory, found under any case of its name.
std::string LeagueFilePath(const char* name) {
    const std::string found = common::ResolveFileName(name);
    return found.empty() ? std::string(name) : found;
}

std::string TablePath() { return LeagueFilePath(kTableFileName); }

bool LooksLikePacketName(const char* name) {
    if (std::strlen(name) <= kPacketPrefix.size()) return false;
    for (size_t i = 0; i < kPacketPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != kPacketPrefix[i]) return false;
    }
    return true;
}

// The names of the inbound's files that may be packets, in name order. The names come from the
// directory, never from a packet.
std::vector<std::string> PacketNames(const std::string& inbound) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(inbound.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (LooksLikePacketName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A file name as it may appear in a message: no control bytes, not overlong.
std::string Shown(const std::string& name) { return CleanName(name, 80); }

// Reads at most one byte more than a packet may have, without following a link and without
// waiting on a FIFO someone left there.
[[nodiscard]] Refusal ReadCandidate(const std::string& path, std::string& bytes) {
    int fd = -1;
    struct stat info {};
    if (common::OpenFileSafely(path, O_RDONLY, fd, nullptr, &info) != common::SafeOpenResult::Ok)
        return Refusal::NotAFile;
    if (static_cast<size_t>(info.st_size) > kMaxPacketBytes) {
        ::close(fd);
        return Refusal::TooLarge;
    }
    bytes.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return Refusal::NotAFile;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaxPacketBytes) break;  // it grew while we read
    }
    ::close(fd);
    return bytes.size() > kMaxPacketBytes ? Refusal::TooLarge : Refusal::None;
}

// Moves a refused file into inbound/bad/ under a name not taken there yet; the rename moves a
// link itself, never what it points to. Both directories are held by descriptor, so a bad/ that
// someone swapped for a link to another directory is refused rather than filled.
std::string MoveAside(const std::string& inbound, const std::string& name) {
    const std::string bad = (fs::path(inbound) / kBadDirName).string();
    std::string why;
    const int from = common::OpenDirectorySafely(inbound, &why);
    if (from < 0) return "left in place: " + why;
    const int to = common::MakeDirectoriesSafely(bad, 0770, &why) ? common::OpenDirectorySafely(bad, &why) : -1;
    if (to >= 0) {
        std::string target = name;
        for (int n = 1; n < 1000 && ::faccessat(to, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0; ++n)
            target = name + "." + std::to_string(n);
        const bool moved = common::Disk().RenameAt(from, name, to, target) == 0;
        if (!moved) why = std::strerror(errno);
        ::close(to);
        if (moved) {
            ::close(from);
            return "moved to " + std::string(kBadDirName) + "/";
        }
    }
    // A file that cannot be moved must not be read again at every call: it goes.
    const bool removed = common::Disk().UnlinkAt(from, name) == 0;
    const int err = errno;
    ::close(from);
    if (removed) return "removed (it could not be moved aside" + (why.empty() ? std::string() : ": " + why) + ")";
    return std::string("left in place: ") + std::strerror(err);
}

}  // namespace

bool SaveLeagueTable(const LeagueTable& table, std::string* error) {
    // A table that would not read back is never stored: the one on disk stays as it was.
    if (std::string over; !TableFits(table, &over)) {
        if (error) *error = "it was not written: " + over;
        return false;
    }
    const std::string path = TablePath();
    common::RemoveLeftoverTemporaries(path, std::chrono::seconds(0));
    return common::WriteFileAtomically(path, EncodeTable(table), error);
}

namespace {

bool SaveTable(const LeagueTable& table, std::string* error) { return SaveLeagueTable(table, error); }

std::uint64_t NowSeconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string TimeText(std::uint64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m-%d-%Y %H:%M", &local);
    return text;
}

namespace {}  // namespace

namespace {

constexpr std::string_view kKeyMagic = "VEXLEAGUE-KEY 1";

std::string KeyFileText(const PrivateKey& key) {
    return std::string(kKeyMagic) + "\nprivate " + ToHex(key) + "\npublic " + ToHex(PublicKeyOf(key)) + "\n";
}

}  // namespace

std::vector<std::string> LoadSigningKey(Settings& settings) {
    std::vector<std::string> problems;
    const std::string& path = settings.keyFile;
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        if (settings.ownPublicKey) {
            problems.push_back("this board's member line gives an ed25519: key, but its key file " + path +
                               " is missing; its packets go out with the league key alone, which members "
                               "that know its key refuse (vexlo league-keygen makes one)");
        }
        return problems;
    }
    if ((info.st_mode & 077) != 0) {
        problems.push_back("the key file " + path + " may be read by others than its owner (chmod 600 " + path +
                           "); it is not used");
        return problems;
    }
    std::string text;
    std::string why;
    if (common::ReadWholeFile(path, text, &why) != common::ReadResult::Ok) {
        problems.push_back("the key file cannot be read: " + why);
        return problems;
    }
    const std::string_view prefix = "\nprivate ";
    const size_t at = text.find(prefix);
    const auto bytes = text.starts_with(kKeyMagic) && at != std::string::npos
                           ? FromHex(std::string_view(text).substr(at + prefix.size(), 64))
                           : std::nullopt;
    if (!bytes || bytes->size() != 32) {
        problems.push_back("the key file " + path + " is damaged; it is not used");
        return problems;
    }
    PrivateKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    const PublicKey mine = PublicKeyOf(key);
    if (!settings.ownPublicKey) {
        // The other members learn the key from the shared member list; until it is there they
        // could not check a signature, so the packets keep the league key's HMAC.
        problems.push_back(
            "this board has a key file but its own member line gives no key yet: add ed25519:" + ToHex(mine) +
            " to it in every member's VEXLO.INI; until then its packets go out "
            "with the league key");
        return problems;
    }
    if (*settings.ownPublicKey != mine) {
        problems.push_back("the key file " + path +
                           " does not match the ed25519: key of this board's member line "
                           "(its public key is ed25519:" +
                           ToHex(mine) + "); it is not used");
        return problems;
    }
    settings.signingKey = key;
    return problems;
}

bool MakeKeyFile(const std::string& path, std::string* publicKey, std::string* error) {
    const PrivateKey key = NewPrivateKey();
    const std::string text = KeyFileText(key);
    common::DiskInterface& disk = common::Disk();
    const int fd = disk.Open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = errno == EEXIST ? path + " exists already: a board keeps its key; remove it first to make a new one"
                                 : "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The open made it 0600 less the umask, which only narrows it: a mode that cannot be set
    // still leaves the key its owner's alone.
    (void)disk.Fchmod(fd, 0600);
    bool written = common::WriteAll(fd, text) && disk.Fsync(fd) == 0;
    int err = errno;
    if (disk.Close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        // Half a key would be refused as damaged at every call: none is better, and keygen can
        // be run again once the disk is mended. Should even the removal fail, the next keygen
        // names the file that is in the way.
        (void)disk.Unlink(path);
        *error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    *publicKey = ToHex(PublicKeyOf(key));
    return true;
}

std::uint64_t MonthSeed(const Settings& settings, const Month& month) {
    const Digest mac = HmacSha256(settings.key, "VEXLO letters " + month.Text());
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | mac[static_cast<size_t>(i)];
    return seed;
}

namespace {

// A file in the table's form: empty when there is none, nullopt with a reason when it cannot be
// read or is damaged. `what` names it in the reason.
std::optional<LeagueTable> ReadTableFile(const std::string& path, const std::string& what, std::string* error) {
    std::string bytes;
    std::string why;
    switch (common::ReadWholeFile(path, bytes, &why)) {
        case common::ReadResult::Missing: return LeagueTable{};
        case common::ReadResult::Unreadable:
        case common::ReadResult::TooLarge:
            if (error) *error = what + " " + path + " cannot be read (" + why + ")";
            return std::nullopt;
        case common::ReadResult::Ok: break;
    }
    auto table = DecodeTable(bytes, &why);
    if (!table && error) *error = what + " " + path + " is damaged (" + why + "); it is left as it is";
    return table;
}

std::optional<LeagueTable> LoadTableFile(std::string* error) {
    return ReadTableFile(TablePath(), "The league table", error);
}

std::string OwnRecordPath() { return LeagueFilePath(kOwnRecordFileName); }

// This board's own record; an empty one when there is none or it is damaged (`error` then says
// why: the next save writes a whole one again).
LeagueTable LoadOwnRecord(std::string* error) {
    return ReadTableFile(OwnRecordPath(), "This board's league record", error).value_or(LeagueTable{});
}

Month NewestMonth(const LeagueTable& table) {
    Month newest{0, 0};
    for (const BoardMonth& e : table.standings) newest = std::max(newest, e.month);
    return newest;
}

// The record's standings and sequence taken into `table`; true when it changed. The record of an
// earlier save never undoes a later one: standings go in only over older ones of their own.
bool TakeOwnRecord(LeagueTable& table, const LeagueTable& own) {
    bool changed = false;
    if (own.ownSequence > table.ownSequence) {
        table.ownSequence = own.ownSequence;
        changed = true;
    }
    for (const BoardMonth& entry : own.standings) {
        const BoardMonth* known = table.Find(entry.board, entry.month);
        if (known && known->sequence >= entry.sequence) continue;
        table.Put(entry);
        changed = true;
        // The first standings of a newer month are the maintenance's: the month before it
        // closed when their packet was made.
        const Month newest = NewestMonth(table);
        if (entry.month == newest && entry.made != 0) table.Close(entry.month.Previous(), entry.made);
        table.KeepFrom(newest);
    }
    return changed;
}

}  // namespace

std::optional<LeagueTable> LoadLeagueTable(std::string* error) {
    auto table = LoadTableFile(error);
    if (table) TakeOwnRecord(*table, LoadOwnRecord(nullptr));
    return table;
}

std::vector<std::string> MergeOwnRecord() {
    common::DoorDirLock lock(".", kTableLockFileName);
    if (!lock.held()) return {lock.error() + "; this board's standings go into the league table later."};
    std::string error;
    auto table = LoadTableFile(&error);
    if (!table) return {error};
    const LeagueTable own = LoadOwnRecord(nullptr);
    if (!TakeOwnRecord(*table, own)) return {};
    if (!SaveLeagueTable(*table, &error)) return {"The league table was not written: " + error};
    return {};
}

namespace {

std::string MonthFirstDay(const Month& month) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-01-%04d", month.month, month.year);
    return text;
}

}  // namespace

std::uint64_t MonthDeadline(const Settings& settings, const Month& month) {
    // The month ends last where the day begins last, twelve hours behind UTC.
    constexpr std::uint64_t kLastZone = 12 * 3600;
    return MonthStartSeconds(month.Next()) + kLastZone + static_cast<std::uint64_t>(settings.graceHours) * 3600;
}

std::uint64_t FinalAt(const LeagueTable& table, const Settings& settings, const Month& month) {
    if (table.ClosedAt(month) == 0) return 0;
    return MonthDeadline(settings, month);
}

std::vector<FtnAddress> MissingClosing(const LeagueTable& table, const Settings& settings, const Month& month) {
    std::vector<FtnAddress> missing;
    auto check = [&](const FtnAddress& board) {
        const BoardMonth* entry = table.Find(board, month);
        if (!entry || !entry->closing) missing.push_back(board);
    };
    check(settings.board);
    for (const Member& m : settings.members) check(m.id);
    return missing;
}

namespace {

// The last sequence this board used as VEXLEAGUE.DAT's second line says it: a look at the file's
// head, however large the table; 0 when it says none.
std::uint64_t TableOwnSequence() {
    std::string head;
    std::size_t size = 0;
    if (common::ReadFileHead(TablePath(), head, nullptr, 256, &size) != common::ReadResult::Ok) return 0;
    constexpr std::string_view kLine = "\nown-sequence ";
    const size_t at = head.find(kLine);
    if (at == std::string::npos) return 0;
    const size_t start = at + kLine.size();
    const size_t end = head.find('\n', start);
    if (end == std::string::npos) return 0;
    std::uint64_t sequence = 0;
    const auto [stop, status] = std::from_chars(head.data() + start, head.data() + end, sequence);
    return status == std::errc() && stop == head.data() + end ? sequence : 0;
}

Month MonthOfClock(std::uint64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1};
}

}  // namespace

std::vector<std::string> WriteStandings(const Settings& settings, const Month& month,
                                        const std::vector<Standing>& rows) {
    std::vector<std::string> notes;
    {
        common::DoorDirLock lock(".");
        if (!lock.held()) return {lock.error() + "; no league packet written."};
        // This board's own record, not the league table: what the door's lock covers here does not
        // grow with the league.
        std::string error;
        LeagueTable own = LoadOwnRecord(&error);
        if (!error.empty()) notes.push_back(error + "; a new one is written");
        // The table's word counts too: a door of before the record, or a record the sysop removed.
        const std::uint64_t lastSequence = std::max(own.ownSequence, TableOwnSequence());

        Packet packet;
        packet.league = settings.name;
        packet.board = settings.board;
        packet.month = month;
        packet.made = NowSeconds();
        // Standings of a month that has ended here are the maintenance's: the month's last word.
        packet.closing = month < MonthOfClock(packet.made);
        // A sequence never falls back, not even when the sysop removes the table: the clock in
        // seconds is its floor.
        packet.sequence = std::max(lastSequence + 1, packet.made);
        const int mostDays = MostDaysPlayed(month, packet.made);
        for (const Standing& row : rows) {
            if (packet.rows.size() >= kMaxBoardPlayers) break;
            Standing clean = row;
            clean.name = CleanName(row.name);
            if (clean.name.empty()) continue;
            // A damaged slot's figures are brought within what the game can produce, which every
            // member checks: points with no day marked count as one day played, points with no
            // best game as one game of them all.
            clean.total = std::clamp(clean.total, 0, kMaxPoints);
            clean.days = std::clamp(clean.days, clean.total > 0 ? 1 : 0, std::max(1, mostDays));
            clean.best = std::clamp(clean.best, clean.total > 0 ? 1 : 0, std::min(clean.total, kMaxGamePoints));
            clean.total = static_cast<std::int32_t>(std::min<std::int64_t>(
                clean.total, static_cast<std::int64_t>(clean.days) * settings.gamesPerDay * clean.best));
            // A slot whose date was damaged (or is of another month) reads as no date; the row still
            // counts, dated the 1st of the month, since a packet row without a date would be refused.
            if (!common::IsDateText(clean.lastOn) || !common::DateInMonth(clean.lastOn, month.month, month.year)) {
                clean.lastOn = MonthFirstDay(month);
            }
            packet.rows.push_back(clean);
        }

        // The packet and its one mark first: a kill after them still hands it over next time.
        for (std::string& note :
             QueuePacket(settings, PacketFileName(settings.board, month), EncodePacket(packet, settings))) {
            notes.push_back(std::move(note));
        }
        own.ownSequence = packet.sequence;
        own.Put({settings.board, month, packet.sequence, packet.rows, packet.made, packet.closing});
        own.KeepFrom(NewestMonth(own));
        common::RemoveLeftoverTemporaries(OwnRecordPath(), std::chrono::seconds(0));
        if (!common::WriteFileAtomically(OwnRecordPath(), EncodeTable(own), &error))
            notes.push_back("This board's league record was not written: " + error);
    }
    return notes;
}

std::vector<std::string> AfterPublishing(const Settings& settings) {
    std::vector<std::string> notes = MergeOwnRecord();
    for (std::string& note : HandOver(settings)) notes.push_back(std::move(note));
    return notes;
}

std::vector<std::string> PublishStandings(const Settings& settings, const Month& month,
                                          const std::vector<Standing>& rows) {
    std::vector<std::string> notes = WriteStandings(settings, month, rows);
    if (!common::DoorDirLockHeld(".")) {
        for (std::string& note : AfterPublishing(settings)) notes.push_back(std::move(note));
        return notes;
    }
    // When the one that holds the lock lets go, with settings of its own: the caller's may be
    // gone by then. The notes then go straight to the sysop.
    common::AfterDoorUnlock([settings] {
        for (const std::string& note : AfterPublishing(settings)) doorkit::DoorSysopNote("league: " + note);
    });
    return notes;
}

bool InboundHasPackets(const Settings& settings) { return !PacketNames(settings.inbound).empty(); }

bool ImportHasWork(const Settings& settings) {
    return !CanWorkInbound(settings.inbound, nullptr) || HandOverWaits() || InboundHasPackets(settings);
}

namespace {

bool Refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

bool CanWorkInbound(const std::string& inbound, std::string* trouble) {
    const std::string fix =
        " (this door's user must be in the mailer's group and the inbound group-writable: "
        "chmod 2770; see the guide's section 10)";
    struct stat info {};
    if (::stat(inbound.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return Refuse(trouble, "the league's inbound " + inbound + " does not exist; no packet can arrive");
        return Refuse(trouble,
                      "the league's inbound " + inbound + " cannot be looked at: " + std::strerror(errno) + fix);
    }
    if (!S_ISDIR(info.st_mode)) return Refuse(trouble, "the league's inbound " + inbound + " is not a directory");
    if (::access(inbound.c_str(), R_OK | X_OK) != 0) {
        return Refuse(trouble, "the league's inbound " + inbound + " cannot be read: " + std::strerror(errno) + fix);
    }
    if (::access(inbound.c_str(), W_OK | X_OK) != 0) {
        return Refuse(trouble, "the door cannot clear the league's inbound " + inbound + " (" + std::strerror(errno) +
                                   "): a merged packet could not be removed, so none is imported until it can" + fix);
    }
    return true;
}

namespace {

// What the import makes of one inbound entry, decided before the lock; the file is judged
// again under the lock only as far as the league table matters.
struct Candidate {
    std::string name;
    std::string path;
    struct stat seen {};
    bool regular = false;
    PacketCheck check;
    std::string bytes;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string InodeText(const struct stat& info) {
    return std::to_string(static_cast<std::uint64_t>(info.st_dev)) + ":" +
           std::to_string(static_cast<std::uint64_t>(info.st_ino));
}

Candidate Examine(const Settings& settings, const std::string& name) {
    Candidate c;
    c.name = name;
    c.path = (fs::path(settings.inbound) / name).string();
    if (::lstat(c.path.c_str(), &c.seen) != 0) {
        c.check.refusal = Refusal::NotAFile;
        return c;
    }
    c.regular = S_ISREG(c.seen.st_mode);
    if (!c.regular) {
        c.check.refusal = Refusal::NotAFile;
        return c;
    }
    c.check.refusal = ReadCandidate(c.path, c.bytes);
    if (c.check.refusal == Refusal::None) c.check = ReadPacket(c.bytes, settings);
    return c;
}

// Every inbound entry examined. A signature check costs libcrypto about a tenth of a millisecond,
// so a large inbound (a hub's, a league's first day) is shared among a few threads; nothing of
// this touches the league table or any file but the packets read.
std::vector<Candidate> ExamineAll(const Settings& settings, const std::vector<std::string>& names) {
    std::vector<Candidate> candidates(names.size());
    constexpr size_t kPerThread = 64;
    const size_t threads = std::min<size_t>(
        {8, std::max(1u, std::thread::hardware_concurrency()), (names.size() + kPerThread - 1) / kPerThread});
    auto work = [&](size_t first) {
        for (size_t i = first; i < names.size(); i += std::max<size_t>(threads, 1)) {
            candidates[i] = Examine(settings, names[i]);
        }
    };
    if (threads <= 1) {
        work(0);
        return candidates;
    }
    std::vector<std::jthread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    pool.clear();  // joins every thread before the candidates are handed on
    return candidates;
}

// A garbled file that changed less than a minute ago may be one a copier is still writing.
bool MayStillBeWritten(const Candidate& c) {
    if (c.check.refusal != Refusal::Malformed && c.check.refusal != Refusal::NotAPacket) return false;
    const std::int64_t age = static_cast<std::int64_t>(NowSeconds()) - static_cast<std::int64_t>(c.seen.st_mtime);
    // A file dated ahead of this clock was written by a clock that disagrees: no telling its age.
    return age >= 0 && age < kYoungPacketSeconds;
}

std::string RefusedText(const Candidate& c, Refusal refusal, const std::string& detail) {
    std::string line = "League packet " + Shown(c.name) + " refused: " + RefusalText(refusal);
    if (!detail.empty()) line += " (" + detail + ")";
    return line;
}

// The lines of one import, one a kind: a kind that came more than once is counted in one line
// that quotes its first, so a flood of packets writes a few lines, not one each.
class Notes {
public:
    void Add(const std::string& kind, std::string line) {
        for (Kind& k : kinds_) {
            if (k.kind == kind) {
                ++k.count;
                return;
            }
        }
        kinds_.push_back({kind, std::move(line), 1});
    }
    void AppendTo(std::vector<std::string>& lines) const {
        for (const Kind& k : kinds_) {
            lines.push_back(k.count == 1
                                ? k.first
                                : std::to_string(k.count) + " league packets " + k.kind + "; the first: " + k.first);
        }
    }

private:
    struct Kind {
        std::string kind;
        std::string first;
        int count = 0;
    };
    std::vector<Kind> kinds_;
};

// What becomes of an inbound file once the table is written, outside the lock.
enum class After { Remove, MoveAside };
struct FileAction {
    std::string name;
    After what = After::Remove;
    std::string line;  // the note, completed by what became of the file; "" for none
    std::string kind;
};

}  // namespace

ImportReport ImportInbound(const Settings& settings, const Month& today) {
    ImportReport report;
    if (settings.memberListBroken) {
        // Every packet would read as one of a stranger's and go to bad/: they wait instead.
        report.trouble = true;
        report.lines.push_back("the member list " + settings.memberList +
                               " is not usable; the inbound's packets wait until it is mended.");
        return report;
    }
    const bool pending = HandOverWaits();
    if (std::string trouble; !CanWorkInbound(settings.inbound, &trouble)) {
        report.trouble = true;
        report.lines.push_back(trouble);
        if (pending) {
            for (std::string& line : HandOver(settings)) report.lines.push_back(std::move(line));
        }
        return report;
    }
    const std::vector<std::string> names = PacketNames(settings.inbound);
    if (names.empty() && !pending) return report;

    const std::vector<Candidate> candidates = ExamineAll(settings, names);
    const std::uint64_t now = NowSeconds();

    // Of one board's packets for one month only the latest counts: the others are superseded
    // already, and next month's are kept one a board.
    std::vector<bool> superseded(candidates.size(), false);
    {
        std::map<std::pair<std::string, std::string>, size_t> latest;
        const std::uint64_t deadline = MonthDeadline(settings, today.Previous());
        for (size_t i = 0; i < candidates.size(); ++i) {
            const auto& p = candidates[i].check.packet;
            // One refused whatever the table holds supersedes nothing: a board that saw the
            // earlier one alone keeps it, and so must this one.
            if (!p) continue;
            const bool refused = (p->month == today.Previous() && p->made > deadline) ||
                                 p->made > now + kSecondsPerDay || p->sequence > now + kSecondsPerDay;
            if (refused && p->month != today.Next()) continue;
            const auto key = std::make_pair(p->board.Text(), p->month.Text());
            const auto [at, fresh] = latest.emplace(key, i);
            if (fresh) continue;
            const size_t other = at->second;
            if (candidates[other].check.packet->sequence < p->sequence) {
                superseded[other] = true;
                at->second = i;
            } else {
                superseded[i] = true;
            }
        }
    }

    Notes notes;
    std::vector<FileAction> actions;
    std::vector<const Candidate*> relays;  // the hub passes on what it merged
    int merged = 0;
    {
        common::DoorDirLock lock(".");
        if (!lock.held()) {
            // Nothing is merged or moved without the lock: another node may be writing the table.
            report.trouble = true;
            report.lines.push_back(lock.error() + "; the inbound's packets wait.");
            return report;
        }
        // The table's own lock as well: a save's merge of this board's record takes only that one.
        common::DoorDirLock tableLock(".", kTableLockFileName);
        if (!tableLock.held()) {
            report.lines.push_back(tableLock.error() + "; the inbound's packets wait.");
            return report;
        }
        std::string error;
        auto table = LoadLeagueTable(&error);
        if (!table) {
            report.trouble = true;
            report.lines.push_back(error + "; the inbound's packets wait.");
            return report;
        }
        bool changed = false;
        // The month before this one closes here at the latest with its first import.
        changed |= table->Close(today.Previous(), now);
        const std::uint64_t lastMonthFinal =
            table->ClosedAt(today.Previous()) == 0
                ? 0
                : table->ClosedAt(today.Previous()) + static_cast<std::uint64_t>(settings.graceHours) * 3600;
        const std::uint64_t lastMonthDeadline = MonthDeadline(settings, today.Previous());
        std::vector<std::string> asideSeen;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            struct stat still {};
            // Gone, or changed since it was read: another node took it, or the mailer is writing a
            // newer one; either way it is for another import.
            if (::lstat(c.path.c_str(), &still) != 0 || !SameFile(still, c.seen)) continue;
            if (!c.regular) {
                const std::string inode = InodeText(still);
                asideSeen.push_back(inode);
                if (std::find(table->aside.begin(), table->aside.end(), inode) != table->aside.end()) continue;
                ++report.refused;
                // Moved now: whether it could be moved decides whether it is passed over from now on.
                std::string line = RefusedText(c, Refusal::NotAFile, "") + "; " + MoveAside(settings.inbound, c.name);
                if (::lstat(c.path.c_str(), &still) == 0) {
                    table->aside.push_back(inode);
                    changed = true;
                    line += "; it is passed over from now on";
                }
                report.lines.push_back(line);
                continue;
            }
            if (c.check.refusal != Refusal::None) {
                if (MayStillBeWritten(c)) {
                    ++report.waiting;
                    notes.Add("left for the next import",
                              "League packet " + Shown(c.name) +
                                  " left for the next import: it is garbled but less than a minute old, "
                                  "so a transfer may still be writing it");
                    continue;
                }
                ++report.refused;
                actions.push_back({c.name, After::MoveAside, RefusedText(c, c.check.refusal, c.check.detail),
                                   std::string("refused: ") + RefusalText(c.check.refusal)});
                continue;
            }
            const Packet& p = *c.check.packet;
            const std::string from = " from " + p.board.Text() + " for " + p.month.Text();
            if (superseded[i] && p.month == today.Next()) {
                actions.push_back({c.name, After::Remove,
                                   "League packet " + Shown(c.name) + from +
                                       " removed: a later one of that board came for that month",
                                   "superseded"});
                continue;
            }
            if (p.month == today.Next()) {
                // A board east of here is in its new month already; this one gets there soon.
                ++report.kept;
                notes.Add("kept until their month begins here",
                          "League packet " + Shown(c.name) + from + " kept until that month begins here");
                continue;
            }
            Refusal refusal = Refusal::None;
            std::string detail;
            const BoardMonth* known = table->Find(p.board, p.month);
            if (p.month != today && p.month != today.Previous()) {
                refusal = Refusal::WrongMonth;
                detail = "month " + p.month.Text();
            } else if (p.made != 0 && p.month == today.Previous() && p.made > lastMonthDeadline) {
                // Judged by when it was made, the same on every board however late it arrives.
                refusal = Refusal::Late;
                detail = "made " + TimeText(p.made) + ", closed " + TimeText(lastMonthDeadline);
            } else if (p.made == 0 && p.month == today.Previous() && lastMonthFinal != 0 && now >= lastMonthFinal) {
                // A board of the first version says nothing of when it made the packet.
                refusal = Refusal::Final;
                detail = "final since " + TimeText(lastMonthFinal);
            } else if (p.sequence > now + kSecondsPerDay || p.made > now + kSecondsPerDay) {
                refusal = Refusal::FutureSequence;
                detail = "sequence " + std::to_string(p.sequence);
            } else if (superseded[i]) {
                actions.push_back(
                    {c.name, After::Remove,
                     "League packet " + Shown(c.name) + from + " removed: a later one of that board came with it",
                     "superseded"});
                continue;
            } else if (known && p.sequence == known->sequence && known->rows == p.rows) {
                // Merged already: an import killed before it cleared the inbound, or the mailer
                // brought it twice. A hub passes it on again: the kill may have come before that.
                actions.push_back({c.name, After::Remove, "", "merged before"});
                if (settings.IsHub()) relays.push_back(&c);
                continue;
            } else if (known && p.sequence < known->sequence) {
                actions.push_back({c.name, After::Remove,
                                   "League packet " + Shown(c.name) + from +
                                       " removed: a later one is merged (sequence " + std::to_string(p.sequence) +
                                       ", merged " + std::to_string(known->sequence) + ")",
                                   "superseded"});
                continue;
            } else if (known && p.sequence == known->sequence) {
                refusal = Refusal::OldSequence;
                detail = "sequence " + std::to_string(p.sequence) + " again, with other rows";
            }
            if (refusal != Refusal::None) {
                ++report.refused;
                actions.push_back({c.name, After::MoveAside, RefusedText(c, refusal, detail),
                                   std::string("refused: ") + RefusalText(refusal)});
                continue;
            }
            if (!known && table->standings.size() >= kMaxTableStandings) {
                // The packet is sound; the table has no room for another board's month. It waits
                // in the inbound rather than be lost, and the sysop hears of it.
                report.trouble = true;
                report.lines.push_back("League packet " + Shown(c.name) + from +
                                       " waits in the inbound: the league table holds its most, " +
                                       std::to_string(kMaxTableStandings) + " standings");
                continue;
            }
            table->Put({p.board, p.month, p.sequence, p.rows, p.made, p.closing});
            ++merged;
            actions.push_back(
                {c.name, After::Remove,
                 "League packet " + Shown(c.name) + from + " imported, " + std::to_string(p.rows.size()) + " players",
                 "imported"});
            if (settings.IsHub()) relays.push_back(&c);
        }
        // An entry passed over that is no longer there is forgotten.
        const size_t asideBefore = table->aside.size();
        std::erase_if(table->aside, [&](const std::string& inode) {
            return std::find(asideSeen.begin(), asideSeen.end(), inode) == asideSeen.end();
        });
        changed |= table->aside.size() != asideBefore;
        if (merged > 0) table->KeepFrom(today);
        if ((changed || merged > 0) && !SaveTable(*table, &error)) {
            report.trouble = true;
            report.lines.push_back("The league table was not written: " + error + "; the packets wait in the inbound.");
            return report;
        }
    }
    // The lock is released: what follows may take long and never holds up a save. A kill from
    // here on leaves the packets in the inbound; the next import finds them merged.
    //
    // The hub marks every packet it merged for relaying before it clears the inbound, byte for
    // byte as its board signed it, for every other member; each member checks the signature
    // itself, so the hub can change nothing.
    bool relayed = true;
    for (const Candidate* c : relays) {
        const Packet& p = *c->check.packet;
        std::vector<std::string> lines = QueuePacket(settings, PacketFileName(p.board, p.month), c->bytes, p.board);
        relayed &= lines.empty();
        for (std::string& line : lines) report.lines.push_back(std::move(line));
    }
    for (const FileAction& a : actions) {
        if (a.what == After::MoveAside) {
            if (!a.line.empty()) notes.Add(a.kind, a.line + "; " + MoveAside(settings.inbound, a.name));
            continue;
        }
        // A relay that could not be marked stays in the inbound, to be merged-before next time.
        if (!relayed && settings.IsHub()) continue;
        const std::string path = (fs::path(settings.inbound) / a.name).string();
        if (common::Disk().Unlink(path) != 0 && errno != ENOENT) {
            report.trouble = true;
            report.lines.push_back("League packet " + Shown(a.name) +
                                   " is merged but cannot be removed from the inbound: " + std::strerror(errno));
        }
        if (!a.line.empty()) notes.Add(a.kind, a.line);
    }
    report.imported = merged;
    notes.AppendTo(report.lines);
    for (std::string& line : HandOver(settings)) report.lines.push_back(std::move(line));
    return report;
}

}  // namespace league
