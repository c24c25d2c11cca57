#!/usr/bin/env bash
# Builds everything with ThreadSanitizer (build/tsan) and runs the suites under it, all but the
# end-to-end play in a real window (its window-system libraries are not instrumented). Every
# process writes its reports to build/tsan/reports/ (the programs the tests start too: the
# backend, the writers' tools); the run fails when there is any. A test that fails without a
# report (a time limit of a few hundred milliseconds missed on the slowed-down build) is tried
# up to three times; a report found on any try still fails the run.
#   scripts/tsan.sh                 all those suites
#   scripts/tsan.sh -R LoadTest     extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=${LUMEN_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Warnings stay warnings: the instrumented code makes GCC report uninitialized values it cannot see.
cmake --preset tsan -DLUMEN_WERROR=OFF
cmake --build --preset tsan -j "$jobs"
reports=build/tsan/reports
rm -rf "$reports"
mkdir -p "$reports"
status=0
ctest --preset tsan -j "$jobs" "$@" || status=$?
if compgen -G "$reports/tsan.*" > /dev/null; then
  echo "tsan: reports in $reports:"
  grep -h "SUMMARY: ThreadSanitizer" "$reports"/tsan.* | sort | uniq -c
  status=1
fi
exit "$status"
