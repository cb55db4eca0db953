// tools/bench/emulator_bench.cpp — throughput of the local terminal emulator on output shaped
// like the game's play screen. Goal: more than 50 MB/s of ANSI bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "doorkit/emulator.h"
#include "doorkit/screen.h"
#include "tools/bench/play_screen_stream.h"

namespace {

// Shown beside the measured rate as a counter; a slower run does not fail.
constexpr double kGoalMegabytesPerSecond = 50.0;

// Joins the screens of 64 fixed seeds, so each run measures the same bytes.
std::string ManyPlayScreens() {
    std::string stream;
    for (uint32_t seed = 1; seed <= 64; ++seed) stream += benchstream::PlayScreenStream(seed);
    return stream;
}

std::string PlainTextLines() {
    std::string stream;
    for (int line = 0; line < 2000; ++line) {
        stream += "The quick brown fox jumps over the lazy dog, line " + std::to_string(line) + "\r\n";
    }
    return stream;
}

// The reset happens once, before timing, so each pass after the first starts from the screen the
// last one left. Bytes processed are passes times stream length, from which the library works out
// the rate.
void Run(benchmark::State& state, const std::string& stream) {
    doorkit::EmulatorReset(1, 1, 80, 23);
    doorkit::EmulatorSetAvatar(true);
    for (auto _ : state) {
        doorkit::EmulatorWrite(stream);
        benchmark::DoNotOptimize(doorkit::LocalScreen().generation);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    state.counters["goal_MB_per_s"] = kGoalMegabytesPerSecond;
}

void EmulatorAnsiPlayScreen(benchmark::State& state) {
    // Static because the library may call this function several times while settling on an
    // iteration count; the stream is built only once, outside the timed loop.
    static const std::string stream = ManyPlayScreens();
    Run(state, stream);
}

void EmulatorPlainText(benchmark::State& state) {
    static const std::string stream = PlainTextLines();
    Run(state, stream);
}

}  // namespace

BENCHMARK(EmulatorAnsiPlayScreen)->Name("Emulator/AnsiPlayScreen (goal > 50 MB/s)");
BENCHMARK(EmulatorPlainText)->Name("Emulator/PlainTextLines (goal > 50 MB/s)");
