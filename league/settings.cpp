// league/settings.cpp — reading and checking the [league] section.
#include "league/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "common/disk.h"
#include "common/falsewarnings.h"
#include "common/plaintext.h"
#include "common/textnumber.h"
#include "league/crypto.h"

namespace league {
namespace {

// Turns the raw values of a league section into a checked Settings, in two steps. ParseSettings
// collects problems instead of stopping at the first, and hands out settings only when it found
// none. When a member list is named, LoadMemberList has to run next: it adds that file's members
// and makes the checks ParseSettings put off. Both steps feed member lines to TakeMemberLine,
// rebuild the index FindMember looks in, and end with the same CheckMembers.
constexpr int kMaxAddressPart = 32767;

// from_chars skips no blanks and takes no plus sign, and the `stop != end` test turns down
// trailing text, so "12x" gives nothing. "-5" does parse and falls to the range test; 32767
// passes, 32768 does not.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, status] = std::from_chars(text.data(), end, value);
    if (text.empty() || status != std::errc() || stop != end || value < 0 || value > kMaxAddressPart) {
        return std::nullopt;
    }
    return value;
}

std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    // A first non-blank exists here, so `last` is valid too: for " ab " first is 1, last is 2 and
    // the length is 2.
    return std::string(text.substr(first, last - first + 1));
}

std::string Absolute(const std::string& path, const std::string& doorDir) {
    // An empty path stays empty so that callers can tell "not given" from a directory; joined to
    // doorDir it would name the door's own directory.
    if (path.empty()) return path;
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(doorDir) / p;
    // Works on the text alone and never asks the disk: "../in" under /bbs/door becomes /bbs/in
    // whether or not it exists.
    return p.lexically_normal().string();
}

std::string Single(const SettingValues& values, std::string_view key) {
    const auto all = values(key);
    // When a key is given several times the last value wins.
    return all.empty() ? std::string() : Trim(all.back());
}

// A small whole number in [low, high]; 0 when not given, nullopt when given but wrong.
std::optional<int> Bounded(const std::string& text, int low, int high) {
    // Every caller passes a `low` of 1, so a written 0 is refused below and a returned 0 can only
    // mean "not given". A `low` of 0 would blur the two.
    if (text.empty()) return 0;
    const auto value = Number(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

using Problem = std::function<void(const std::string&)>;
using Seen = std::unordered_set<FtnAddress, FtnAddressHash>;

// One member line, "<address> [ed25519:<hex>] [name]", into `s`; a line for this board gives
// its own public key.
void TakeMemberLine(std::string_view line, Settings& s, Seen& seen, const Problem& problem) {
    const std::string text = Trim(line);
    const size_t blank = text.find_first_of(" \t");
    // With no blank in the line `blank` is npos, and the whole text is taken as the address.
    const auto id = ParseFtnAddress(std::string_view(text).substr(0, blank));
    if (!id) {
        problem("member \"" + CleanName(text, 40) + "\" does not start with an FTN address");
        return;
    }
    std::string rest = blank == std::string::npos ? std::string() : Trim(std::string_view(text).substr(blank));
    std::optional<std::array<std::uint8_t, 32>> publicKey;
    // The key is recognised only straight after the address; anywhere later it would be part of
    // the name.
    if (rest.starts_with(kPublicKeyPrefix)) {
        const size_t end = rest.find_first_of(" \t");
        const auto bytes = FromHex(rest.substr(
            kPublicKeyPrefix.size(), end == std::string::npos ? std::string::npos : end - kPublicKeyPrefix.size()));
        if (!bytes || bytes->size() != 32) {
            problem("member " + id->Text() + ": its ed25519: key is not 64 hex digits");
            return;
        }
        // The optional must hold an array before the bytes can be copied into it.
        publicKey.emplace();
        std::copy(bytes->begin(), bytes->end(), publicKey->begin());
        rest = end == std::string::npos ? std::string() : Trim(rest.substr(end));
    }
    // Needs s.board set beforehand. It comes before the duplicate test, so lines for this board
    // never count as named twice, and the last of them decides ownPublicKey, even by having no
    // key.
    if (*id == s.board) {  // a shared member list may name this board too
        s.ownPublicKey = publicKey;
        return;
    }
    // The insert both tests and records the address. A line turned down above for its key never
    // gets here, so it does not block a later good line for the same board.
    if (!seen.insert(*id).second) {
        problem("member " + id->Text() + " is named twice");
        return;
    }
    std::string name = CleanName(rest);
    if (name.empty()) name = id->Text();
    s.members.push_back({*id, name, publicKey});
}

// The checks that need every member.
void CheckMembers(const Settings& s, const Problem& problem) {
    // A hub that is this board itself needs no member entry, since this board is never in
    // `members`.
    if (s.members.empty()) problem("names no member board besides this one");
    if (s.hub && *s.hub != s.board && !s.FindMember(*s.hub)) problem("hub " + s.hub->Text() + " is not a member");
}

// A member line is about 100 bytes: this is a league of millions of boards, and keeps a file
// that only says it is plain (as some under /proc do) from filling the memory.
constexpr size_t kMaxMemberListBytes = 256 * 1024 * 1024;

// Reads a file the sysop names without following a link to it and without waiting on a FIFO
// or a device: only a plain file is read. Returns the reason when it cannot be. Opened through
// the door's disk, so a test sees when the member list is read.
std::string ReadPlainFile(const std::string& path, std::string& bytes) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO. O_NOFOLLOW makes it fail with
    // ELOOP when the last part of the path is a link.
    const int fd = common::Disk().Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        return errno == ELOOP ? std::string("it is a symbolic link, which the door does not follow")
                              : std::string(std::strerror(errno));
    }
    struct stat info {};
    // Asks the open descriptor and not the path, so the file checked is the very file read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return "it is not a plain file";
    }
    const std::string tooLarge = "it is larger than " + std::to_string(kMaxMemberListBytes / (1024 * 1024)) + " MB";
    if (static_cast<std::uint64_t>(info.st_size) > kMaxMemberListBytes) {
        ::close(fd);
        return tooLarge;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure; the read is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The text is taken before close, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            return why;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // The size from fstat is only a snapshot, and some files report 0 and still deliver data,
        // so the limit is held here as well. `bytes` passes it by at most one buffer.
        if (bytes.size() > kMaxMemberListBytes) {  // it grew while we read
            ::close(fd);
            return tooLarge;
        }
    }
    ::close(fd);
    // An empty reason means success; LoadMemberList tests for just that.
    return {};
}

}  // namespace

