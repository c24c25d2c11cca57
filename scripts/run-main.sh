#!/usr/bin/env bash
# The main job: builds the writer's tool and runs it on the bundled sample episode.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default -DLUMEN_BUILD_TESTS=OFF -DLUMEN_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default -j "$jobs" --target lumen-story
sample=samples/story/sample.ink
echo "== lumen-story check $sample"
build/default/bin/lumen-story check "$sample"
echo "== lumen-story graph $sample"
build/default/bin/lumen-story graph "$sample"
