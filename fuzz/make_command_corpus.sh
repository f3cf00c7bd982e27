#!/usr/bin/env bash
# Writes the seed corpus of the command receiver: the commands a player's
# side sends in the first hands of games played by meldora-cli's autoplay,
# one command per carriage return, as they travel (token, 0xFE, fields, 0xFF).
#   fuzz/make_command_corpus.sh [MELDORA_CLI]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/meldora-cli}"
corpus="$root/fuzz/command-corpus"
mkdir -p "$corpus"

for seed in 1 2 3 4; do
  for rules in "" "rules cardsPerDraw=2 redThreeFreezes=1 canastasToGoOut=2"; do
    name="hand-seed$seed${rules:+-variant}"
    printf 'opponent expert\noption delayMs=0 showTurns=0\n%s\nnew\nautoplay expert\nplay-until hand-over\n' "$rules" |
      MELDORA_CONFIG_DIR="$(mktemp -d)" "$cli" --seed "$seed" |
      python3 -c '
import re, sys
out = bytearray()
for line in sys.stdin:
    if not line.startswith("send "):
        continue
    words = line.split()[1:]
    fields = [re.sub(rb"\\(x[0-9A-F]{2}|s|r|n|\\)", lambda m: {b"s": b" ", b"r": b"\r", b"n": b"\n", b"\\": b"\\"}.get(m.group(1), bytes([int(m.group(1)[1:], 16)]) if m.group(1).startswith(b"x") else m.group(1)), w.encode("latin-1")) for w in words[1:]]
    out += words[0].encode() + b"\xfe" + b"\xfe".join(fields) + b"\xff\r"
sys.stdout.buffer.write(bytes(out))
' >"$corpus/$name"
  done
done
# A few by hand: a take of the pile undone, rules, a chat line, a handshake.
printf 'DRAWPILETOP\xfe\xff\rMELD\xfe12\xff\rDRAWPILEREST\xfe\xff\rUNDOPILE\xfe\xff\r' >"$corpus/take-undone"
printf 'RULES\xfeT\xfe2\xfe1\xfeT\xfeT\xfeT\xfeT\xfeT\xfeF\xfeF\xfeT\xfeT\xfeF\xff\rCHAT\xfepeer: hello\xff\r' >"$corpus/rules-chat"
printf 'PLAYERID\xfepeer\xfe501\xff\rNEWGAME\xfe\xff\rHANDOVER\xfe\xff\r' >"$corpus/handshake"
# Envelopes (byte 1 first): numbered commands, a confirmation, a resumed table.
printf '\x01stream=5eed n=1\rDRAWNEW\xfe\xff\r\x01stream=5eed ack=1 of=me\r\x01stream=5eed n=2 resumestream=a1 resumesent=9 resumemove=9 resumepeer=b2 resumereceived=3 resumehuman=0 resumeopponent=50\rLOADGAME\xfe\xff\r' >"$corpus/envelopes"
