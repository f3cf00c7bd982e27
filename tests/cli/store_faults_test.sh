#!/usr/bin/env bash
# The driver when the settings store fails under it: one line says what is wrong, and the
# script still plays. Root passes every permission bit, so the read-only cases run as nobody.
set -u
cli="$1"
work="$(mktemp -d)"
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
passed=0
failed=0
check() {  # check NAME CONDITION...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
as_user() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
# Every case on folders of its own.
folders() {
  export MELDORA_CONFIG_DIR="$work/$1/config" MELDORA_MACHINE_CONFIG_DIR="$work/$1/machine"
  export MELDORA_DATA_DIR="$work/$1/data" MELDORA_OLD_SETTINGS_DIR="$work/$1/windows"
  mkdir -p "$MELDORA_CONFIG_DIR" "$MELDORA_DATA_DIR" "$MELDORA_OLD_SETTINGS_DIR"
  chmod 755 "$work/$1"
}
script='opponent script\ndeal stock=9S,9H\nstate\n'
play() {  # play CASE [RUNNER...]: the script's status, output and error lines in $work/CASE.*
  local name="$1"; shift
  printf "$script" | "$@" "$cli" --seed 1 >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
}
played() {  # played CASE: the script ran to its end
  test "$(cat "$work/$1.status")" -eq 0 && grep -q '^{"stock":' "$work/$1.out"
}
lines() { wc -l <"$1" | tr -d ' '; }

# A damaged store is kept under a dated name and a fresh one takes its place.
folders damaged
head -c 20000 /dev/zero | tr '\0' 'x' >"$MELDORA_CONFIG_DIR/settings.sqlite"
play damaged
check "damaged: the script plays" played damaged
check "damaged: one line" test "$(lines "$work/damaged.err")" -eq 1
check "damaged: the line says where the store is kept" \
  grep -q "^meldora-cli: The settings file $MELDORA_CONFIG_DIR/settings.sqlite was damaged and could not be read. It has been kept as $MELDORA_CONFIG_DIR/settings.sqlite.damaged-$(date +%Y-%m-%d)" "$work/damaged.err"
check "damaged: kept whole" bash -c "head -c 20000 /dev/zero | tr '\\0' x | cmp -s - $MELDORA_CONFIG_DIR/settings.sqlite.damaged-*"
check "damaged: a fresh store" bash -c "'$cli' settings get 'Settings\\Version' | grep -qx 50001"

# A store in a folder the player cannot write: read as it is, nothing brought over again.
folders readonly
"$cli" settings set 'Settings\Delay' 123
printf '[Meldora Settings]\nVersion=350\n' >"$MELDORA_OLD_SETTINGS_DIR/meldora.ini"
echo "the last game" >"$MELDORA_DATA_DIR/autosave.mel"
chmod 777 "$MELDORA_DATA_DIR" "$MELDORA_OLD_SETTINGS_DIR"
chmod 555 "$MELDORA_CONFIG_DIR"
play readonly as_user
check "read-only folder: the script plays" played readonly
check "read-only folder: nothing to tell" test "$(lines "$work/readonly.err")" -eq 0
check "read-only folder: saved games kept" test -f "$MELDORA_DATA_DIR/autosave.mel"
check "read-only folder: old settings file kept" test -f "$MELDORA_OLD_SETTINGS_DIR/meldora.ini"
check "read-only folder: the setting is read" bash -c "as_user() { $(declare -f as_user | tail -n +2); }; as_user '$cli' settings get 'Settings\\Delay' | grep -qx 123"

# A store on a full disk: the first start cannot write the store, says so, and plays.
folders full
fill_and_play() {
  mount -t tmpfs -o size=256k tmpfs "$MELDORA_CONFIG_DIR" || return 1
  head -c 1000000 /dev/zero >"$MELDORA_CONFIG_DIR/filler" 2>/dev/null
  play full
}
export -f fill_and_play play
export cli script work
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unshare -m bash -c fill_and_play
elif unshare -rm true 2>/dev/null; then
  unshare -rm bash -c fill_and_play
else
  # No file system of our own: no file may grow at all, as on a full disk.
  (trap '' XFSZ; ulimit -f 0; play full)
fi
check "full disk: the script plays" played full
check "full disk: one line" test "$(lines "$work/full.err")" -eq 1
check "full disk: the line says the settings cannot be saved" \
  grep -q "^meldora-cli: Meldora cannot save its settings in $MELDORA_CONFIG_DIR/settings.sqlite (" "$work/full.err"

echo "$passed passed, $failed failed"
test "$failed" -eq 0
