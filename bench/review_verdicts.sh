#!/usr/bin/env bash
# Whether the hand review's verdicts mean something: the human seat, played by
# a computer level through autoplay (no hints), plays hands against the Expert;
# each hand is reviewed as `review` reviews it, and the hands with a blunder
# should be lost (the seat's hand score below the opponent's) more often than
# those with a mistake only, and those more often than the clean ones.
#
#   bench/review_verdicts.sh [--hands N] [--nodes N] [--jobs J] [--seed S]
#                            [--level beginner|advanced|expert] [--cli PATH]
#
# Hand i is the first hand of a game seeded S + i (S is 1 unless given), so a
# hand can be looked at alone: the line printed for it is its script. A hand
# in which the seat took no decision (the Expert went out first) says nothing
# of verdicts and is counted apart.
# The defaults make the table in README.md: 200 hands at 1000 nodes per
# decision (half a hint's budget), 20 minutes with 2 jobs on a machine shared
# with a build.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cli="$root/build/meldora-cli"
hands=200
nodes=1000
jobs=2
seed=1
level=expert

while [ $# -gt 0 ]; do
  case "$1" in
    --hands) hands="$2"; shift 2 ;;
    --nodes) nodes="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --level) level="$2"; shift 2 ;;
    --cli) cli="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no driver at $cli (build it first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

script="opponent expert\noption delayMs=0 showTurns=0\ndeal\nautoplay $level\nplay-until hand-over 600\nreview nodes=$nodes\n"
last=$((seed + hands - 1))
echo "seeds $seed..$last, $level autoplay against the Expert, review at $nodes nodes per decision, $jobs jobs"
echo "one hand: printf '$script' | meldora-cli --seed SEED"

# One line per hand: seed, decisions, mistakes, blunders, the seat's and the opponent's hand score.
play_hand() {
  local out="$work/$1.txt"
  printf "$script" | "$cli" --seed "$1" >"$out"
  awk -v seed="$1" '
    /^scoring / && !scored { scored = 1; split($2, p, "="); player = p[2]; opponent = $5 }
    /^review / { ++decisions; if (/verdict=mistake$/) ++mistakes; if (/verdict=blunder$/) ++blunders }
    END { printf "%d %d %d %d %d %d\n", seed, decisions, mistakes, blunders, player, opponent }' "$out" >"$out.hand"
  echo "hand $1 reviewed" >&2
}
export -f play_hand
export work cli script
start=$(date +%s)
seq "$seed" "$last" | xargs -P "$jobs" -I{} bash -c 'play_hand {}'
cat "$work"/*.hand | sort -n >"$work/hands"
echo "$(( $(date +%s) - start )) s"
echo "seed decisions mistakes blunders player opponent"
cat "$work/hands"

awk '
  { if ($2 == 0) { ++idle; next }
    kind = $4 > 0 ? "blunder" : $3 > 0 ? "mistake" : "clean"
    ++count[kind]; if ($5 < $6) ++lost[kind] }
  END {
    printf "%-28s %6s %6s %8s\n", "hands", "count", "lost", "share"
    n = split("blunder mistake clean", kinds, " ")
    split("with a blunder|with a mistake only|clean", names, "|")
    for (i = 1; i <= n; ++i) {
      k = kinds[i]
      printf "%-28s %6d %6d %7.1f%%\n", names[i], count[k], lost[k], count[k] ? 100 * lost[k] / count[k] : 0
    }
    if (idle) printf "(%d hands without a decision of the seat left out)\n", idle
  }' "$work/hands"