// Holds positions, not pointers, so it stays usable when the vector reallocates or Settings is
// moved or copied. Defined here because the header needs only the name for its shared_ptr.
struct Settings::MemberIndex {
    std::unordered_map<FtnAddress, size_t, FtnAddressHash> at;
};

namespace {

// Builds a fresh map and then swaps it in, so copies of Settings that share the old one are not
// disturbed. try_emplace keeps the first position of a repeated address, the same member
// FindMember's scan would give.
void IndexMembers(Settings& s) {
    auto index = std::make_shared<Settings::MemberIndex>();
    index->at.reserve(s.members.size());
    for (size_t i = 0; i < s.members.size(); ++i) index->at.try_emplace(s.members[i].id, i);
    s.memberIndex = std::move(index);
}

}  // namespace

// A point of 0 is left out: 1:2/3.0 is written "1:2/3", which ParseFtnAddress reads back as the
// same address.
std::string FtnAddress::Text() const {
    std::string text = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    VEXLO_FALSE_RESTRICT_BEGIN
    if (point != 0) text += "." + std::to_string(point);
    VEXLO_FALSE_RESTRICT_END
    return text;
}

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
    const size_t colon = text.find(':');
    const size_t slash = text.find('/');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
    // Searched from the slash on, so a dot in the zone or net stays in that part and makes Number
    // refuse it. In "1:2/3.4" the colon is at 1, the slash at 3 and the dot at 5, which gives 1,
    // 2, 3 and 4.
    const size_t dot = text.find('.', slash);
    const auto zone = Number(text.substr(0, colon));
    const auto net = Number(text.substr(colon + 1, slash - colon - 1));
    const auto node =
        Number(text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1));
    // No dot means point 0, but a dot with nothing after it is an error.
    const auto point = dot == std::string_view::npos ? std::optional<int>(0) : Number(text.substr(dot + 1));
    // Only the zone may not be 0. A default FtnAddress therefore never equals a parsed one.
    if (!zone || !net || !node || !point || *zone == 0) return std::nullopt;
    return FtnAddress{*zone, *net, *node, *point};
}

