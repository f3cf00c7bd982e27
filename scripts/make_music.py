#!/usr/bin/env python3
"""Writes Meldora's background music: three short General MIDI pieces of our own.

Each piece is a melody written note by note, a chord per bar and an
accompaniment pattern that spells the chords out. The result is a standard
MIDI file of format 1: a tempo track and one track per instrument.

Usage: make_music.py OUTPUT_FOLDER
"""
import struct
import sys
from pathlib import Path

TICKS = 480  # per quarter note

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# Chord symbols: root name, then "m" for minor, "7" for a seventh, "m7" both.
CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "maj7": (0, 4, 7, 11)}


def pitch(name):
    """'C4' is middle C (60); '#' and 'b' raise and lower by a half step."""
    step = NOTE_NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def chord(symbol):
    """Root pitch class and the chord's intervals."""
    root = symbol[0]
    rest = symbol[1:]
    step = NOTE_NAMES[root]
    if rest[:1] in ("#", "b"):
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return step % 12, CHORD_SHAPES[rest]


def melody(text):
    """'E5/1 D5/.5 r/1' -> [(pitch or None, beats)], 'r' a rest."""
    notes = []
    for token in text.split():
        name, beats = token.split("/")
        notes.append((None if name == "r" else pitch(name), float(beats)))
    return notes


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def add(self, tick, data, order=1):
        self.events.append((int(round(tick)), order, data))

    def note(self, channel, start_beats, beats, key, velocity, legato=0.92):
        start = start_beats * TICKS
        end = start + max(1, beats * TICKS * legato)
        self.add(start, bytes([0x90 | channel, key, velocity]), 1)
        self.add(end, bytes([0x80 | channel, key, 0]), 0)

    def encode(self):
        data = bytearray()
        last = 0
        for tick, _, event in sorted(self.events, key=lambda e: (e[0], e[1])):
            data += var_len(tick - last) + event
            last = tick
        data += var_len(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def accompaniment(track, channel, chords, beats_per_bar, pattern, octave, velocity):
    """pattern: (beat in bar, chord-tone index or 'R' for the root below, length)."""
    for bar, symbol in enumerate(chords):
        root, shape = chord(symbol)
        base = 12 * (octave + 1) + root
        for beat, tone, length in pattern:
            if tone == "R":
                key = base - 12
            elif tone == "C":  # the whole chord at once
                for interval in shape[:3]:
                    track.note(channel, bar * beats_per_bar + beat, length, base + interval, velocity)
                continue
            else:
                key = base + shape[tone % len(shape)] + 12 * (tone // len(shape))
            track.note(channel, bar * beats_per_bar + beat, length, key, velocity)


def piece(path, bpm, beats_per_bar, parts):
    """parts: list of (program, channel, fill) where fill(track, channel) writes the notes."""
    tempo = Track()
    tempo.add(0, b"\xff\x51\x03" + struct.pack(">I", int(60_000_000 / bpm))[1:])
    tempo.add(0, bytes([0xFF, 0x58, 0x04, beats_per_bar, 2, 24, 8]))
    tracks = [tempo]
    for program, channel, fill in parts:
        track = Track()
        track.add(0, bytes([0xC0 | channel, program]), 0)
        track.add(0, bytes([0xB0 | channel, 7, 100]), 0)
        fill(track, channel)
        tracks.append(track)
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    path.write_bytes(header + b"".join(t.encode() for t in tracks))


def line(notes, velocity=92):
    def fill(track, channel):
        at = 0.0
        for key, beats in notes:
            if key is not None:
                track.note(channel, at, beats, key, velocity)
            at += beats
    return fill


def chords_part(chords, beats_per_bar, pattern, octave, velocity):
    return lambda track, channel: accompaniment(track, channel, chords, beats_per_bar, pattern, octave, velocity)


# ---- Arcadia: a pastoral air in G for flute over a nylon guitar ----------------
ARCADIA_TUNE = """
D5/1 G5/1.5 A5/.5 B5/1 | A5/1 G5/1 E5/1 D5/1 | E5/1 G5/1 A5/1.5 B5/.5 | A5/3 r/1 |
B5/1 D6/1.5 C6/.5 B5/1 | A5/1 G5/1 E5/1 G5/1 | F#5/1 G5/.5 A5/.5 D5/1 F#5/1 | G5/3 r/1 |
E5/1.5 F#5/.5 G5/1 E5/1 | D5/1 B4/1 D5/2 | C5/1 E5/1 G5/1.5 F#5/.5 | E5/2 D5/2 |
G5/1 B5/1 A5/1 G5/1 | F#5/1 A5/1 D6/2 | C6/1 B5/1 A5/.5 G5/.5 F#5/1 | G5/4
"""
ARCADIA_CHORDS = ["G", "C", "Em", "D", "G", "Em", "D7", "G",
                  "C", "G", "Am", "D", "G", "D", "Am7", "G"]

# ---- Parlour Waltz: a waltz in F for piano ----------------------------------------
WALTZ_TUNE = """
C5/2 F5/1 | A5/2 G5/1 | F5/1 E5/1 F5/1 | G5/3 |
G5/2 Bb5/1 | D6/2 C6/1 | Bb5/1 A5/1 G5/1 | A5/3 |
C6/2 A5/1 | F5/2 A5/1 | G5/1 F5/1 E5/1 | D5/2 C5/1 |
D5/1 E5/1 F5/1 | G5/2 E5/1 | F5/3 | r/3
"""
WALTZ_CHORDS = ["F", "F", "F", "C7", "C7", "Bb", "C7", "F",
                "F", "Dm", "C", "Am", "Bb", "C7", "F", "F"]

# ---- Red Three Rag: a bouncy tune in C for honky-tonk piano and bass ----------------
RAG_TUNE = """
E5/.5 G5/.5 C6/.5 G5/.5 A5/1 G5/1 | E5/.5 F#5/.5 G5/.5 E5/.5 D5/2 |
F5/.5 A5/.5 D6/.5 A5/.5 B5/1 A5/1 | G5/.5 A5/.5 G5/.5 F5/.5 E5/2 |
E5/.5 G5/.5 C6/.5 G5/.5 A5/1 C6/1 | D6/.5 C6/.5 A5/.5 G5/.5 E5/1 G5/1 |
F5/.5 E5/.5 D5/.5 F5/.5 G5/1 B4/1 | C5/3 r/1
"""
RAG_CHORDS = ["C", "G7", "Dm", "C", "C", "F", "G7", "C"]


def tune(text):
    return melody(text.replace("|", " "))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    # Arcadia: flute (73) melody, nylon guitar (24) arpeggios, acoustic bass (32).
    arpeggio = [(0, 0, 1), (1, 1, 1), (2, 2, 1), (3, 1, 1)]
    piece(out / "ARCADIA.MID", 96, 4, [
        (73, 0, line(tune(ARCADIA_TUNE) * 2, 96)),
        (24, 1, chords_part(ARCADIA_CHORDS * 2, 4, arpeggio, 3, 70)),
        (32, 2, chords_part(ARCADIA_CHORDS * 2, 4, [(0, "R", 2), (2, 2, 2)], 3, 80)),
    ])
    # The waltz: piano right hand (0) and an oom-pah-pah left hand.
    oompah = [(0, "R", 1), (1, "C", 1), (2, "C", 1)]
    piece(out / "parlour_waltz.mid", 132, 3, [
        (0, 0, line(tune(WALTZ_TUNE) * 2, 90)),
        (0, 1, chords_part(WALTZ_CHORDS * 2, 3, oompah, 3, 62)),
    ])
    # The rag: honky-tonk piano (3) with a stride bass on an acoustic bass (32).
    stride = [(0, "R", 1), (1, "C", 1), (2, 2, 1), (3, "C", 1)]
    piece(out / "red_three_rag.mid", 150, 4, [
        (3, 0, line(tune(RAG_TUNE) * 3, 96)),
        (3, 1, chords_part(RAG_CHORDS * 3, 4, stride, 3, 66)),
        (32, 2, chords_part(RAG_CHORDS * 3, 4, [(0, "R", 1), (2, 0, 1)], 2, 84)),
    ])


if __name__ == "__main__":
    main()
