#!/usr/bin/env bash
# keyring_test.sh TEST-BINARY none|no-service|no-prompt|gnome-keyring
# Runs the keyring tests on a session bus of the given kind, in a home of their own.
set -euo pipefail
binary="$1" kind="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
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
    # The login keyring, unlocked with a password of the test's own, as a desktop
    # login would; the daemon answers before it has taken its name on the bus.
    exec dbus-run-session --config-file="$(bare_bus_config)" -- bash -c '
      printf test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      for _ in $(seq 1 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true" && break
        sleep 0.1
      done
      exec "$0" --gtest_filter="KeyringWithService*"' "$binary" ;;
esac
echo "unknown kind: $kind" >&2
exit 2
