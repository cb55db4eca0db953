// tools/bench/league_bench.cpp — the league's costs. Goals: an import of 100 packets of 50 rows
// each under 50 ms; a call start with nothing new in the inbound under 1 ms more than a call
// start on a board without a league (VEXLO.INI read, [league] taken up, the inbound looked at).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "formats/doorini.h"
#include "state/gamestate.h"
#include "store/leaguelink.h"
#include "league/crypto.h"
#include "league/league.h"

namespace {

namespace fs = std::filesystem;

const char* kKeyHex = "6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e";

std::string IniText() {
    return std::string("[league]\nname = Bench League\nboard_id = 21:1/100\nboard_name = Alpha\nkey = ") + kKeyHex +
           "\nletter_set = 1\ngames_per_day = 1\ntransport = dir\noutbound = out\ninbound = in\n" +
           [] {
               std::string members;
               for (int n = 101; n <= 200; ++n) members += "member = 21:1/" + std::to_string(n) + " Board " + std::to_string(n) + "\n";
               return members;
           }();
}

// A scratch door directory, made the current directory while it lives.
class BenchDoor {
public:
    explicit BenchDoor(bool league) {
        char pattern[] = "/tmp/vexlo-league-bench-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        previous_ = fs::current_path();
        fs::current_path(dir_);
        fs::create_directories("in");
        if (league) {
            std::ofstream("VEXLO.INI") << IniText();
            fs::permissions("VEXLO.INI", fs::perms::owner_read | fs::perms::owner_write);
        }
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
    const game::DoorIni ini = game::ParseDoorIni(IniText());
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
        for (int r = 0; r < 50; ++r) {
            p.rows.push_back({"Player " + std::to_string(r) + " of " + std::to_string(n), 100 * r, r % 31, r, "06-14-2026"});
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

// What a call start does about the league: VEXLO.INI read, [league] taken up, the inbound
// looked at. Without a league the same calls find no file.
void CallStart(benchmark::State& state, bool league) {
    BenchDoor door(league);
    game::ResetWorld();
    game::World& world = game::TheWorld();
    world.config.gamesPerDay = 1;
    world.config.letterSet = 1;
    world.date = {6, 2026, 15, 15, "06-15-2026"};
    for (auto _ : state) {
        world.ini = game::ReadDoorIni(".");
        game::SetUpLeague();
        game::ImportLeaguePackets();
        benchmark::DoNotOptimize(world.league);
    }
}
void BM_CallStart_LeagueNothingNew(benchmark::State& state) { CallStart(state, true); }
void BM_CallStart_NoLeague(benchmark::State& state) { CallStart(state, false); }
BENCHMARK(BM_CallStart_LeagueNothingNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallStart_NoLeague)->Unit(benchmark::kMicrosecond);

}  // namespace
