#!/usr/bin/env bash
# The main job: installs what is missing, builds the player, the game server and the demo
# story, starts the game server on loopback with the demo content, and plays: lumen opens on
# its start-up scene, which signs in (an account is made on first run) and opens the menu.
#
# Everything the run keeps is under out/: out/data/backend.db (the server's accounts),
# out/data/lumen/ (the player's data folder), out/backend.log, and, without a display, the
# screenshots out/shot-NNN.png taken every few seconds of a run that plays the first episode
# by itself (scripts/demo-play.script) and ends after a while.
#
# Arguments are passed on to lumen (e.g. --renderer software, --frame-stats, --input-script F).
# LUMEN_QUIT_AFTER (seconds, default 90) and LUMEN_SHOT_EVERY (default 5) shape the run
# without a display; LUMEN_CONTENT names another content folder than the demo's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Only the programs are built; the suites stay configured for scripts/test.sh in the same folder.
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target lumen lumen-backend lumen-demo-content-folder
bin="$root/build/default/bin"
# LUMEN_CONTENT: another content folder to serve (a story of one's own, see README.md).
content="${LUMEN_CONTENT:-$root/build/default/content/demo}"

out="$root/out"
data="$out/data"
mkdir -p "$data/lumen"
chmod 700 "$data"

# The shared client word of this installation: made once, readable by the user only, and
# given to both sides (it is a secret of the pair, not of the code).
word_file="$data/client-word"
if [ ! -s "$word_file" ]; then
  (umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=\n' > "$word_file")
fi
word=$(cat "$word_file")

# One port per data folder: the player remembers the server it signed in to.
port_file="$data/backend.port"
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if [ ! -s "$port_file" ]; then
  port=8080
  while ! port_free "$port"; do port=$((port + 1)); done
  echo "$port" > "$port_file"
fi
port=$(cat "$port_file")
if ! port_free "$port"; then
  echo "run-main: port $port (kept in $port_file) is taken; stop what listens there or delete $data" >&2
  exit 1
fi

backend_pid=""
stop_backend() {
  if [ -n "$backend_pid" ] && kill -0 "$backend_pid" 2>/dev/null; then
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
}
trap stop_backend EXIT INT TERM

# The client word goes in a file of the user's, not on a command line others can read.
backend_config="$data/backend-config.json"
(umask 077 && cat > "$backend_config" <<EOF
{
  "host": "127.0.0.1",
  "port": $port,
  "db": "$data/backend.db",
  "content": "$content",
  "clientWord": "$word"
}
EOF
)
echo "== lumen-backend on 127.0.0.1:$port (database $data/backend.db, content $content)"
"$bin/lumen-backend" serve --config "$backend_config" > "$out/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 1 100); do
  grep -q "^listening on" "$out/backend.log" 2>/dev/null && break
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    echo "run-main: lumen-backend did not start:" >&2
    cat "$out/backend.log" >&2
    exit 1
  fi
  sleep 0.1
done

config="$data/lumen-config.json"
(umask 077 && cat > "$config" <<EOF
{
  "possibleServerLinks": ["http://127.0.0.1:$port", "http://127.0.0.1:$port"],
  "assetPathRoot": "/release/lumenhall/",
  "syncMess": "$word"
}
EOF
)

run=("$bin/lumen" --scene LMH_Start --config "$config" --data-dir "$data/lumen")
if [ -n "${DISPLAY:-}" ]; then
  echo "== lumen (window on $DISPLAY)"
  "${run[@]}" "$@"
else
  echo "== lumen under Xvfb: the demo story opened from the menu and played by scripts/demo-play.script, a screenshot every ${LUMEN_SHOT_EVERY:-5} s into $out, ending after ${LUMEN_QUIT_AFTER:-90} s"
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 720x1280x24" \
    "${run[@]}" --screenshot-every "${LUMEN_SHOT_EVERY:-5}" --screenshot-dir "$out" \
    --quit-after "${LUMEN_QUIT_AFTER:-90}" --input-script "$root/scripts/demo-play.script" "$@"
fi
