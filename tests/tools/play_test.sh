#!/usr/bin/env bash
# scripts/play says what it starts: the number of bots on its first line is
# the number of bots in the match the client joins (the trace's tanks other
# than the player's), with the default and with a --bots given to the server.
#   tests/tools/play_test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail=0

# check BOTS SAID [PLAY ARGS...]
check() {
  local want="$1" words="$2"
  shift 2
  local said
  said="$(TB_PLAY_BIN="$bin" TB_PLAY_OUT="$out" env -u DISPLAY -u WAYLAND_DISPLAY \
    "$root/scripts/play" --seconds 6 "$@" 2>&1 | sed -n 's/^play: development server listening on .* with //p')"
  # The bots among the tanks of the last trace line in the battle.
  local bots
  bots="$(grep '"UIBattle"' "$out/play-trace.jsonl" | tail -n 1 | sed 's/.*"tanks":\(.*\),"bullets".*/\1/' |
    grep -o '"name":"Bot [0-9]*"' | wc -l)"
  if [ "$said" != "$words" ]; then
    echo "play said '$said', expected '$words' ($*)"
    fail=1
  fi
  if [ "$bots" != "$want" ]; then
    echo "play said '$said' and the match had $bots bots ($*)"
    fail=1
  fi
}

check 5 "5 bots"
check 2 "2 bots" -- --bots 3
check 1 "1 bot" -- --bots 2
exit "$fail"
