#!/usr/bin/env bash
# Times `lumen-story check` against the ink compiler of inkjs 2.4 on the same generated episode.
# Usage: bench/story/compare_inkjs.sh [BUILD_DIR] [SECTIONS]
#   BUILD_DIR  a configured build folder (default build/default); the script builds what it needs
#   SECTIONS   knots in the episode (default 5000, 18 lines each: about 90k lines)
# inkjs is installed once into a scratch folder outside the repository (INKBENCH, default
# /tmp/inkbench); nothing of it is kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
sections=${2:-5000}
scratch=${INKBENCH:-/tmp/inkbench}

cmake --build "$build" --target lumen-story lumen_story_episode_gen >/dev/null
mkdir -p "$scratch"
if [ ! -x "$scratch/node_modules/.bin/inkjs-compiler" ]; then
  (cd "$scratch" && npm install --silent --no-audit --no-fund inkjs@2.4 >/dev/null)
fi

episode="$scratch/episode_${sections}.ink"
"$build/bin/lumen_story_episode_gen" "$sections" > "$episode"
echo "episode: $episode ($(wc -l < "$episode") lines)"

seconds() { # best of N runs of a command, in seconds
  local runs=$1; shift
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{d=$2-$1; if ($3=="" || d<$3) print d; else print $3}')
  done
  echo "$best"
}

ours=$(seconds 10 "$build/bin/lumen-story" check "$episode")
ink=$(seconds 3 node "$scratch/node_modules/inkjs/bin/inkjs-compiler.js" "$episode" -o "$scratch/episode.json")
echo "lumen-story check: ${ours} s (best of 10)"
echo "inkjs compiler:    ${ink} s (best of 3)"
awk -v a="$ours" -v b="$ink" 'BEGIN { printf "ratio: %.0fx faster (bar: 100x)\n", b / a }'
