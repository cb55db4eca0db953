// tools/bench/league_bench.cpp — the league's costs. Goals: an import of 100 packets of 49 rows
// each under 50 ms; an import of 1000 signed packets under 100 ms; a call start with nothing new
// in the inbound under 1 ms more than a call start on a board without a league (VEXLO.INI read,
// [league] taken up, the inbound looked at). And a league of 50 boards over the dir transport,
// as a full mesh and with a hub: how many saves until every board holds every board's latest
// standings (counter saves_to_agree). And a league of 10,000 boards, its members in a list of
// their own: the list taken up (under 50 ms), a call start (under 1 ms more than without a
// league: the list is not read), an import of every board's signed packet (under 1 s), and this
// board's save published: its packet, the table, the league bulletins and the web files (under
// 500 ms). And how long a caller's save holds the door directory's lock in a league of 10 boards
// and in one of 10,000 (the same, within a little).
#include <benchmark/benchmark.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "common/disk.h"
#include "common/doorlock.h"
#include "doorkit/platform/platform.h"
#include "formats/doorini.h"
#include "formats/playerfile.h"
#include "publish/leaguestandings.h"
#include "publish/web.h"
#include "publish/standings.h"
#include "state/gamestate.h"
#include "store/leaguelink.h"
#include "store/playerstore.h"
#include "league/crypto.h"
#include "league/league.h"

