// league/league.cpp — the month's seed, publishing this board's standings, and importing the
// other boards' packets into the league table.
//
// The table and the packets are written under the door directory's lock, each through a
// temporary file and a rename, so a reader (another node, a killed import) finds the old file or
// the new one. An import takes the lock for the whole of its work, from listing the inbound to
// removing what it merged, so two nodes importing at once merge every packet once: the second
// finds the inbound empty.
#include "league/league.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "doorkit/doorkit.h"
#include "common/textnumber.h"
#include "common/atomicfile.h"
#include "common/doorlock.h"
#include "league/crypto.h"
#include "league/transport.h"

namespace league {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPacketPrefix = "vxl_";
constexpr const char* kBadDirName = "bad";

std::string TablePath() {
    const std::string found = doorkit::ResolveFileName(kTableFileName);
    return found.empty() ? std::string(kTableFileName) : found;
}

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
Refusal ReadCandidate(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Refusal::NotAFile;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Refusal::NotAFile;
    }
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
// link itself, never what it points to.
std::string MoveAside(const std::string& inbound, const std::string& name) {
    const fs::path bad = fs::path(inbound) / kBadDirName;
    ::mkdir(bad.c_str(), 0700);
    fs::path target = bad / name;
    for (int n = 1; n < 1000 && ::access(target.c_str(), F_OK) == 0; ++n) target = bad / (name + "." + std::to_string(n));
    const fs::path source = fs::path(inbound) / name;
    if (::rename(source.c_str(), target.c_str()) == 0) return "moved to " + std::string(kBadDirName) + "/";
    // A file that cannot be moved must not be read again at every call: it goes.
    if (::unlink(source.c_str()) == 0) return "removed (it could not be moved aside)";
    return std::string("left in place: ") + std::strerror(errno);
}

bool SaveTable(const LeagueTable& table, std::string* error) {
    const std::string path = TablePath();
    game::RemoveLeftoverTemporaries(path, std::chrono::seconds(0));
    return game::WriteFileAtomically(path, EncodeTable(table), error);
}

std::uint64_t NowSeconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::uint64_t MonthSeed(const Settings& settings, const Month& month) {
    const Digest mac = HmacSha256(settings.key, "VEXLO letters " + month.Text());
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | mac[static_cast<size_t>(i)];
    return seed;
}

std::optional<LeagueTable> LoadLeagueTable(std::string* error) {
    std::string bytes;
    std::string why;
    const std::string path = TablePath();
    switch (game::ReadWholeFile(path, bytes, &why)) {
        case game::ReadResult::Missing: return LeagueTable{};
        case game::ReadResult::Unreadable:
            if (error) *error = "The league table " + path + " cannot be read (" + why + ")";
            return std::nullopt;
        case game::ReadResult::Ok: break;
    }
    auto table = DecodeTable(bytes, &why);
    if (!table && error) *error = "The league table " + path + " is damaged (" + why + "); it is left as it is";
    return table;
}

namespace {

std::string MonthFirstDay(const Month& month) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-01-%04d", month.month, month.year);
    return text;
}

}  // namespace

std::vector<std::string> PublishStandings(const Settings& settings, const Month& month,
                                          const std::vector<Standing>& rows) {
    game::DoorDirLock lock(".");
    if (!lock.held()) return {lock.error() + "; no league packet written."};
    std::string error;
    auto table = LoadLeagueTable(&error);
    if (!table) return {error + "; no league packet written."};

    Packet packet;
    packet.league = settings.name;
    packet.board = settings.board;
    packet.month = month;
    // A sequence never falls back, not even when the sysop removes the table: the clock in
    // seconds is its floor.
    packet.sequence = std::max(table->ownSequence + 1, NowSeconds());
    for (const Standing& row : rows) {
        if (packet.rows.size() >= kMaxRows) break;
        Standing clean = row;
        clean.name = CleanName(row.name);
        if (clean.name.empty()) continue;
        clean.total = std::clamp(clean.total, 0, kMaxPoints);
        clean.best = std::clamp(clean.best, 0, kMaxPoints);
        clean.days = std::clamp(clean.days, 0, 31);
        // A slot whose date was damaged reads as no date; the row still counts, dated the 1st
        // of the month, since a packet row without a date would be refused by every member.
        if (!doorkit::IsDateText(clean.lastOn)) clean.lastOn = MonthFirstDay(month);
        packet.rows.push_back(clean);
    }

    std::vector<std::string> notes =
        SendPacket(settings, PacketFileName(settings.board, month), EncodePacket(packet, settings.key));
    table->ownSequence = packet.sequence;
    table->Put({settings.board, month, packet.sequence, packet.rows});
    table->KeepFrom(std::max(month, [&] {
        Month newest = month;
        for (const BoardMonth& e : table->standings) newest = std::max(newest, e.month);
        return newest;
    }()));
    if (!SaveTable(*table, &error)) notes.push_back("The league table was not written: " + error);
    return notes;
}

bool InboundHasPackets(const Settings& settings) { return !PacketNames(settings.inbound).empty(); }

ImportReport ImportInbound(const Settings& settings, const Month& today) {
    ImportReport report;
    if (!InboundHasPackets(settings)) return report;

    game::DoorDirLock lock(".");
    if (!lock.held()) {
        report.lines.push_back(lock.error() + "; the inbound's packets wait.");
        return report;
    }
    std::string error;
    auto table = LoadLeagueTable(&error);
    if (!table) {
        report.lines.push_back(error + "; the inbound's packets wait.");
        return report;
    }
    std::vector<std::string> merged;
    for (const std::string& name : PacketNames(settings.inbound)) {
        const std::string path = (fs::path(settings.inbound) / name).string();
        std::string bytes;
        PacketCheck check;
        check.refusal = ReadCandidate(path, bytes);
        if (check.refusal == Refusal::None) check = ReadPacket(bytes, settings);
        if (check.refusal == Refusal::None) {
            const Packet& p = *check.packet;
            if (p.month != today && p.month != today.Previous()) {
                check.refusal = Refusal::WrongMonth;
                check.detail = "month " + p.month.Text();
            } else if (const BoardMonth* known = table->Find(p.board, p.month); known && p.sequence <= known->sequence) {
                check.refusal = Refusal::OldSequence;
                check.detail = "sequence " + std::to_string(p.sequence) + ", imported " + std::to_string(known->sequence);
            }
        }
        if (check.refusal != Refusal::None) {
            ++report.refused;
            std::string line = "League packet " + Shown(name) + " refused: " + RefusalText(check.refusal);
            if (!check.detail.empty()) line += " (" + check.detail + ")";
            report.lines.push_back(line + "; " + MoveAside(settings.inbound, name));
            continue;
        }
        const Packet& p = *check.packet;
        table->Put({p.board, p.month, p.sequence, p.rows});
        merged.push_back(path);
        report.lines.push_back("League packet " + Shown(name) + " from " + p.board.Text() + " for " + p.month.Text() +
                               " imported, " + std::to_string(p.rows.size()) + " players");
    }
    if (merged.empty()) return report;
    table->KeepFrom(today);
    if (!SaveTable(*table, &error)) {
        report.lines.push_back("The league table was not written: " + error + "; the packets wait in the inbound.");
        return report;
    }
    // Only once the table holds them: a kill before this point leaves the packets to come again.
    for (const std::string& path : merged) ::unlink(path.c_str());
    report.imported = static_cast<int>(merged.size());
    return report;
}

}  // namespace league
