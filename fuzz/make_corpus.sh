#!/usr/bin/env bash
# Writes the seed corpus: games saved by meldora-cli at each table size, from
# a fresh deal to melds, a canasta and a taken pile.
#   fuzz/make_corpus.sh [MELDORA_CLI]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/meldora-cli}"
corpus="$root/fuzz/corpus"
mkdir -p "$corpus"

# The opponent's 15 cards, the human's 15 (a red three replaced), the card turned up, then the draws.
stock="5C,5S,5D,8S,KD,4S,6S,7S,4C,6C,7C,4D,6D,7D,10S"
stock+=",3D,9H,9H,9D,9D,9S,9S,9C,JK,KS,KC,4H,QS,QC,JS,JC,KH,QD,10C,8C"
opening="opponent script
deal first=human stock=$stock
draw
meld 9H
meld 9H
meld 9D
meld 9D
meld 9S
meld 9S
add 9
meld 9C
discard QD
peer DRAWNEW
peer MELD 17
peer MELD 4
peer MELD 30
peer DISCARD 38
take
meld KS
meld KC"

save() {  # save NAME RESOLUTION SCRIPT
  local home
  home="$(mktemp -d)"
  printf 'option resolution=%s\n%s\nsave %s\n' "$2" "$3" "$corpus/$1" |
    MELDORA_CONFIG_DIR="$home" MELDORA_DATA_DIR="$home" "$cli" --seed 1 >/dev/null
  rm -rf "$home"
}

save fresh-deal-640x480.mel 0 "opponent script
deal first=human"
save pile-taken-800x600.mel 1 "$opening"
save computer-to-move-1024x768.mel 2 "$opening
discard 4H"
save human-to-draw-1280x1024.mel 3 "$opening
discard 4H
peer DRAWNEW
peer DISCARD 7"
save hand-shown-open-640x480.mel 0 "opponent script
deal first=computer
peer DRAWNEW
peer DISCARD 53
key Ctrl+F11
draw"
ls -l "$corpus"
