#!/usr/bin/env bash
# Builds the saved-game loader's fuzz target with clang (libFuzzer, ASan,
# UBSan) in build-fuzz/ and runs it from the seed corpus for a bounded time.
# Exits non-zero on any crash; the crashing input is left in build-fuzz/.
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
cmake --build "$build" --target meldora_savegame -j 2

fuzzer="$build/saved_game_fuzzer"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" "$root/fuzz/saved_game_fuzzer.cpp" \
  "$build/src/savegame/libmeldora_savegame.a" "$build/src/engine/libmeldora_engine.a" -o "$fuzzer"

# New inputs go to the first folder; the committed seeds stay as they are.
mkdir -p "$build/corpus" "$build/crashes"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/crashes/" "$@" "$build/corpus" "$root/fuzz/corpus"
