// league/settings.cpp — reading and checking the [league] section.
#include "league/settings.h"

#include "common/textnumber.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "common/falsewarnings.h"
#include "league/crypto.h"

namespace league {
namespace {

constexpr int kMaxAddressPart = 32767;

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
    return std::string(text.substr(first, last - first + 1));
}

std::string Absolute(const std::string& path, const std::string& doorDir) {
    if (path.empty()) return path;
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(doorDir) / p;
    return p.lexically_normal().string();
}

std::string Single(const SettingValues& values, std::string_view key) {
    const auto all = values(key);
    return all.empty() ? std::string() : Trim(all.back());
}

// A small whole number in [low, high]; 0 when not given, nullopt when given but wrong.
std::optional<int> Bounded(const std::string& text, int low, int high) {
    if (text.empty()) return 0;
    const auto value = Number(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

}  // namespace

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
    const size_t dot = text.find('.', slash);
    const auto zone = Number(text.substr(0, colon));
    const auto net = Number(text.substr(colon + 1, slash - colon - 1));
    const auto node =
        Number(text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1));
    const auto point = dot == std::string_view::npos ? std::optional<int>(0) : Number(text.substr(dot + 1));
    if (!zone || !net || !node || !point || *zone == 0) return std::nullopt;
    return FtnAddress{*zone, *net, *node, *point};
}

const Member* Settings::FindMember(const FtnAddress& id) const {
    for (const Member& m : members) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

std::vector<FtnAddress> Settings::SendTargets() const {
    if (hub && !IsHub()) return {*hub};
    std::vector<FtnAddress> targets;
    for (const Member& m : members) targets.push_back(m.id);
    return targets;
}

std::string Settings::BoardName(const FtnAddress& id) const {
    if (id == board) return boardName;
    if (const Member* m = FindMember(id)) return m->name;
    return id.Text();
}

std::string CleanName(std::string_view raw, size_t width) {
    std::string name;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b != 127) name.push_back(c);
    }
    name = Trim(name);
    if (name.size() > width) name = Trim(name.substr(0, width));
    return name;
}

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
    if (s.boardName.empty()) s.boardName = s.board.Text();

    // The key is checked but never repeated in a message.
    const std::string keyText = Single(values, "key");
    const auto key = FromHex(keyText);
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

    for (const std::string& line : values("member")) {
        const std::string text = Trim(line);
        const size_t blank = text.find_first_of(" \t");
        const auto id = ParseFtnAddress(text.substr(0, blank));
        if (!id) {
            problem("member \"" + CleanName(text, 40) + "\" does not start with an FTN address");
            continue;
        }
        std::string rest = blank == std::string::npos ? std::string() : Trim(text.substr(blank));
        std::optional<std::array<std::uint8_t, 32>> publicKey;
        if (rest.starts_with(kPublicKeyPrefix)) {
            const size_t end = rest.find_first_of(" \t");
            const auto bytes = FromHex(rest.substr(
                kPublicKeyPrefix.size(), end == std::string::npos ? std::string::npos : end - kPublicKeyPrefix.size()));
            if (!bytes || bytes->size() != 32) {
                problem("member " + id->Text() + ": its ed25519: key is not 64 hex digits");
                continue;
            }
            publicKey.emplace();
            std::copy(bytes->begin(), bytes->end(), publicKey->begin());
            rest = end == std::string::npos ? std::string() : Trim(rest.substr(end));
        }
        if (*id == s.board) {  // a shared member list may name this board too
            s.ownPublicKey = publicKey;
            continue;
        }
        if (s.FindMember(*id)) {
            problem("member " + id->Text() + " is named twice");
            continue;
        }
        std::string name = CleanName(rest);
        if (name.empty()) name = id->Text();
        s.members.push_back({*id, name, publicKey});
    }
    if (s.members.empty()) problem("names no member board besides this one");

    // Every member plays by the league's letters and games, so the ranking compares like with
    // like: both must be given.
    const auto set = Bounded(Single(values, "letter_set"), 1, 5);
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
    if (!grace) problem("grace_hours must be 1 to 720 (hours)");
    if (grace && *grace != 0) s.graceHours = *grace;
    if (const std::string hubText = Single(values, "hub"); !hubText.empty()) {
        const auto hub = ParseFtnAddress(hubText);
        if (!hub) {
            problem("hub \"" + CleanName(hubText, 40) + "\" is no FTN address (zone:net/node)");
        } else if (*hub != s.board && !s.FindMember(*hub)) {
            problem("hub " + hub->Text() + " is not a member");
        } else {
            s.hub = *hub;
        }
    }
    s.keyFile = Absolute(Single(values, "signing_key"), doorDir);
    if (s.keyFile.empty()) s.keyFile = Absolute(kKeyFileName, doorDir);
    s.bulletin1 = Single(values, "bulletin1");
    s.bulletin2 = Single(values, "bulletin2");

    if (result.problems.empty()) result.settings = std::move(s);
    return result;
}

std::string InertName(std::string_view text) { return doorkit::InertText(text); }

}  // namespace league