namespace {

namespace fs = std::filesystem;

const char* kKeyHex = "6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e";

std::string IniText() {
    return std::string("[league]\nname = Bench League\nboard_id = 21:1/100\nboard_name = Alpha\nkey = ") + kKeyHex +
           "\nletter_set = 1\ngames_per_day = 1\ntransport = dir\noutbound = out\ninbound = in\n" + [] {
               std::string members;
               for (int n = 101; n <= 200; ++n)
                   members += "member = 21:1/" + std::to_string(n) + " Board " + std::to_string(n) + "\n";
               return members;
           }();
}

constexpr int kLargeLeague = 10'000;

// The key pair every board of the large league signs with (one stands for all).
league::PrivateKey BoardKey() {
    league::PrivateKey key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return key;
}

league::FtnAddress LargeMember(int n) { return {21, 2 + n / 500, n % 500, 0}; }

// VEXLO.INI of a league of 10,000 boards and its member list beside it, as the league's
// coordinator hands it to every member: one line a board, its key and its name.
std::string LargeIniText() {
    return std::string("[league]\nname = Bench League\nboard_id = 21:1/100\nboard_name = Alpha\nkey = ") + kKeyHex +
           "\nletter_set = 1\ngames_per_day = 1\ntransport = dir\noutbound = out\ninbound = in\n"
           "member_list = MEMBERS.LST\nbulletin1 = LEAGUE1.TXT\nbulletin2 = LEAGUE2.TXT\n";
}

std::string MemberListText() {
    const std::string key = league::ToHex(league::PublicKeyOf(BoardKey()));
    std::string text = "; Bench League, every board\n";
    for (int n = 0; n < kLargeLeague; ++n) {
        text += LargeMember(n).Text() + " ed25519:" + key + " Board Number " + std::to_string(n) + "\n";
    }
    return text;
}

enum class DoorKind { None, Small, Large };

// A scratch door directory, made the current directory while it lives.
class BenchDoor {
public:
    explicit BenchDoor(bool league) : BenchDoor(league ? DoorKind::Small : DoorKind::None) {}
    explicit BenchDoor(DoorKind kind) {
        char pattern[] = "/tmp/vexlo-league-bench-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        previous_ = fs::current_path();
        fs::current_path(dir_);
        fs::create_directories("in");
        fs::create_directories("out");
        if (kind != DoorKind::None) {
            std::ofstream("VEXLO.INI") << (kind == DoorKind::Small ? IniText() : LargeIniText());
            fs::permissions("VEXLO.INI", fs::perms::owner_read | fs::perms::owner_write);
        }
        if (kind == DoorKind::Large) std::ofstream("MEMBERS.LST") << MemberListText();
    }
    ~BenchDoor() {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
    fs::path previous_;
};

league::Settings BenchSettings() {
    const formats::DoorIni ini = formats::ParseDoorIni(IniText());
    return *league::ParseSettings([&](std::string_view key) { return ini.Values("league", key); },
                                  fs::current_path().string())
                .settings;
}

void BM_LeagueImport_100PacketsOf50Rows(benchmark::State& state) {
    BenchDoor door(true);
    const league::Settings settings = BenchSettings();
    const league::Month month{2026, 6};
    std::vector<std::pair<std::string, std::string>> packets;
    for (int n = 0; n < 100; ++n) {
        league::Packet p;
        p.league = settings.name;
        p.board = settings.members[static_cast<size_t>(n)].id;
        p.month = month;
        p.sequence = 1;
        // As many players as a board's table holds (49): a packet of more is refused.
        for (int r = 0; r < static_cast<int>(league::kMaxBoardPlayers); ++r) {
            p.rows.push_back({"Player " + std::to_string(r) + " of " + std::to_string(n), r * (1 + r % 30), 1 + r % 30,
                              r, "06-14-2026"});
        }
        packets.emplace_back(league::PacketFileName(p.board, month), "");
        packets.back().second = league::EncodePacket(p, settings.key);
    }
    std::uint64_t sequence = 1;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++sequence;
        for (auto& [name, bytes] : packets) {
            // Each round's packets are newer than the last round's.
            league::Packet p = *league::ReadPacket(bytes, settings).packet;
            p.sequence = sequence;
            bytes = league::EncodePacket(p, settings.key);
            std::ofstream(fs::path("in") / name, std::ios::binary) << bytes;
        }
        state.ResumeTiming();
        imported = league::ImportInbound(settings, month).imported;
    }
    state.counters["packets"] = imported;
}
BENCHMARK(BM_LeagueImport_100PacketsOf50Rows)->Unit(benchmark::kMillisecond);

// 1000 members, each one packet of 10 rows signed with its own key (one key pair stands for all).
void BM_LeagueImport_1000SignedPackets(benchmark::State& state) {
    BenchDoor door(true);
    league::Settings settings = BenchSettings();
    league::PrivateKey key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 3 + 1);
    const league::PublicKey publicKey = league::PublicKeyOf(key);
    settings.members.clear();
    for (int n = 0; n < 1000; ++n) {
        settings.members.push_back({{21, 2 + n / 500, n % 500, 0}, "Board " + std::to_string(n), publicKey});
    }
    const league::Month month{2026, 6};
    std::uint64_t sequence = 1;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++sequence;
        for (const league::Member& m : settings.members) {
            league::Packet p;
            p.league = settings.name;
            p.board = m.id;
            p.month = month;
            p.sequence = sequence;
            for (int r = 0; r < 10; ++r)
                p.rows.push_back({"Player " + std::to_string(r), 100 * r, 3, 40 * r, "06-14-2026"});
            std::ofstream(fs::path("in") / league::PacketFileName(m.id, month), std::ios::binary)
                << league::EncodeSignedPacket(p, key);
        }
        state.ResumeTiming();
        imported = league::ImportInbound(settings, month).imported;
    }
    state.counters["packets"] = imported;
}
BENCHMARK(BM_LeagueImport_1000SignedPackets)->Unit(benchmark::kMillisecond);

