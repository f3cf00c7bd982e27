#!/usr/bin/env bash
# Instructions per self-played hand between two levels (callgrind): a figure
# that stays put where wall-clock speed does not. The development machine is
# a virtual one whose speed changes by a third from one day to the next, so
# compare builds by this count, and quote hands a second only from runs of
# BM_SelfPlayHand made side by side.
#
#   bench/selfplay_instructions.sh [--games N] [--levels expert,expert] [--seed S] [--cli PATH]
#
# The count of a one-game run (start-up, the first deal) is taken off.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cli="$root/build/meldora-cli"
games=100
levels="expert,expert"
seed=1000

while [ $# -gt 0 ]; do
  case "$1" in
    --games) games="$2"; shift 2 ;;
    --levels) levels="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --cli) cli="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no $cli: build meldora-cli first" >&2; exit 2; }
if ! command -v valgrind > /dev/null; then
  [ "$(id -u)" = 0 ] || { echo "valgrind is missing: apt-get install valgrind" >&2; exit 2; }
  apt-get install -y valgrind > /dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# games -> "instructions hands"
measure() {
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$cli" selfplay --games "$1" --levels "$levels" --seed "$seed" > "$work/out" 2> "$work/err"
  local instructions hands
  instructions=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/err")
  hands=$(sed -n 's/.* games (seed [0-9]*), \([0-9]*\) hands.*/\1/p' "$work/out")
  echo "$instructions $hands"
}

read -r all all_hands < <(measure "$games")
read -r one one_hands < <(measure 1)
hands=$((all_hands - one_hands))
echo "$levels, seeds $seed to $((seed + games - 1)): $hands hands, $(((all - one) / hands)) instructions a hand"
