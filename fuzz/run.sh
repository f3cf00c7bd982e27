#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/
# and runs each from its seed corpus for a bounded time: the saved-game loader,
# then the receiver of a network peer's commands. Exits non-zero on any crash;
# the crashing input is left in build-fuzz/crashes/.
#   fuzz/run.sh [SECONDS] [libFuzzer options...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
shift $(( $# > 0 ? 1 : 0 ))

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMELDORA_SANITIZE=ON -DMELDORA_WITH_QT=OFF -DMELDORA_WITH_BENCH=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
cmake --build "$build" --target meldora_netplay meldora_players -j 2

# In link order: each library before the ones it uses.
libs=("$build/src/services/netplay/libmeldora_netplay.a" "$build/src/core/protocol/libmeldora_protocol.a"
      "$build/src/core/savegame/libmeldora_savegame.a" "$build/src/core/players/libmeldora_players.a"
      "$build/src/core/util/libmeldora_util.a" "$build/src/core/rules/libmeldora_rules.a")

# fuzz NAME SEED_FOLDER: builds fuzz/NAME.cpp and runs it.
fuzz() {
  local name="$1" seeds="$2"
  shift 2
  local fuzzer="$build/$name"
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root/src" "$root/fuzz/$name.cpp" "${libs[@]}" -o "$fuzzer"
  # New inputs go to the first folder; the committed seeds stay as they are.
  mkdir -p "$build/corpus-$name" "$build/crashes"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" "$@" "$build/corpus-$name" "$seeds"
}

fuzz saved_game_fuzzer "$root/fuzz/corpus" "$@"
fuzz game_commands_fuzzer "$root/fuzz/command-corpus" "$@"
