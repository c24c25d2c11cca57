#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, every library instrumented) and runs each
# from its seed corpus for a while: a few seconds in CI, so they stay built and clean; longer
# for a campaign. What a run finds stays in build/fuzz/findings/ (the input and its log).
#
#   scripts/fuzz.sh                      every target for LUMEN_FUZZ_SECONDS (3) seconds,
#                                        LUMEN_FUZZ_PARALLEL (the cores, at most 4) at once;
#                                        LUMEN_JOBS sets the build's jobs (the same by default)
#   LUMEN_FUZZ_SECONDS=600 scripts/fuzz.sh game_service_fuzz ...
#
# New inputs a run discovers are kept in build/fuzz/corpus/<target>/, so a campaign goes on
# where the last one stopped; the committed seeds are never written to.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${LUMEN_FUZZ_SECONDS:-3}
jobs=$(nproc 2>/dev/null || echo 2)
jobs=${LUMEN_JOBS:-$(( jobs < 4 ? jobs : 4 ))}
# Each target runs in one process: as many at once as the build uses cores.
parallel=${LUMEN_FUZZ_PARALLEL:-$jobs}

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --target lumen_fuzzers -j "$jobs"

build=build/fuzz
mkdir -p "$build/findings" "$build/logs"

run_one() {
  local name=$1 seeds=$2
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # -timeout: an input that takes seconds is a finding too; -rss_limit_mb: so is one that
  # eats memory. Findings are written as <target>-crash-<hash> and so on.
  if "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$name-" "$corpus" "$seeds" > "$build/logs/$name.log" 2>&1; then
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name ok ($runs inputs in ${seconds}s)"
  else
    echo "fuzz: $name FAILED; log: $build/logs/$name.log"
    grep -E '^fuzz: |ERROR: |SUMMARY: |runtime error' "$build/logs/$name.log" | head -5 | sed 's/^/  /'
    return 1
  fi
}
export -f run_one
export build seconds

if [ $# -gt 0 ]; then
  manifest=$(grep -E "^($(IFS='|'; echo "$*")) " "$build/fuzzers.txt")
else
  manifest=$(cat "$build/fuzzers.txt")
fi

# Each line is "target seed-folder"; xargs keeps at most $parallel running.
if ! echo "$manifest" | grep -v '^$' | xargs -P "$parallel" -L 1 bash -c 'run_one "$0" "$1"'; then
  echo "fuzz: some targets failed; their inputs are in $build/findings/"
  exit 1
fi
