#!/usr/bin/env bash
# The main job measured as a whole process under Xvfb (720x1280): a game server on loopback
# with the demo story, the player signing in and playing S1E1 by an input script.
#
#   bench/app/main_job_bench.sh BUILD_DIR [--renderer sdl|software] [--cores N] [--mode read|play]
#
#   --mode read   opens S1E1 from its card in the menu, plays up to its first typed-out
#                 line, then waits 10 s with nothing moving on screen: prints the CPU the
#                 process used in those 10 s (% of one core).
#   --mode play   plays S1E1 to its end panel (scripts/demo-play.script): prints the peak
#                 resident memory (VmHWM) and the frame-time statistics of the frames drawn.
#
# --cores N pins the program to the first N cores (taskset); LUMEN_BENCH_KEEP=1 keeps the work
# folder (logs, databases). The machine's load average is printed with every figure:
# wall-clock figures mean little on a loaded machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift
renderer=sdl
cores=0
mode=read
while [ $# -gt 0 ]; do
  case "$1" in
    --renderer) renderer=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --mode) mode=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
bin="$build/bin"
content="$build/content/demo"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumen-main-job.XXXXXX")
backend_pid=""
cleanup() {
  if [ -n "$backend_pid" ] && kill -0 "$backend_pid" 2>/dev/null; then
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
  if [ -n "${LUMEN_BENCH_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT INT TERM

mkdir -p "$work/lumen"
word=$(head -c 18 /dev/urandom | base64 | tr -d '/+=\n')
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/backend.json" <<JSON
{"host": "127.0.0.1", "port": $port, "db": "$work/backend.db", "content": "$content", "clientWord": "$word"}
JSON
"$bin/lumen-backend" serve --config "$work/backend.json" > "$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 1 100); do
  grep -q "^listening on" "$work/backend.log" 2>/dev/null && break
  sleep 0.1
done
cat > "$work/lumen.json" <<JSON
{"possibleServerLinks": ["http://127.0.0.1:$port", "http://127.0.0.1:$port"], "syncMess": "$word"}
JSON

if [ "$mode" = read ]; then
  cat > "$work/play.script" <<'SCRIPT'
timeout 120
wait menu
tap-button afishaCard_NIGHTCHIME
tap-button playButton
wait title
tap
tap
tap
wait line Вера переехала
wait calm
wait seconds 1
wait seconds 10
quit
SCRIPT
else
  # The main job's play, ending in the menu it goes back to.
  { cat "$root/scripts/demo-play.script"; echo quit; } > "$work/play.script"
fi

cd "$work"  # what the program writes into its working folder (a failure's screenshot) goes with it
pin=()
if [ "$cores" -gt 0 ]; then pin=(taskset -c "0-$((cores - 1))"); fi
# LUMEN_BENCH_WRAP runs the program under a profiler ("heaptrack -o FILE", "valgrind ...").
read -r -a wrap <<< "${LUMEN_BENCH_WRAP:-}"
LC_ALL=ru_RU.UTF-8 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 720x1280x24" "${pin[@]}" "${wrap[@]}" \
  "$bin/lumen" --scene LMH_Start --config "$work/lumen.json" --data-dir "$work/lumen" \
  --renderer "$renderer" --frame-stats --input-script "$work/play.script" > "$work/out.log" 2>&1 &
runner=$!
pid=""
for _ in $(seq 1 200); do
  pid=$(pgrep -n -f "^$bin/lumen .*$work/lumen.json" 2>/dev/null || true)
  [ -n "$pid" ] && break
  sleep 0.05
done
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
start_ticks=""
peak=0
rss_peak=0
rss_parts=""
while kill -0 "$runner" 2>/dev/null; do
  if [ -n "$pid" ] && [ -r "/proc/$pid/status" ]; then
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    # What the largest resident sample was made of: the heap and other private memory, files
    # mapped (the program and its libraries), shared memory (the X server's window pictures).
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    if [ -n "$rss" ] && [ "$rss" -gt "$rss_peak" ]; then
      rss_peak=$rss
      rss_parts=$(awk '/RssAnon|RssFile|RssShmem/ {printf "%s %d MB, ", $1, $2 / 1024}' "/proc/$pid/status" 2>/dev/null || true)
      # LUMEN_BENCH_SMAPS=FILE keeps the mappings of that sample (which library holds what).
      if [ -n "${LUMEN_BENCH_SMAPS:-}" ]; then cp "/proc/$pid/smaps" "$LUMEN_BENCH_SMAPS" 2>/dev/null || true; fi
    fi
    if [ "$mode" = read ] && [ -z "$start_ticks" ] && grep -q "wait seconds 10" "$work/out.log"; then
      start_ticks=$(ticks "$pid")
      start_time=$(date +%s.%N)
    fi
    if [ "$mode" = read ] && [ -n "$start_ticks" ] && [ -z "${end_ticks:-}" ] && grep -q ": quit" "$work/out.log"; then
      end_ticks=$(ticks "$pid")
      end_time=$(date +%s.%N)
    fi
  fi
  sleep 0.05
done
wait "$runner" || { echo "lumen failed (its output: ${TMPDIR:-/tmp}/lumen-main-job-failure.log):"; cp "$work/out.log" "${TMPDIR:-/tmp}/lumen-main-job-failure.log"; tail -20 "$work/out.log"; exit 1; }
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "renderer $renderer, cores ${cores:-all}, load average $load"
grep "^frame time" "$work/out.log" || true
if [ "$mode" = read ]; then
  python3 -c "print('CPU while reading: %.1f %% of one core over %.1f s' % (100.0 * ($end_ticks - $start_ticks) / $hz / ($end_time - $start_time), $end_time - $start_time))"
else
  echo "peak resident memory (VmHWM): $((peak / 1024)) MB"
  echo "largest resident sample: $((rss_peak / 1024)) MB (${rss_parts%, })"
fi
