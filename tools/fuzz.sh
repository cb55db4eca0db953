#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for FUZZ_SECONDS each, up to FUZZ_PARALLEL targets
# at once (one core each), and prints per target the inputs run, the coverage (edges, "cov:")
# and the findings. New inputs go to <build>/corpus/<target>/ (the seeds in fuzz/corpus/ are
# read, not written); crashes, leaks and time-outs to <build>/crashes/<target>/. A finding is
# mended in the code and its input copied into fuzz/corpus/<target>/, where `make test`
# replays it. FUZZ_ARGS adds libFuzzer flags (e.g. -fork=4 for one slow target).
# Usage: tools/fuzz.sh BUILD_DIR [SECONDS] [TARGET...]
set -uo pipefail
build=${1:?usage: tools/fuzz.sh BUILD_DIR [SECONDS] [TARGET...]}
seconds=${2:-${FUZZ_SECONDS:-60}}
shift $(( $# >= 2 ? 2 : $# ))
parallel=${FUZZ_PARALLEL:-4}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
# The file readers write their input to a scratch file on every run: on tmpfs that costs a
# thirtieth of what it costs on disk.
if [ -z "${FUZZ_TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then FUZZ_TMPDIR=/dev/shm; fi
[ -n "${FUZZ_TMPDIR:-}" ] && export TMPDIR=$FUZZ_TMPDIR
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < "$build/fuzz/targets.txt"; fi

run_one() {
  local name=$1 seconds=$2 build=$3 source_dir=$4
  local work="$build/corpus/$name" crashes="$build/crashes/$name/" log="$build/logs/$name.log"
  mkdir -p "$work" "$crashes" "$build/logs"
  local options=()
  [ -f "$source_dir/fuzz/options/$name" ] && read -r -a options < "$source_dir/fuzz/options/$name"
  local extra=()
  [ -n "${FUZZ_ARGS:-}" ] && read -r -a extra <<<"$FUZZ_ARGS"
  "$build/fuzz/vexlo_fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes" "${options[@]}" "${extra[@]}" "$work" "$source_dir/fuzz/corpus/$name" \
    > "$log" 2>&1
  echo "$?" > "$build/logs/$name.status"
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$source_dir"

summary="$build/fuzz-summary.txt"
failed=0
{
  printf '%-20s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
  for name in "${targets[@]}"; do
    log="$build/logs/$name.log"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    # With -fork=N the final statistics are not printed; the last status line counts the runs.
    [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' <<<"$last" | tr -d '#')
    cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*')
    ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*')
    corpus=$(grep -o 'corp: [0-9]*' <<<"$last" | grep -o '[0-9]*')
    findings=$(find "$build/crashes/$name" -type f 2>/dev/null | wc -l)
    status=$(cat "$build/logs/$name.status" 2>/dev/null || echo '?')
    [ "$status" != 0 ] || [ "$findings" != 0 ] && failed=1
    printf '%-20s %12s %8s %8s %8s %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}" \
      "$findings$([ "$status" != 0 ] && echo " (exit $status, see $log)")"
  done
} | tee "$summary"
exit $failed
