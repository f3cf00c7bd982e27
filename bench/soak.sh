#!/usr/bin/env bash
# Soak: pairs of meldora-cli drivers play whole games at the same time over
# one private game server (scripts/server, or MELDORA_TEST_SERVER_SCRIPT, on a
# free port of 127.0.0.1), the Expert in both seats. Checks that both sides of every pair end every game
# with the same totals (each side's own total is the other's opponent total)
# after the same number of hands, and prints the commands per second and the
# round-trip times (median, p99).
#   bench/soak.sh [--pairs N] [--games G] [--cli PATH] [--keep]
# Exit status 0 when every pair agreed, 1 otherwise.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs=4
games=1
cli="$root/build/meldora-cli"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs="${2:?}"; shift 2 ;;
    --games) games="${2:?}"; shift 2 ;;
    --cli) cli="${2:?}"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "soak: unknown argument $1" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d "${TMPDIR:-/tmp}/meldora-soak.XXXXXX")"
chmod 755 "$work"  # a server script may run as a user of its own (ejabberd does)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  if [ "$keep" -eq 1 ]; then echo "soak: files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A port nobody answers on, then the server on it; another one if it was taken meanwhile.
for attempt in 1 2 3 4 5 6 7 8; do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
  "${MELDORA_TEST_SERVER_SCRIPT:-$root/scripts/server}" --port "$port" --data "$work/server" --logfile >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 600); do
    # A server script may still be setting up behind an open port while its data folder holds "starting".
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && [ ! -e "$work/server/starting" ] && break 2
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
done
[ -n "$server_pid" ] || { echo "soak: the game server did not start:" >&2; cat "$work/server.out" >&2; exit 1; }

# Each driver is an install of its own (settings, secrets, saved games).
run_driver() {  # NAME SEED SCRIPT
  local name="$1"
  env -u DBUS_SESSION_BUS_ADDRESS MELDORA_CONFIG_DIR="$work/$name/config" MELDORA_DATA_DIR="$work/$name/data" \
    MELDORA_MACHINE_CONFIG_DIR="$work/$name/machine" \
    "$cli" --seed "$2" --server "localhost:$port" --nick "$name" "$3" >"$work/$name.out" 2>"$work/$name.err"
}

play=$(for _ in $(seq "$games"); do echo "play-until game-over 900"; done)
start=$(date +%s.%N)
pids=()
for i in $(seq -w 1 "$pairs"); do
  a="ann$i"; b="bob$i"
  printf 'lobby login\nwait %s 120\nlobby invite %s\nautoplay expert\n%s\nnet-stats\n' "$b" "$b" "$play" >"$work/$a.script"
  printf 'lobby login\nwait match\\sstarted 120\nautoplay expert\n%s\nnet-stats\n' "$play" >"$work/$b.script"
  run_driver "$b" "$((10#$i * 2))" "$work/$b.script" & pids+=($!)
  run_driver "$a" "$((10#$i * 2 + 1))" "$work/$a.script" & pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
end=$(date +%s.%N)

# Per pair: the totals of each game as both sides saw them, and the hands before each game's end.
bad=0
hands=0
sent=0
samples="$work/round-trips"
: >"$samples"
game_totals() {  # OUTPUT -> "own opponent" per game
  sed -n 's/^game-over .*| player \(-\{0,1\}[0-9]*\), .*score: \(-\{0,1\}[0-9]*\), difference.*/\1 \2/p' "$1"
}
hands_per_game() {
  awk '/^scoring /{n++} /^game-over /{print n; n=0}' "$1"
}
for i in $(seq -w 1 "$pairs"); do
  a="$work/ann$i.out"; b="$work/bob$i.out"
  mapfile -t ta < <(game_totals "$a")
  mapfile -t tb < <(game_totals "$b")
  mapfile -t ha < <(hands_per_game "$a")
  mapfile -t hb < <(hands_per_game "$b")
  if [ "${#ta[@]}" -lt "$games" ] || [ "${#tb[@]}" -lt "$games" ]; then
    echo "pair $i: games finished: ann ${#ta[@]}, bob ${#tb[@]} of $games" >&2
    tail -n 3 "$work/ann$i.err" "$work/bob$i.err" >&2
    bad=1
    continue
  fi
  for g in $(seq 0 $((games - 1))); do
    read -r own_a opp_a <<<"${ta[$g]}"
    read -r own_b opp_b <<<"${tb[$g]}"
    if [ "$own_a" != "$opp_b" ] || [ "$opp_a" != "$own_b" ] || [ "${ha[$g]}" != "${hb[$g]}" ]; then
      echo "pair $i game $((g + 1)): ann $own_a/$opp_a after ${ha[$g]} hands, bob $own_b/$opp_b after ${hb[$g]} hands" >&2
      bad=1
    fi
    hands=$((hands + ha[g]))
  done
  for side in "$a" "$b"; do
    line=$(grep '^net-stats ' "$side" | tail -n 1)
    sent=$((sent + $(sed 's/.* sent=\([0-9]*\).*/\1/' <<<"$line")))
    sed 's/.* ms=//' <<<"$line" | tr ',' '\n' | grep . >>"$samples" || true
  done
done

seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }')
sort -g "$samples" -o "$samples"
count=$(wc -l <"$samples")
quantile() { [ "$count" -gt 0 ] && sed -n "$(( ($1 * (count - 1)) / 100 + 1 ))p" "$samples" || echo 0; }
printf 'soak: %d pairs, %d games each, %d hands, %d commands in %s s: %s commands/s\n' \
  "$pairs" "$games" "$hands" "$sent" "$seconds" "$(awk -v n="$sent" -v s="$seconds" 'BEGIN { printf "%.0f", n / s }')"
printf 'soak: round trip (own command to the peer'"'"'s next) over %d turns: median %s ms, p99 %s ms\n' \
  "$count" "$(quantile 50)" "$(quantile 99)"
if [ "$bad" -ne 0 ] || [ "$failed" -ne 0 ]; then
  echo "soak: FAILED (drivers failed: $failed, disagreements: $bad); files kept in $work" >&2
  keep=1
  exit 1
fi
echo "soak: every pair agreed on every game"