// 50 boards over the dir transport, each in a door directory of its own; a carrier that brings
// every packet at once (a mailer that never sleeps): from a board's outbound to every other
// board's inbound, or, with a hub, from a leaf to the hub and from the hub to every leaf but the
// one the packet is from. Each board in turn imports (its call start) and saves; in the first
// round every board's standings change. Counted: saves from the first change until every board
// holds every board's changed standings.
class League50 {
public:
    explicit League50(bool hub) : hub_(hub) {
        char pattern[] = "/tmp/vexlo-league50-XXXXXX";
        root_ = ::mkdtemp(pattern);
        previous_ = fs::current_path();
        for (int n = 0; n < kBoards; ++n) {
            const fs::path door = root_ / std::to_string(n);
            fs::create_directories(door / "in");
            fs::create_directories(door / "out");
            std::string ini = std::string("[league]\nname = Bench League\nboard_id = 21:1/") + std::to_string(100 + n) +
                              "\nkey = " + kKeyHex +
                              "\nletter_set = 1\ngames_per_day = 1\ntransport = dir\n"
                              "outbound = out\ninbound = in\n";
            if (hub_) ini += "hub = 21:1/100\n";
            for (int m = 0; m < kBoards; ++m)
                ini += "member = 21:1/" + std::to_string(100 + m) + " Board " + std::to_string(m) + "\n";
            const formats::DoorIni parsed = formats::ParseDoorIni(ini);
            settings_.push_back(
                *league::ParseSettings([&](std::string_view k) { return parsed.Values("league", k); }, door.string())
                     .settings);
        }
    }
    ~League50() {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    // Saves until every board holds every board's standings of `round` (each board's one row
    // carries the round in its total).
    int SavesToAgree() {
        int saves = 0;
        for (int round = 1; round <= 6; ++round) {
            for (int n = 0; n < kBoards; ++n) {
                Save(n, round == 1 ? 2 : 1);
                ++saves;
                if (round > 1 && Agree(2)) return saves;
            }
        }
        return -1;
    }

private:
    static constexpr int kBoards = 50;

    void Save(int n, int version) {
        fs::current_path(root_ / std::to_string(n));
        const league::Settings& s = settings_[static_cast<size_t>(n)];
        (void)league::ImportInbound(s, month_);  // timed, not checked: the league tests check it
        if (version > versions_[n]) versions_[n] = version;
        (void)league::PublishStandings(  // timed, not checked: the league tests check it
            s, month_, {{"Player " + std::to_string(n), 100 * versions_[n], 1, 100 * versions_[n], "06-14-2026"}});
        Carry(n);
    }

    void Carry(int from) {
        std::vector<int> to;
        if (!hub_) {
            for (int m = 0; m < kBoards; ++m)
                if (m != from) to.push_back(m);
        }
        const fs::path out = root_ / std::to_string(from) / "out";
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            std::vector<int> targets = to;
            if (hub_) {
                if (from != 0) {
                    targets = {0};
                } else {
                    // The hub's outbound: its own packet and the relayed ones, each to every leaf
                    // but the one it is from.
                    for (int m = 1; m < kBoards; ++m) {
                        if (name.find("_" + std::to_string(100 + m) + "_") == std::string::npos) targets.push_back(m);
                    }
                }
            }
            for (int m : targets)
                fs::copy_file(entry.path(), root_ / std::to_string(m) / "in" / name,
                              fs::copy_options::overwrite_existing);
            fs::remove(entry.path());
        }
    }

    bool Agree(int version) {
        for (int n = 0; n < kBoards; ++n) {
            fs::current_path(root_ / std::to_string(n));
            const auto table = league::LoadLeagueTable(nullptr);
            for (int m = 0; m < kBoards; ++m) {
                const auto* entry = table->Find(settings_[static_cast<size_t>(m)].board, month_);
                if (!entry || entry->rows.empty() || entry->rows[0].total != 100 * version) return false;
            }
        }
        return true;
    }

    bool hub_;
    fs::path root_;
    fs::path previous_;
    std::vector<league::Settings> settings_;
    std::map<int, int> versions_;
    league::Month month_{2026, 6};
};

void League50Boards(benchmark::State& state, bool hub) {
    int saves = 0;
    for (auto _ : state) {
        League50 league(hub);
        saves = league.SavesToAgree();
    }
    state.counters["saves_to_agree"] = saves;
}
void BM_League50Boards_FullMesh(benchmark::State& state) { League50Boards(state, false); }
void BM_League50Boards_Hub(benchmark::State& state) { League50Boards(state, true); }
BENCHMARK(BM_League50Boards_FullMesh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_League50Boards_Hub)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a call start does about the league: VEXLO.INI read, [league] taken up, the inbound
// looked at. Without a league the same calls find no file.
void CallStart(benchmark::State& state, DoorKind kind) {
    BenchDoor door(kind);
    state::ResetWorld();
    state::World& world = state::TheWorld();
    world.config.gamesPerDay = 1;
    world.config.letterSet = 1;
    world.date = {6, 2026, 15, 15, "06-15-2026"};
    for (auto _ : state) {
        world.ini = formats::ReadDoorIni(".");
        store::SetUpLeague(world);
        store::ImportLeaguePackets(world);
        benchmark::DoNotOptimize(world.league);
    }
}
void BM_CallStart_LeagueNothingNew(benchmark::State& state) { CallStart(state, DoorKind::Small); }
void BM_CallStart_NoLeague(benchmark::State& state) { CallStart(state, DoorKind::None); }
void BM_CallStart_League10000Boards(benchmark::State& state) { CallStart(state, DoorKind::Large); }
BENCHMARK(BM_CallStart_LeagueNothingNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallStart_NoLeague)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallStart_League10000Boards)->Unit(benchmark::kMicrosecond);

