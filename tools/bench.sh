#!/usr/bin/env bash
# Builds in release mode and prints one line per performance figure, each against its goal.
# The in-process figures come from the Google Benchmark binary; the whole-process ones (idle CPU,
# echo latency, memory) from the scripts tools/bench/*.py that drive the built programs.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-release
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
# Release builds of the tests draw GCC 12 false -Wrestrict warnings; only a failure is worth showing.
if ! cmake --build "$out" -j "$(nproc)" >"$out.log" 2>&1; then cat "$out.log"; exit 1; fi
export VEXLO_BIN="$PWD/$out/vexlo" VEXLDAT_BIN="$PWD/$out/vexldat" VEXLO_SOURCE_DIR="$PWD"
if [ -x "$out/vexlo_bench" ]; then
  "$out/vexlo_bench" --benchmark_format=console --benchmark_counters_tabular=true
fi
for script in tools/bench/*.py; do
  [ -e "$script" ] || continue
  /usr/bin/python3 "$script"
done
