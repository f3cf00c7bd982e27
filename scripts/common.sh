# Shared by ./run and ./test: install what is missing, then configure and build.
set -euo pipefail

MELDORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages that building and playing need: what ./run installs.
MELDORA_PACKAGES=(
  cmake ninja-build g++ pkg-config librsvg2-bin
  libsqlite3-dev nlohmann-json3-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  kdegames-card-data-kf5
  libsdl2-mixer-dev timgm6mb-soundfont
  libstrophe-dev qtkeychain-qt6-dev
)

# What the tests add (./test installs both lists): GoogleTest and Google
# Benchmark, clang for fuzzing, the game servers, a keyring on its own D-Bus,
# a virtual display, and the package checks.
MELDORA_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox at-spi2-core python3-pyatspi
  python3 python3-slixmpp
  prosody ejabberd openssl dbus-daemon dbus-bin gnome-keyring
  dpkg-dev lintian appstream desktop-file-utils shared-mime-info man-db
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else echo "Please run as root or install sudo: $*" >&2; return 1
  fi
}

# ensure_packages [PACKAGE...]: installs those of the packages that are missing.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    without_service_starts as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

# Runs the command with Debian's packages kept from starting their services:
# the tests start the game servers (prosody, ejabberd) themselves, on ports of
# their own, and a fresh container has no init system to run them anyway.
without_service_starts() {
  local policy=/usr/sbin/policy-rc.d
  if [ -e "$policy" ]; then "$@"; return; fi
  as_root sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
  local status=0
  "$@" || status=$?
  as_root rm -f "$policy"
  return "$status"
}

# build_tree DIR [cmake options...]: configure once, then build incrementally.
# The options are given again on every run, so a tree configured by ./run is
# set up for ./test and back.
build_tree() {
  local dir="$1"; shift
  cmake -S "$MELDORA_ROOT" -B "$MELDORA_ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$MELDORA_ROOT/$dir" -j "$(nproc)"
}

# build_release [cmake options...]
build_release() {
  build_tree build -DCMAKE_BUILD_TYPE=Release "$@"
}