// The pointer leads into `members` and is good only until that vector changes. A hit through the
// index is quick; a miss walks every member.
const Member* Settings::FindMember(const FtnAddress& id) const {
    if (memberIndex) {
        const auto it = memberIndex->at.find(id);
        // The position may be stale after a change to `members`, so both its range and the address
        // found there are checked before it is used.
        if (it != memberIndex->at.end() && it->second < members.size() && members[it->second].id == id) {
            return &members[it->second];
        }
    }
    // Not indexed, or the members changed since: a miss is never taken from the index alone.
    for (const Member& m : members) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

std::vector<FtnAddress> Settings::SendTargets() const {
    // After a broken member list both hub and members are empty, so this function then names no
    // board at all.
    if (hub && !IsHub()) return {*hub};
    std::vector<FtnAddress> targets;
    for (const Member& m : members) targets.push_back(m.id);
    return targets;
}

std::string Settings::BoardName(const FtnAddress& id) const {
    // This board is not among the members, so it has to be asked for first.
    if (id == board) return boardName;
    if (const Member* m = FindMember(id)) return m->name;
    return id.Text();
}

std::string CleanName(std::string_view raw, size_t width) {
    std::string name = Trim(common::WithoutControlBytes(raw));
    // `width` counts bytes. The cut can leave a blank at the end, hence the second trim: "ab cd"
    // at width 3 becomes "ab".
    if (name.size() > width) name = Trim(name.substr(0, width));
    return name;
}

// The order matters: board_id is read before the member lines, which are compared with it, and the
// members are indexed before CheckMembers looks for the hub.
SettingsResult ParseSettings(const SettingValues& values, const std::string& doorDir) {
    SettingsResult result;
    auto problem = [&](const std::string& text) { result.problems.push_back("[league] " + text); };
    Settings s;

    s.name = CleanName(Single(values, "name"), 40);
    if (s.name.empty()) problem("has no name");

    const std::string boardText = Single(values, "board_id");
    if (const auto id = ParseFtnAddress(boardText)) {
        s.board = *id;
    } else {
        problem("board_id \"" + CleanName(boardText, 40) + "\" is no FTN address (zone:net/node)");
    }
    s.boardName = CleanName(Single(values, "board_name"));
    // After a bad board_id this is "0:0/0", which nobody sees, as the problem already keeps the
    // settings back.
    if (s.boardName.empty()) s.boardName = s.board.Text();

    // The key is checked but never repeated in a message.
    const std::string keyText = Single(values, "key");
    const auto key = FromHex(keyText);
    // Told apart so the sysop learns which it is: missing, not hex, or too short. With a minimum
    // of 32 bytes, 62 hex digits give 31 bytes and are refused.
    if (keyText.empty()) {
        problem("has no key");
    } else if (!key) {
        problem("key is not written in hex digits");
    } else if (key->size() < kMinKeyBytes) {
        problem("key is shorter than " + std::to_string(kMinKeyBytes) + " bytes (" + std::to_string(kMinKeyBytes * 2) +
                " hex digits)");
    } else {
        s.key = *key;
    }

    // Shared by all the lines, so an address repeated anywhere among them is noticed.
    Seen seen;
    for (const std::string& line : values("member")) TakeMemberLine(line, s, seen, problem);

    // Every member plays by the league's letters and games, so the ranking compares like with
    // like: both must be given.
    const auto set = Bounded(Single(values, "letter_set"), 1, 5);
    // Both outcomes of Bounded are refused here: nullopt for a wrong value and 0 for a missing
    // one.
    if (!set || *set == 0) problem("letter_set must be given, 1 to 5");
    s.letterSet = set.value_or(0);
    const auto games = Bounded(Single(values, "games_per_day"), 1, 3);
    if (!games || *games == 0) problem("games_per_day must be given, 1 to 3");
    s.gamesPerDay = games.value_or(0);

    const std::string transport = Single(values, "transport");
    if (transport.empty() || transport == "dir") {
        s.transport = Transport::Dir;
    } else if (transport == "bso") {
        s.transport = Transport::Bso;
    } else {
        problem("transport \"" + CleanName(transport, 20) + "\" is neither dir nor bso");
    }
    s.outbound = Absolute(Single(values, "outbound"), doorDir);
    s.inbound = Absolute(Single(values, "inbound"), doorDir);
    if (s.outbound.empty()) problem("has no outbound directory");
    if (s.inbound.empty()) problem("has no inbound directory");
    s.packets = Absolute(Single(values, "packets"), doorDir);
    if (s.packets.empty()) s.packets = Absolute("league-packets", doorDir);
    const auto grace = Bounded(Single(values, "grace_hours"), 1, 720);
    // Unlike the two values above, this one may be missing: Bounded then gives 0 and graceHours
    // keeps its default of 48.
    if (!grace) problem("grace_hours must be 1 to 720 (hours)");
    if (grace && *grace != 0) s.graceHours = *grace;
    if (const std::string hubText = Single(values, "hub"); !hubText.empty()) {
        const auto hub = ParseFtnAddress(hubText);
        if (!hub) {
            problem("hub \"" + CleanName(hubText, 40) + "\" is no FTN address (zone:net/node)");
        } else {
            s.hub = *hub;
        }
    }
    s.memberList = Absolute(Single(values, kMemberListKey), doorDir);
    s.memberListPending = !s.memberList.empty();
    IndexMembers(s);
    // With a list still to read, "no members" or "hub is not a member" could be false alarms, so
    // LoadMemberList makes these checks instead.
    if (!s.memberListPending) CheckMembers(s, problem);
    s.keyFile = Absolute(Single(values, "signing_key"), doorDir);
    if (s.keyFile.empty()) s.keyFile = Absolute(kKeyFileName, doorDir);
    s.bulletin1 = Single(values, "bulletin1");
    s.bulletin2 = Single(values, "bulletin2");

    // One problem is enough to withhold everything, so a caller never gets half-read settings.
    if (result.problems.empty()) result.settings = std::move(s);
    return result;
}

std::vector<std::string> LoadMemberList(Settings& settings) {
    std::vector<std::string> problems;
    if (!settings.memberListPending) return problems;
    // Cleared before the reading, so a list that fails is not tried again with this Settings. A
    // second call returns no problems; memberListBroken is what still tells of the failure.
    settings.memberListPending = false;
    auto problem = [&](const std::string& text) { problems.push_back("[league] " + text); };
    const std::string& path = settings.memberList;
    std::string bytes;
    const std::string why = ReadPlainFile(path, bytes);
    bool usable = why.empty();
    if (!usable) {
        problem("the member list " + path + " cannot be read: " + why);
    } else if (bytes.find('\0') != std::string::npos) {
        problem("the member list " + path + " holds NUL bytes; it was not read");
        usable = false;
    }
    if (usable) {
        Seen seen;
        // Starts from the members already taken, so a board named both there and in the list is
        // reported and not added twice.
        for (const Member& m : settings.members) seen.insert(m.id);
        std::string_view rest = bytes;
        size_t lineNumber = 0;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // A final newline leaves `rest` empty and ends the loop without an extra blank line; a
            // last line with no newline is still read.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // Counted before blank and comment lines are skipped, so the number in a message
            // matches the one an editor shows.
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos || line[first] == ';' || line[first] == '#') continue;
            line.remove_prefix(first);
            // A line copied from VEXLO.INI keeps its key.
            if (line.size() > 6 && line.substr(0, 6) == "member") {
                const size_t equals = line.find_first_not_of(" \t", 6);
                // "member = 1:2/3" is cut to " 1:2/3", and TakeMemberLine trims the blank. Without
                // an equals sign the line stays whole and is refused for not starting with an
                // address.
                if (equals != std::string_view::npos && line[equals] == '=') line.remove_prefix(equals + 1);
            }
            TakeMemberLine(line, settings, seen, [&](const std::string& text) {
                problem("member list line " + std::to_string(lineNumber) + ": " + text);
            });
        }
    }
    IndexMembers(settings);
    // Taken after the lines were read, so a bad line is reported but costs only that one member.
    // Just a problem from CheckMembers, or an unusable file, empties the league.
    const size_t before = problems.size();
    CheckMembers(settings, problem);
    if (!usable || problems.size() != before) {
        // A league without its members (or its hub) would send to the wrong boards: none, until
        // the list is mended.
        settings.members.clear();
        settings.hub.reset();
        settings.memberListBroken = true;
        // Replaces the index built just above, which still holds the positions of the members now
        // removed.
        IndexMembers(settings);
        problem(
            "until its member list is mended this board takes no league packet and sends none; "
            "they wait in the inbound");
    }
    return problems;
}

std::string InertName(std::string_view text) { return common::InertText(text); }

}  // namespace league
