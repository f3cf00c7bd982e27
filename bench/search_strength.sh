#!/usr/bin/env bash
# The search player against a computer level: the share of games it wins,
# with its 95 % interval (Wilson), for each budget per decision and each set
# of rules. The games of one row are split over parallel jobs by seed; the
# same arguments give the same games with a budget of nodes.
#
#   bench/search_strength.sh [--games N] [--jobs J] [--budgets "10 50 200"]
#                            [--unit ms|nodes] [--rules "default hoyle"]
#                            [--opponent expert] [--seed S] [--cli PATH]
#
# Game i of a row is seeded S + i (S is 1 unless given): the seeds used are
# printed first. Figures worth quoting come from seeds nobody tuned the search
# on: choose a base far from any used before.
# The full measure is the default: 1,000 games at 200 ms per decision, under
# the default rules and the Hoyle Rules (hours on one core: use --jobs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cli="$root/build/meldora-cli"
games=1000
jobs=1
budgets="200"
unit="ms"
rules_list="default hoyle"
opponent="expert"
seed=1

while [ $# -gt 0 ]; do
  case "$1" in
    --games) games="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --budgets) budgets="$2"; shift 2 ;;
    --unit) unit="$2"; shift 2 ;;
    --rules) rules_list="$2"; shift 2 ;;
    --opponent) opponent="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --cli) cli="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$unit" in ms) budget_option=--budget-ms ;; nodes) budget_option=--nodes ;; *) echo "--unit is ms or nodes" >&2; exit 2 ;; esac
[ -x "$cli" ] || { echo "no $cli: build meldora-cli first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# wins draws games: the share won (a draw counts half) and its Wilson interval, in per cent.
share() {
  awk -v w="$1" -v d="$2" -v n="$3" 'BEGIN {
    p = (w + d / 2) / n; z = 1.96;
    c = (p + z * z / (2 * n)) / (1 + z * z / n);
    h = z * sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    printf "%.1f %% [%.1f, %.1f]", 100 * p, 100 * (c - h), 100 * (c + h) }'
}

echo "seeds $seed to $((seed + games - 1))"
printf '%-8s %8s %6s %6s %6s %6s  %-24s %s\n' rules budget games search "$opponent" draws "search wins (95 %)" violations
for rules in $rules_list; do
  rule_args=()
  [ "$rules" = default ] || rule_args=(--rules "$rules")
  for budget in $budgets; do
    per_job=$(((games + jobs - 1) / jobs))
    for ((j = 0; j < jobs; ++j)); do
      n=$((games - j * per_job < per_job ? games - j * per_job : per_job))
      [ "$n" -gt 0 ] || continue
      nice "$cli" selfplay --games "$n" --levels "search,$opponent" --seed $((seed + j * per_job)) \
        "$budget_option" "$budget" "${rule_args[@]}" --json 2>/dev/null | tail -1 >"$work/$j.json" &
    done
    wait
    # {"games":G,"hands":H,"wins":{"search":S,"expert":E},"draws":D,...,"violations":V,...}
    field() { grep -o "$1" "$2" | grep -o '[0-9]*$' || echo 0; }
    s=0 e=0 d=0 g=0 v=0
    for f in "$work"/*.json; do
      wins="$(grep -o '"wins":{[^}]*}' "$f")"
      s=$((s + $(echo "$wins" | grep -o '"search":[0-9]*' | grep -o '[0-9]*$')))
      e=$((e + $(echo "$wins" | grep -o "\"$opponent\":[0-9]*" | grep -o '[0-9]*$')))
      d=$((d + $(field '"draws":[0-9]*' "$f")))
      g=$((g + $(field '"games":[0-9]*' "$f")))
      v=$((v + $(field '"violations":[0-9]*' "$f")))
    done
    printf '%-8s %8s %6s %6s %6s %6s  %-24s %s\n' "$rules" "$budget$unit" "$g" "$s" "$e" "$d" "$(share "$s" "$d" "$g")" "$v"
    rm -f "$work"/*.json
  done
done
