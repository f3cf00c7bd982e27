#!/usr/bin/env bash
# Builds the Debian package in a tree of its own (installed to /usr, without
# the tests' remote control), checks it as a distribution would (lintian, the
# metainfo, the desktop entry, the saved-game type, the man pages), installs it
# (dpkg -i as root; else dpkg -x into a folder), starts the installed driver and
# window, and removes it again.
#   package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR VERSION WERROR
set -euo pipefail

source_dir="$1"
build="$2"
version="$3"
werror="$4"

work="$(mktemp -d)"
installed_by_us=0
cleanup() {
  if [ "$installed_by_us" = 1 ]; then dpkg -P meldora >/dev/null || echo "FAIL: dpkg -P meldora" >&2; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A player of their own, so that nothing here (the driver, the window) touches
# the settings and games of the machine's user.
export MELDORA_CONFIG_DIR="$work/config" MELDORA_DATA_DIR="$work/data" MELDORA_MACHINE_CONFIG_DIR="$work/etc"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "Build in $build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR:PATH=games \
  -DMELDORA_WITH_TESTS=OFF -DMELDORA_WITH_BENCH=OFF -DMELDORA_WITH_AUTOMATION=OFF -DMELDORA_WERROR="$werror" >/dev/null
cmake --build "$build" -j 2 >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the package's build"; }
rm -f "$build"/meldora_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$build"/meldora_"$version"-*.deb)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

step "lintian"
# Errors fail; the warnings kept are listed with their reasons in README.md.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

root="$work/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"

step "Metainfo and desktop entry"
metainfo="$(ls "$share"/metainfo/*.metainfo.xml)"
# --no-net: the screenshots' host is a placeholder until the project has its site.
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
desktop-file-validate "$share/applications/meldora.desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=application/x-meldora-game;' "$share/applications/meldora.desktop" ||
  fail "the desktop entry does not open saved games"
grep -q '<release version="'"$version"'"' "$metainfo" || fail "the metainfo names no release $version"
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  icon="$share/icons/hicolor/$size/apps/meldora.png"
  [ -f "$icon" ] || fail "no icon $size"
  file_size="$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$icon")"
  [ "$file_size" = "$size" ] || fail "the $size icon is $file_size"
done
[ -f "$share/icons/hicolor/scalable/apps/meldora.svg" ] || fail "no scalable icon"

step "Saved-game type"
mime="$work/mime"
mkdir -p "$mime/packages"
cp "$share/mime/packages/meldora.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database"
grep -q ':application/x-meldora-game:\*\.mel$' "$mime/globs2" || fail "no *.mel glob"
# Every saved game of the corpus, and one saved now, starts with the magic the type matches.
printf 'new\nsave %s\n' "$work/saved.mel" | "$build/meldora-cli" --seed 1 >/dev/null
python3 - "$share/mime/packages/meldora.xml" "$work/saved.mel" "$source_dir"/fuzz/corpus/*.mel <<'EOF' || fail "the magic does not match saved games"
import sys
import xml.etree.ElementTree as ET
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
match = ET.parse(sys.argv[1]).find(".//m:magic/m:match", ns)
offset, value = int(match.get("offset")), match.get("value").encode()
for name in sys.argv[2:]:
    with open(name, "rb") as f:
        if f.read(offset + len(value))[offset:] != value:
            sys.exit("%s does not start with %r" % (name, value))
EOF

step "Man pages"
for page in meldora meldora-cli; do
  man_file="$share/man/man6/$page.6.gz"
  [ -f "$man_file" ] || fail "no man page $page(6)"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

step "Install"
prefix=""
if [ "$(id -u)" -eq 0 ] && command -v dpkg >/dev/null && ! dpkg-query -W -f='${Status}' meldora 2>/dev/null | grep -q installed; then
  installed_by_us=1
  dpkg -i "$deb" || fail "dpkg -i"
  # dpkg's triggers brought the saved-game type into the system's database.
  grep -q ':application/x-meldora-game:\*\.mel$' /usr/share/mime/globs2 || fail "the system does not know *.mel"
else
  echo "Not root, or meldora already installed: the package's files run from $root"
  prefix="$root"
  export MELDORA_MEDIA_DIR="$share/meldora"
fi
cli="$prefix/usr/games/meldora-cli"
game="$prefix/usr/games/meldora"

step "Run the installed programs"
"$cli" --version | grep -q "$version" || fail "meldora-cli --version does not say $version"
summary="$("$cli" selfplay --games 2 --levels beginner,expert --seed 7 --json | tail -n 1)"
echo "$summary"
python3 -c 'import json,sys; s=json.loads(sys.argv[1]); sys.exit(s["games"] != 2 or s["violations"] != 0)' "$summary" ||
  fail "self-play"

"$game" --screenshot "$work/deal.png" --size 1 --seed 3 || fail "meldora --screenshot"
[ "$(head -c 8 "$work/deal.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is no PNG"

# The window opening a saved game, as a double-click on one does (Exec=meldora %f):
# still running after a few seconds means it started; then it is stopped.
cp "$source_dir/fuzz/corpus/fresh-deal-640x480.mel" "$work/game.mel"
status=0
timeout 8 "$game" "$work/game.mel" >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/window.log"; fail "the window ended by itself with status $status"; }

if [ "$installed_by_us" = 1 ]; then
  step "Remove"
  dpkg -P meldora || fail "dpkg -P"
  installed_by_us=0
  [ ! -e /usr/games/meldora ] && [ ! -e /usr/share/meldora ] || fail "files left after removal"
fi
echo "OK"
