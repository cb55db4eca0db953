#!/usr/bin/env bash
# Builds in release mode and prints one line per performance figure, each against its goal.
# The in-process figures come from the Google Benchmark binary, judged by tools/bench/goals.py;
# the whole-process ones (start-up, echo, idle CPU, memory, the monthly maintenance, a busy
# board, a league of 50 boards over binkd, a save during a league flood) from the scripts
# tools/bench/*.py, which drive the built programs side by side with minimal ones on the same
# kind of line, or with the same program alone. Each script has a time limit, so the whole run
# stays within a few minutes. Every figure is printed even after one has failed; the exit status
# is 1 when any missed its goal or could not be measured, and the failed parts are named at the
# end.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-release
cmake -S . -B "$out" --log-level=WARNING -DCMAKE_BUILD_TYPE=Release
# The programs the scripts run, and the in-process benchmarks when Google Benchmark was found.
targets=(vexlo vexldat)
help=$(cmake --build "$out" --target help)
if grep -qx '\.\.\. vexlo_bench' <<<"$help"; then targets+=(vexlo_bench); fi
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target "${targets[@]}" -- --no-print-directory
export VEXLO_BIN="$PWD/$out/vexlo" VEXLDAT_BIN="$PWD/$out/vexldat" VEXLO_SOURCE_DIR="$PWD"

failed=()
# Runs one part of the bench under a time limit; a part that fails is remembered, and the run
# goes on to the next.
part() {
  local name=$1
  shift
  local status=0
  # The busy boards play several runs of hundreds or thousands of calls each.
  local limit=300
  case "$name" in busy_board*) limit=900 ;; esac
  timeout "$limit" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: FAIL (ended with status $status)"
    failed+=("$name")
  fi
}

if [ -x "$out/vexlo_bench" ]; then
  results="$out/vexlo_bench.json"
  rm -f "$results"
  part vexlo_bench "$out/vexlo_bench" --benchmark_format=console --benchmark_counters_tabular=true \
    --benchmark_out="$results" --benchmark_out_format=json
  part goals.py /usr/bin/python3 tools/bench/goals.py "$results"
else
  echo "in-process figures: FAIL (vexlo_bench was not built: Google Benchmark was not found)"
  failed+=(vexlo_bench)
fi
for script in tools/bench/*.py; do
  case "$(basename "$script")" in benchcall.py | goals.py) continue ;; esac
  part "$(basename "$script")" /usr/bin/python3 "$script"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: FAIL in ${failed[*]}"
  exit 1
fi
echo "bench: every figure met its goal"
