#!/usr/bin/env bash
# Builds in release mode and prints one line per performance figure, each against its goal.
# The in-process figures come from the Google Benchmark binary; the whole-process ones (start-up,
# echo, idle CPU, memory, the monthly maintenance) from the scripts tools/bench/*.py, which drive
# the built programs side by side with minimal ones on the same kind of line. Each script has a
# time limit, so the whole run stays within a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-release
cmake -S . -B "$out" --log-level=WARNING -DCMAKE_BUILD_TYPE=Release
# The programs the scripts run, and the in-process benchmarks when Google Benchmark was found.
targets=(vexlo vexldat)
help=$(cmake --build "$out" --target help)
if grep -qx '\.\.\. vexlo_bench' <<<"$help"; then targets+=(vexlo_bench); fi
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}" -- --no-print-directory
export VEXLO_BIN="$PWD/$out/vexlo" VEXLDAT_BIN="$PWD/$out/vexldat" VEXLO_SOURCE_DIR="$PWD"
if [ -x "$out/vexlo_bench" ]; then
  timeout 300 "$out/vexlo_bench" --benchmark_format=console --benchmark_counters_tabular=true
fi
for script in tools/bench/*.py; do
  case "$(basename "$script")" in benchcall.py) continue ;; esac
  timeout 300 /usr/bin/python3 "$script" || echo "$(basename "$script"): FAIL (ended with status $?)"
done
