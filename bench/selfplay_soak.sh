#!/usr/bin/env bash
# Long self-play runs, too long for the test suite: every pair of computer
# levels and each level against the plain human, under the default rules, the
# Hoyle Rules and rule sets drawn at random. Prints one line per run (the
# summary line of `selfplay --json`, with the wins of each side), then the
# hands and violations in all; exits 1 on any violation.
#
#   bench/selfplay_soak.sh [GAMES [MIXES [MIX_GAMES]]]     defaults: 2000 30 100
#
# GAMES games per pair under the default and the Hoyle rules, MIXES random rule
# sets with MIX_GAMES games per pair each (the Expert's aggressiveness varies
# with the set). Every run starts at seed 1, so the figures repeat exactly.
set -u
cli="${MELDORA_CLI:-$(dirname "$0")/../build/meldora-cli}"
games="${1:-2000}"
mixes="${2:-30}"
mixGames="${3:-100}"
pairs=(beginner,beginner beginner,advanced beginner,expert advanced,advanced advanced,expert expert,expert
       beginner,plain advanced,plain expert,plain)
fields=(canastaRequired canastasToGoOut cardsPerDraw addTopCardToCanasta topCardCounts initiallyFrozen
        frozenPerPlayer naturalPairRequired naturalPairForExisting redThreeDrawsExtra redThreeFreezes
        bonusCountsForMeld wildcardCanastaAllowed)
hands=0
violations=0

number() {  # number KEY JSON
  grep -o "\"$1\":[0-9]*" <<<"$2" | head -1 | cut -d: -f2
}

run() {  # run LABEL ARGS...
  local label="$1"
  shift
  local line
  line=$("$cli" selfplay --seed 1 --json "$@" 2>/dev/null | tail -1)
  echo "$label $line"
  hands=$((hands + $(number hands "$line")))
  violations=$((violations + $(number violations "$line")))
}

for rules in default hoyle; do
  for pair in "${pairs[@]}"; do
    if [ "$rules" = hoyle ]; then run "$rules $pair" --games "$games" --levels "$pair" --rules hoyle
    else run "$rules $pair" --games "$games" --levels "$pair"; fi
  done
done

RANDOM=7  # the same rule sets every time
for ((mix = 1; mix <= mixes; ++mix)); do
  rules=""
  for field in "${fields[@]}"; do
    case "$field" in
      canastasToGoOut | cardsPerDraw) value=$((1 + RANDOM % 2)) ;;
      *) value=$((RANDOM % 2)) ;;
    esac
    rules+="${rules:+,}$field=$value"
  done
  aggression=$((37 * mix % 101))
  for pair in "${pairs[@]}"; do
    run "mix $mix aggression=$aggression $rules $pair" --games "$mixGames" --levels "$pair" --rules "$rules" \
      --aggression "$aggression"
  done
done

echo "hands $hands, violations $violations"
test "$violations" -eq 0
