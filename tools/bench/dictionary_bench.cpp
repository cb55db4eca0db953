// tools/bench/dictionary_bench.cpp — the dictionary check of one full grid against the shipped
// dictionary (data/dict). Goal: under 10 ms for the 74 candidates. Each lookup opens its letter's
// file and scans it from the start, so the cost grows with how far into its file a candidate
// sorts; the grids below are chosen for that.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/dictionary.h"
#include "state/gamestate.h"
#include "game/wordlist.h"

namespace {

void SetGrid(state::GameState& game, const std::vector<std::string>& rows) {
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) game.cells[(c - 1) * 6 + r] = std::string(1, rows[r - 1][c - 1]);
}

// One check as the end of a game runs it: fresh word list, every candidate decided.
void CheckGrid(benchmark::State& state, const std::vector<std::string>& rows) {
    state::ResetWorld();
    state::World& world = state::TheWorld();
    world.config.dictionaryDir = VEXLO_SOURCE_DIR "/data/dict/";
    SetGrid(world.game, rows);
    int found = 0;
    int lookedUp = 0;
    for (auto _ : state) {
        rules::BuildWordList(world.game);
        world.game.wordPoints.fill(0);
        game::ValidateWordsQuietly();
        rules::SettleOverlaps(world.game);
        benchmark::DoNotOptimize(world.game.wordPoints);
        found = 0;
        lookedUp = 0;
        for (int i = 1; i <= state::kWordCount; ++i) {
            found += world.game.wordPoints[i] > 0 ? 1 : 0;
            lookedUp += world.game.wordList[i].find('.') == std::string::npos ? 1 : 0;
        }
    }
    state.counters["lookups"] = lookedUp;
    state.counters["scoring"] = found;
    state.counters["points"] = rules::SumWordPoints(world.game);
}

// Every cell S: all 74 candidates go to S1.dic, the largest file, and none is found, so none
// cancels another.
void BM_DictionaryCheck_AllInTheLargestFile(benchmark::State& state) {
    CheckGrid(state, {"SSSSSS", "SSSSSS", "SSSSSS", "SSSSSS", "SSSSSS", "SSSSSS"});
}
BENCHMARK(BM_DictionaryCheck_AllInTheLargestFile)->Unit(benchmark::kMillisecond);

// Candidates that sort near the end of the large files: each scan reads almost the whole file.
void BM_DictionaryCheck_LateInTheirFiles(benchmark::State& state) {
    CheckGrid(state, {"SYTWSY", "YSWTYS", "TWSYTW", "WTYSWT", "SYTWSY", "YSWTYS"});
}
BENCHMARK(BM_DictionaryCheck_LateInTheirFiles)->Unit(benchmark::kMillisecond);

// A grid a player might make: several words found, their shorter stretches cancelled.
void BM_DictionaryCheck_PlayedGrid(benchmark::State& state) {
    CheckGrid(state, {"STREAM", "PLANET", "ORANGE", "TIMBER", "SHORTS", "BRIDGE"});
}
BENCHMARK(BM_DictionaryCheck_PlayedGrid)->Unit(benchmark::kMillisecond);

}  // namespace