// The large league's settings as `vexlo check` or an import takes them up: VEXLO.INI and every
// line of the member list.
league::Settings LargeSettings() {
    std::vector<std::string> notes;
    auto settings = store::LeagueFrom(formats::ReadDoorIni("."), notes);
    if (!settings || settings->members.size() != kLargeLeague) {
        std::fprintf(stderr, "the bench's league of %d boards was not taken up: %s\n", kLargeLeague,
                     notes.empty() ? "?" : notes[0].c_str());
        std::abort();
    }
    return *settings;
}

void BM_LeagueSetUp_10000Boards(benchmark::State& state) {
    BenchDoor door(DoorKind::Large);
    size_t members = 0;
    for (auto _ : state) members = LargeSettings().members.size();
    state.counters["members"] = static_cast<double>(members);
}
BENCHMARK(BM_LeagueSetUp_10000Boards)->Unit(benchmark::kMillisecond);

// Every board's packet, 5 players each, signed with its own key: the league's first day, or a
// hub's inbound after a busy hour. Each round's packets are newer than the table's.
void WriteLargeInbound(const league::Settings& settings, std::uint64_t sequence) {
    const league::PrivateKey key = BoardKey();
    for (const league::Member& m : settings.members) {
        league::Packet p;
        p.league = settings.name;
        p.board = m.id;
        p.month = {2026, 6};
        p.sequence = sequence;
        for (int r = 0; r < 5; ++r) {
            p.rows.push_back({"Player " + std::to_string(r) + " of " + std::to_string(m.id.node),
                              100 + r + m.id.node % 100, 3, 100, "06-14-2026"});
        }
        std::ofstream(fs::path("in") / league::PacketFileName(m.id, p.month), std::ios::binary)
            << league::EncodeSignedPacket(p, key);
    }
}

void BM_LeagueImport_10000Boards(benchmark::State& state) {
    BenchDoor door(DoorKind::Large);
    const league::Settings settings = LargeSettings();
    std::uint64_t sequence = 1;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteLargeInbound(settings, ++sequence);
        state.ResumeTiming();
        imported = league::ImportInbound(settings, {2026, 6}).imported;
    }
    state.counters["packets"] = imported;
}
BENCHMARK(BM_LeagueImport_10000Boards)->Unit(benchmark::kMillisecond)->Iterations(3);

// This board's save in the league of 10,000 boards, every one of them in the table: the packet
// and the table written, the two league bulletins and the web files' league block made from the
// table (the page lists the top and this board's own, the JSON file every board).
void BM_LeaguePublish_10000Boards(benchmark::State& state) {
    BenchDoor door(DoorKind::Large);
    state::ResetWorld();
    state::World& world = state::TheWorld();
    world.ini = formats::ReadDoorIni(".");
    world.league = LargeSettings();
    const league::Settings& settings = *world.league;
    WriteLargeInbound(settings, 2);
    if (league::ImportInbound(settings, {2026, 6}).imported != kLargeLeague) std::abort();
    const league::Month month{2026, 6};
    size_t page = 0;
    size_t json = 0;
    std::int32_t points = 0;
    for (auto _ : state) {
        ++points;
        (void)league::PublishStandings(settings, month, {{"Pat", points, 1, points, "06-15-2026"}});  // timed only
        const auto table = league::LoadLeagueTable(nullptr);
        publish::WriteLeagueBulletins(world.league, *table);
        const publish::WebLeague web = publish::WebLeagueOf(*table, month, settings);
        publish::WebFacts facts;
        facts.month = 6;
        facts.year = 2026;
        facts.league = &web;
        formats::PlayerTable players;
        for (int n = 1; n <= formats::kPlayerSlots; ++n) players[n] = formats::EmptyPlayerRow();
        page = publish::WebPage(players, facts).size();
        json = publish::WebJson(players, facts).size();
    }
    state.counters["page_kb"] = static_cast<double>(page) / 1024;
    state.counters["json_kb"] = static_cast<double>(json) / 1024;
}
BENCHMARK(BM_LeaguePublish_10000Boards)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- The door lock a caller's save holds -----------------------------------------------------

