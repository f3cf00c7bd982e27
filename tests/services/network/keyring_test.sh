#!/usr/bin/env bash
# keyring_test.sh TEST-BINARY none|no-service|no-prompt|gnome-keyring|outage
# keyring_test.sh TEST-BINARY outage-login MELDORA-CLI SERVER-SCRIPT
# Runs the keyring tests on a session bus of the given kind, in a home of their own.
# outage: one install, run after run, through a keyring that goes away (no bus,
# then a keyring that never answers) and comes back; outage-login: the same for
# meldora-cli logging in to a game server.
set -euo pipefail
binary="$1" kind="$2"
work="$(mktemp -d)"
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill -- -"$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
unset MELDORA_CONFIG_DIR MELDORA_DATA_DIR MELDORA_MACHINE_CONFIG_DIR
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# A bus that knows no services at all, so none can be started on demand.
bare_bus_config() {
  cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/run</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  echo "$work/bus.conf"
}

# Waits on the session bus until someone owns the name $1.
wait_for_name() {
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:"$1" | grep -q "boolean true" && return 0
    sleep 0.1
  done
  echo "nobody took $1 on the session bus" >&2
  return 1
}
export -f wait_for_name

# Runs the command on a bus of its own with the login keyring, unlocked with a
# password of the test's own, as a desktop login would; the daemon answers
# before it has taken its name on the bus.
with_gnome_keyring() {
  dbus-run-session --config-file="$(bare_bus_config)" -- bash -c '
    printf test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    wait_for_name org.freedesktop.secrets
    exec "$@"' bash "$@"
}

# Runs the command on a bus whose keyring service takes every call and never answers.
with_silent_keyring() {
  dbus-run-session --config-file="$(bare_bus_config)" -- bash -c '
    "$0" --silent-keyring &
    silent=$!
    wait_for_name org.freedesktop.secrets
    status=0
    "$@" || status=$?
    kill "$silent"
    exit "$status"' "$binary" "$@"
}

case "$kind" in
  none)
    exec env -u DBUS_SESSION_BUS_ADDRESS "$binary" --gtest_filter='KeyringWithoutService*' ;;
  no-service)
    exec dbus-run-session --config-file="$(bare_bus_config)" -- "$binary" --gtest_filter='KeyringWithoutService*' ;;
  no-prompt)
    # The system's own session bus setup: gnome-keyring starts on demand but,
    # without a display, cannot ask for a keyring password.
    exec dbus-run-session -- "$binary" --gtest_filter='KeyringWithoutServiceTest.ThePasswordGoesToTheSecretsFolder' ;;
  gnome-keyring)
    with_gnome_keyring "$binary" --gtest_filter='KeyringWithService*'
    exit 0 ;;
  outage)
    with_gnome_keyring "$binary" --gtest_filter='KeyringOutageTest.FirstTheKeyringKeepsThePassword'
    env -u DBUS_SESSION_BUS_ADDRESS "$binary" --gtest_filter='KeyringOutageTest.WithoutTheKeyring*'
    with_silent_keyring "$binary" --gtest_filter='KeyringOutageTest.WithoutTheKeyring*'
    with_gnome_keyring "$binary" --gtest_filter='KeyringOutageTest.BackTheKeyringGivesTheSamePassword'
    exit 0 ;;
  outage-login)
    cli="$3" server_script="${MELDORA_TEST_SERVER_SCRIPT:-$4}"
    mkdir -p "$work/server"
    chmod 755 "$work"  # started as root, the server runs as a user of its own
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    setsid "$server_script" --port "$port" --data "$work/server/data" >"$work/server/out" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 600); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && [ ! -e "$work/server/data/starting" ] && break
      sleep 0.1
    done
    log_in() {  # the driver's output and its complaints, one stream
      printf 'lobby login\n' | "$@" "$cli" --server "localhost:$port" --nick ann 2>&1
    }
    expect() {  # WHAT OUTPUT TEXT: the output holds TEXT, or the test fails
      if ! grep -qF -- "$3" <<<"$2"; then echo "$1: no \"$3\" in:" >&2; echo "$2" >&2; exit 1; fi
    }
    refuse() {
      if grep -qF -- "$3" <<<"$2"; then echo "$1: \"$3\" in:" >&2; echo "$2" >&2; exit 1; fi
    }
    first="$(log_in with_gnome_keyring)"
    expect "with the keyring" "$first" "lobby Connected with the Meldora game lobby."
    # Without a bus the keyring is out of reach: no second password, and the player is told why.
    outage="$(log_in env -u DBUS_SESSION_BUS_ADDRESS)"
    refuse "without a bus" "$outage" "already in use"
    expect "without a bus" "$outage" "The keyring cannot be reached, and the password Meldora needs is kept there."
    expect "without a bus" "$outage" "lobby Could not establish a connection."
    back="$(log_in with_gnome_keyring)"
    expect "the keyring back" "$back" "lobby Connected with the Meldora game lobby."
    exit 0 ;;
esac
echo "unknown kind: $kind" >&2
exit 2
