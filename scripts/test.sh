#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Suites and benchmarks on, warnings as errors, whatever an earlier configuration of this folder chose.
# LUMEN_DEBUG_INFO=OFF (CI sets it) builds without debug information, a third faster.
cmake --preset default -DLUMEN_BUILD_TESTS=ON -DLUMEN_BUILD_BENCH=ON -DLUMEN_WERROR=ON \
  -DLUMEN_DEBUG_INFO="${LUMEN_DEBUG_INFO:-ON}"
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