// The door's disk, with the time its lock (VEXLO.LCK) is held between the flock that takes it
// and the one that lets it go, each time, and how much of that went on syncs (the player file's,
// the packet's: what the disk makes of them varies from one sync to the next).
class LockTimer : public common::DiskInterface {
public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        const int fd = DiskInterface::Open(path, flags, mode);
        if (fd >= 0 && fs::path(path).filename() == common::kLockFileName) lockFd_ = fd;
        return fd;
    }
    int Close(int fd) override {
        if (fd == lockFd_) lockFd_ = -1;  // its number may come back for another file
        return DiskInterface::Close(fd);
    }
    int Fsync(int fd) override {
        return Timed([&] { return DiskInterface::Fsync(fd); });
    }
    int SyncDirectory(const std::string& dir) override {
        return Timed([&] { return DiskInterface::SyncDirectory(dir); });
    }
    int Flock(int fd, int operation) override {
        const int result = DiskInterface::Flock(fd, operation);
        if (fd == lockFd_ && result == 0) {
            const auto now = std::chrono::steady_clock::now();
            if ((operation & LOCK_EX) != 0) {
                taken_ = now;
                takenCpu_ = ThreadCpu();
                syncs_ = {};
                held_ = true;
            }
            if ((operation & LOCK_UN) != 0 && held_) {
                holds.push_back(Millis(now - taken_));
                withoutSyncs.push_back(Millis(now - taken_ - syncs_));
                cpu.push_back(Millis(ThreadCpu() - takenCpu_));
                held_ = false;
            }
        }
        return result;
    }
    std::vector<double> holds;         // ms, one a hold
    std::vector<double> withoutSyncs;  // ms, the same less its syncs
    std::vector<double> cpu;           // ms of this thread's processor time under the lock

private:
    template <typename Call>
    int Timed(Call call) {
        const auto start = std::chrono::steady_clock::now();
        const int result = call();
        if (held_) syncs_ += std::chrono::steady_clock::now() - start;
        return result;
    }
    static std::chrono::nanoseconds ThreadCpu() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
    static double Millis(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }
    int lockFd_ = -1;
    bool held_ = false;
    std::chrono::steady_clock::time_point taken_;
    std::chrono::nanoseconds takenCpu_{};
    std::chrono::steady_clock::duration syncs_{};
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The middle of June 2026, the bench's month, whatever the machine's clock says.
class JuneDate : public doorkit::DateSource {
public:
    std::string Today() override { return "06-15-2026"; }
    std::string NowIso() override { return "2026-06-15T12:00:00+00:00"; }
};

// A league of `members` boards besides this one, every board's standings in the table, the
// league bulletins and the web files on; the members on lines of VEXLO.INI for a small league,
// in a member list of their own for a large one, as a coordinator hands them out.
std::string LockBenchIni(int members) {
    std::string ini = std::string("[league]\nname = Bench League\nboard_id = 21:1/100\nboard_name = Alpha\nkey = ") +
                      kKeyHex +
                      "\nletter_set = 1\ngames_per_day = 1\ntransport = dir\noutbound = out\ninbound = in\n"
                      "bulletin1 = LEAGUE1.TXT\nbulletin2 = LEAGUE2.TXT\n";
    if (members > 100) {
        ini += "member_list = MEMBERS.LST\n";
    } else {
        const std::string key = league::ToHex(league::PublicKeyOf(BoardKey()));
        for (int n = 0; n < members; ++n)
            ini +=
                "member = " + LargeMember(n).Text() + " ed25519:" + key + " Board Number " + std::to_string(n) + "\n";
    }
    return ini + "[web]\nhtml = VEXLO.HTM\njson = VEXLO.JSON\n";
}

