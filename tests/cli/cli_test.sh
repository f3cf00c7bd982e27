#!/usr/bin/env bash
# The headless driver as a user meets it: reproducible runs, clear errors.
set -u
cli="$1"
scripts="$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Never touch the real settings: every start migrates the store.
export MELDORA_CONFIG_DIR="$work/config" MELDORA_MACHINE_CONFIG_DIR="$work/machine"
export MELDORA_DATA_DIR="$work/data" MELDORA_OLD_SETTINGS_DIR="$work/windows"
passed=0
failed=0
check() {  # check NAME CONDITION...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

# The same seed and script give the same game, byte for byte; another seed another one.
"$cli" --seed 42 "$scripts/sample_game.script" >"$work/a.txt"; status_a=$?
"$cli" --seed 42 <"$scripts/sample_game.script" >"$work/b.txt"
"$cli" --seed 43 "$scripts/sample_game.script" >"$work/c.txt"
check "sample script runs" test "$status_a" -eq 0
check "same seed, same output" cmp -s "$work/a.txt" "$work/b.txt"
check "other seed, other output" bash -c "! cmp -s '$work/a.txt' '$work/c.txt'"
check "state is one JSON line" bash -c "grep -c '^{\"stock\":' '$work/a.txt' | grep -qx 1"
check "the take joins the nines" grep -q '"humanMeldColumns":\[\[\],\[\],\[\],\[\],\[\],\[\],\[\],\[\],\["9S","9H","9C","JK"\]' "$work/a.txt"

# Bad input names the line, stops the run with status 2 and changes nothing.
printf 'opponent script\ndeal\nmeld 3X\nstate\n' | "$cli" --seed 1 >"$work/bad.txt" 2>"$work/bad.err"; status=$?
check "bad card: status 2" test "$status" -eq 2
check "bad card: line named" grep -q '^line 3: ' "$work/bad.err"
check "bad card: run stops" bash -c "! grep -q '^{' '$work/bad.txt'"
for line in 'bogus' 'add Z' 'rules cardsPerDraw=3' 'option discardClicks=5' 'deal stock=9S,9S,9S' 'discard 4S' 'key F12' \
    'deal stock=3C,3C,3C/1' 'deal stock=3C/1,3C/1'; do
  printf 'opponent script\ndeal stock=4S,4S\n%s\n' "$line" | "$cli" --seed 1 >/dev/null 2>"$work/err.txt"; status=$?
  check "'$line' is refused" test "$status" -eq 2
  check "'$line' names line 3" grep -q '^line 3: ' "$work/err.txt"
done

# A card named with its pack keeps that copy; the one named without takes the other.
printf 'opponent script\ndeal first=human stock=3C,3C/1\nstate\n' | "$cli" --seed 3 >"$work/packs.txt"
check "named packs placed first" grep -q '"opponentHand":\["3C","3C/1",' "$work/packs.txt"

# The search player's hint: one line, the same for the same seed, and the game left as it was.
hint_script='opponent expert\ndeal first=human stock=KS,KH,QS,QH,QD\nstate\nhint nodes=60\nstate\n'
printf "$hint_script" | "$cli" --seed 4 >"$work/h1.txt"; status=$?
printf "$hint_script" | "$cli" --seed 4 >"$work/h2.txt"
check "hint runs" test "$status" -eq 0
check "hint: one suggestion line" bash -c "grep -c '^suggestion ' '$work/h1.txt' | grep -qx 1"
check "hint: a move in words" grep -Eq '^suggestion (Draw from the stock|Take the discard pile)$' "$work/h1.txt"
check "hint: same seed, same hint" cmp -s "$work/h1.txt" "$work/h2.txt"
check "hint: the game unchanged" bash -c "[ \"\$(grep '^{' '$work/h1.txt' | sort -u | wc -l)\" = 1 ]"
printf 'opponent script\ndeal first=computer\nhint nodes=60\n' | "$cli" --seed 4 >"$work/h3.txt"
check "hint: none on the opponent's turn" grep -qx 'suggestion none' "$work/h3.txt"
printf 'opponent script\ndeal\nhint nodes=0\n' | "$cli" --seed 1 >/dev/null 2>"$work/err.txt"; status=$?
check "'hint nodes=0' is refused" test "$status" -eq 2
# The hand review: one line per decision of the human's seat, the same for the same seed.
review_script='opponent expert\noption delayMs=0\ndeal first=human stock=KS,KH,QS,QH,QD\ndraw\nreview nodes=40\ndiscard 8S\nautoplay expert\nplay-until hand-over\nreview nodes=40\n'
printf "$review_script" | "$cli" --seed 4 >"$work/r1.txt"; status=$?
printf "$review_script" | "$cli" --seed 4 >"$work/r2.txt"
check "review runs" test "$status" -eq 0
check "review: the draw so far" grep -qx 'review 1 played="Draw from the stock" best="[^"]*" chance=[0-9.]*% best-chance=[0-9.]*% verdict=[a-z]*' "$work/r1.txt"
check "review: autoplay's decisions too" bash -c "[ \"\$(grep -c '^review ' '$work/r1.txt')\" -gt 3 ]"
check "review: every line in form" bash -c "! grep '^review ' '$work/r1.txt' | grep -Evq '^review [0-9]+ played=\"[^\"]+\" best=\"[^\"]+\" chance=[0-9]+\\.[0-9]% best-chance=[0-9]+\\.[0-9]% verdict=(ok|mistake|blunder)\$'"
check "review: same seed, same review" cmp -s "$work/r1.txt" "$work/r2.txt"
# The hand's last decisions are kept though the next hand is dealt inside them:
# going out by melding, and the discard after which the computer went out.
going_out='opponent expert\noption delayMs=0\ndeal first=human stock=4C,5C,6C,8C,10C,JC,4C/1,5C/1,6C/1,8C/1,10C/1,JC/1,4D,5D,6D,QS,QH,QD,QC,QS/1,QH/1,QD/1,KS,KH,KD,KC,AS,AH,AD,AC,9C,KS/1\ndraw\nmeld QS shift\nmeld KS shift\nmeld AS shift\nreview nodes=40\n'
printf "$going_out" | "$cli" --seed 1 >"$work/out.txt"
check "review after going out: the meld that went out last" bash -c "grep '^review ' '$work/out.txt' | tail -1 | grep -q '^review 4 played=\"Meld the four aces\"'"
went_out='opponent expert\noption delayMs=0\ndeal first=human stock=KS,KH,KD,KC,KS/1,KH/1,KD/1,QS,QH,QD,QC,JS,JH,JD,JC,4S,5S,6S,7S,8S,9S,10S,4C,5C,6C,7C,8C,9C,10C,4D,7H,6H,9H\ndraw\ndiscard 4S\nreview nodes=40\n'
printf "$went_out" | "$cli" --seed 1 >"$work/went.txt"
check "review after the computer went out: the discard last" bash -c "grep -q '^scoring .* difference=-' '$work/went.txt' && grep '^review ' '$work/went.txt' | tail -1 | grep -q '^review 3 played=\"Discard 4♠\"'"
printf 'opponent script\ndeal\nreview nodes=x\n' | "$cli" --seed 1 >/dev/null 2>"$work/err.txt"; status=$?
check "'review nodes=x' is refused" test "$status" -eq 2
check "selfplay: search against the Expert" bash -c "'$cli' selfplay --games 1 --levels search,expert --nodes 8 --seed 3 --json | tail -1 | grep -q '\"violations\":0'"
check "selfplay: not search against itself" bash -c "! '$cli' selfplay --games 1 --levels search,search --nodes 8 2>/dev/null"

# The settings store from the command line; the start has migrated it.
check "migrated at start" bash -c "'$cli' settings get 'Settings\\Version' | grep -qx 50001"
"$cli" settings set 'Settings\Level' Expert
check "set and get a string" bash -c "'$cli' settings get 'settings\\level' | grep -qx Expert"
check "a missing value: status 1" bash -c "! '$cli' settings get 'Settings\\Nothing'"
# get shows what the game reads: the user's value, else the machine-wide one.
"$cli" settings --machine set 'Settings\Delay' 150
check "machine-wide value read" bash -c "'$cli' settings get 'Settings\\Delay' | grep -qx 150"
"$cli" settings set 'Settings\Delay' 400
check "the user's value wins" bash -c "'$cli' settings get 'Settings\\Delay' | grep -qx 400"
check "--machine: machine-wide only" bash -c "'$cli' settings --machine get 'Settings\\Delay' | grep -qx 150"
check "--machine: not the user's" bash -c "! '$cli' settings --machine get 'settings\\level'"

# Help and version.
check "--help" bash -c "'$cli' --help | grep -q 'meldora-cli \[--seed N\] \[--server HOST\[:PORT\]\] \[--nick NAME\] \[SCRIPT\]'"
check "--version" bash -c "'$cli' --version | grep -Eq '^meldora-cli 5\.0\.'"
# Options: Qt's parser reads them; the words it refuses end the run with status 2 and the usage.
for line in '--frobnicate' '--seed' '--seed -1' '--nick=' 'a.script b.script' 'selfplay --games 1 --levels expert,beginner --bogus' \
    'selfplay --games 1 --levels expert,beginner extra' 'selfplay --games 1 --levels search,beginner --nodes 2 --nodes 3'; do
  "$cli" $line </dev/null >"$work/out.txt" 2>"$work/err.txt"; status=$?
  check "'$line' is refused" test "$status" -eq 2
  check "'$line' prints nothing" test ! -s "$work/out.txt"
done
for line in '--frobnicate' 'selfplay --games 1 --levels expert,beginner --bogus'; do
  "$cli" $line </dev/null 2>&1 >/dev/null | grep -q '^Usage: meldora-cli\|^usage: meldora-cli selfplay'
  check "'$line' shows the usage" test "${PIPESTATUS[1]}" -eq 0
done
printf 'opponent script\ndeal\nstate\n' | "$cli" --seed=5 >"$work/eq.txt"
printf 'opponent script\ndeal\nstate\n' | "$cli" --seed 5 >"$work/sp.txt"
check "--seed=N is --seed N" cmp -s "$work/eq.txt" "$work/sp.txt"
# A script's file name is a name of bytes, not necessarily UTF-8.
odd="$work/$(printf 'sample\xff.script')"
cp "$scripts/sample_game.script" "$odd"
"$cli" --seed 42 "$odd" >"$work/odd.txt"
check "a file name that is no UTF-8" cmp -s "$work/a.txt" "$work/odd.txt"
check "the state line is JSON" python3 -c "import json,sys; json.loads(open(sys.argv[1]).readlines()[-1])" "$work/sp.txt"
"$cli" selfplay --games 2 --levels plain,expert --seed 5 --json >"$work/self.txt"
check "the selfplay line is JSON" python3 -c "import json,sys; d=json.loads(open(sys.argv[1]).readlines()[-1]); assert d['averageTotals']['plain'] < 0" "$work/self.txt"
check "a bad server is refused" bash -c "'$cli' --server host:0 </dev/null 2>/dev/null; test \$? -eq 2"

# The autoplayed seat plays a whole local game against the computer, the same for the same seed.
game='opponent expert\noption delayMs=0 showTurns=0\nnew\nautoplay expert\nplay-until game-over 120\nstate\n'
printf "$game" | "$cli" --seed 7 >"$work/auto.txt"; status=$?
printf "$game" | "$cli" --seed 7 >"$work/auto2.txt"
check "autoplay: a whole game" bash -c "test $status -eq 0 && grep -q '^game-over ' '$work/auto.txt'"
check "autoplay: same seed, same game" cmp -s "$work/auto.txt" "$work/auto2.txt"
# A wait that sees nothing ends with status 4 and names its line.
printf 'opponent script\nwait nothing\shere 0\n' | "$cli" --seed 1 >/dev/null 2>"$work/wait.err"; status=$?
check "wait: time-out status 4" test "$status" -eq 4
check "wait: line named" grep -q "^line 2: time-out: no line with 'nothing here' came" "$work/wait.err"

# run lets the program run a while and goes on, whatever happens meanwhile.
printf 'opponent script\nrun 0.2\nstate\n' | "$cli" --seed 1 >"$work/run.txt" 2>/dev/null; status=$?
check "run: goes on after its time" bash -c "test $status -eq 0 && grep -q '^{\"stock\":' '$work/run.txt'"

# A table never dealt gives the autoplayed seat nothing to play: it waits
# rather than pass the discard for ever.
printf 'opponent expert\nautoplay expert\nplay-until hand-over 1\n' | "$cli" --seed 1 >"$work/empty.txt" 2>/dev/null
status=$?
check "autoplay on no table: time-out status 4" test "$status" -eq 4
check "autoplay on no table: no endless pass" test "$(wc -c <"$work/empty.txt")" -lt 10000

# Every line is out as soon as it ends: a driver killed while it waits has printed up to there.
printf 'opponent script\ndeal\nstate\nwait never\sprinted 60\n' | "$cli" --seed 1 >"$work/killed.txt" 2>/dev/null &
driver=$!
for _ in $(seq 100); do grep -q '^{"stock":' "$work/killed.txt" && break; sleep 0.1; done
kill -9 "$driver" 2>/dev/null; wait "$driver" 2>/dev/null
check "line-buffered: the state before the kill is there" grep -q '^{"stock":' "$work/killed.txt"

# A reader that goes away early ends nothing but its own pipe.
printf "$game" | "$cli" --seed 7 | head -c 100 >/dev/null; status=${PIPESTATUS[1]}
check "a closed output pipe is no SIGPIPE death" test "$status" -eq 0

echo "$passed passed, $failed failed"
test "$failed" -eq 0