// A door directory of a league of `members` boards besides this one, its table holding every
// board's standings, and one player; a scratch directory of its own, entered for each save.
class LeagueSaveDoor {
public:
    explicit LeagueSaveDoor(int members) {
        char pattern[] = "/tmp/vexlo-lock-bench-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const Inside inside(dir_);
        fs::create_directories("in");
        fs::create_directories("out");
        std::ofstream("VEXLO.INI") << LockBenchIni(members);
        fs::permissions("VEXLO.INI", fs::perms::owner_read | fs::perms::owner_write);
        if (members > 100) std::ofstream("MEMBERS.LST") << MemberListText();
        ini_ = formats::ReadDoorIni(".");
        std::vector<std::string> notes;
        const league::Settings everyone = *store::LeagueFrom(ini_, notes);
        if (static_cast<int>(everyone.members.size()) != members) std::abort();
        WriteLargeInbound(everyone, 2);
        if (league::ImportInbound(everyone, {2026, 6}).imported != members) std::abort();
        for (int n = 1; n <= formats::kPlayerSlots; ++n) table_[n] = formats::EmptyPlayerRow();
        table_[1].playedDate = "06-01-2026";
        table_[2].playerName = common::FitField("Pat Player", common::kNameWidth);
        table_[2].lastOnDate = "06-15-2026";
        table_[2].dayMarks = std::string(14, '2') + std::string(16, '0') + "1";
        std::ofstream("VEXLO.ply", std::ios::binary) << formats::EncodePlayerTable(table_);
    }
    ~LeagueSaveDoor() { fs::remove_all(dir_); }
    LeagueSaveDoor(const LeagueSaveDoor&) = delete;
    LeagueSaveDoor& operator=(const LeagueSaveDoor&) = delete;

    // A caller's save as the call makes it, its first of the call (the league as the call start
    // took it up, the member list not read yet): the player file merged and written, the
    // bulletins, this board's packet, the league table, the league bulletins and the web files.
    void Save() {
        const Inside inside(dir_);
        state::World& world = state::TheWorld();
        world.ini = ini_;
        std::vector<std::string> notes;
        world.league = store::LeagueFrom(world.ini, notes, store::MemberListRead::Later);
        world.config.gamesPerDay = 1;
        world.config.letterSet = 1;
        world.config.bulletinPath1 = "NONE";
        world.config.bulletinPath2 = "NONE";
        world.date = {6, 2026, 15, 15, "06-15-2026"};
        points_ += 10;
        table_[2].monthScore = std::to_string(points_);
        table_[2].bestGame = "10";
        world.playerTable = table_;
        world.caller.playerRow = 2;
        world.caller.scoresUnsaved = true;
        std::string error;
        if (!store::SavePlayerTable(world, &error)) {
            std::fprintf(stderr, "the bench's save failed: %s\n", error.c_str());
            std::abort();
        }
    }

private:
    // The door directory as the current one, for one scope.
    class Inside {
    public:
        explicit Inside(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
        ~Inside() { fs::current_path(previous_); }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        fs::path previous_;
    };

    fs::path dir_;
    formats::DoorIni ini_;
    formats::PlayerTable table_;
    std::int32_t points_ = 0;
};

// How long a caller's save holds the door directory's lock in a league of 10 members and in one
// of 10,000, the saves taking turns so that both meet the same disk. Counted for each: the median
// hold (small_lock_ms, large_lock_ms), the same less the syncs made under it (..._work_ms), and
// the processor time spent under it (..._cpu_ms); the time is a pair of whole saves'.
void BM_SaveLockHeld_League10And10000Members(benchmark::State& state) {
    state::ResetWorld();
    publish::InstallPublisher();
    doorkit::ThePlatform().date = std::make_unique<JuneDate>();
    LeagueSaveDoor small(10);
    LeagueSaveDoor large(kLargeLeague);
    LockTimer smallTimer;
    LockTimer largeTimer;
    for (auto _ : state) {
        for (auto [door, timer] : {std::pair{&small, &smallTimer}, std::pair{&large, &largeTimer}}) {
            // What the last save left for the disk (a table of megabytes) is written out first: its
            // writing would otherwise fall into this save's syncs, whatever this save holds.
            state.PauseTiming();
            ::sync();
            state.ResumeTiming();
            const common::ScopedDisk disk(*timer);
            door->Save();
        }
    }
    // One hold a save, or the timer did not see the lock.
    const auto saves = static_cast<size_t>(state.iterations());
    if (smallTimer.holds.size() != saves || largeTimer.holds.size() != saves) std::abort();
    for (auto [name, timer] : {std::pair{"small", &smallTimer}, std::pair{"large", &largeTimer}}) {
        state.counters[std::string(name) + "_lock_ms"] = Median(timer->holds);
        state.counters[std::string(name) + "_work_ms"] = Median(timer->withoutSyncs);
        state.counters[std::string(name) + "_cpu_ms"] = Median(timer->cpu);
    }
    doorkit::ThePlatform().date.reset();
}
BENCHMARK(BM_SaveLockHeld_League10And10000Members)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
