#!/usr/bin/env python3
"""What a screen reader finds on the table of a running game, read over the real
accessibility bus.

Starts, each bounded in time and all ended at the end: a private session bus
(dbus-run-session), the AT-SPI bus launcher on it (with its registry), an Xvfb
screen, and build/meldora on that screen resuming a hand dealt by meldora-cli.
Through python3-pyatspi it reads the card table's children: the hand's names,
the stock and the discard pile with their counts; then it takes the discard
pile with F7, reads them again and listens for the announcements of the take.

    accessibility_tree.py --source DIR --build DIR
"""

import argparse
import collections
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INNER = "MELDORA_ACCESSIBILITY_INNER"
# The test gives up after this long and still ends what it started; the
# session bus gets a little longer to go down with it.
DEADLINE_SECONDS = 120

# The opponent's 15 cards, the player's 15, the card turned up: the ace of
# spades, which two aces in the hand let the player take.
STOCK = ("4S,4S,5S,5S,6S,6S,7S,7S,8S,8S,9S,9S,10S,10S,JS,"
         "4C,5C,6C,7C,8C,9C,10C,AH,AD,KC,KD,QC,QD,JC,JD,AS")

RANKS = {"2": "two", "3": "three", "4": "four", "5": "five", "6": "six", "7": "seven", "8": "eight",
         "9": "nine", "10": "ten", "J": "jack", "Q": "queen", "K": "king", "A": "ace"}
SUITS = {"S": "spades", "C": "clubs", "D": "diamonds", "H": "hearts"}


def spoken(short):
    """'10H' -> 'ten of hearts', 'JK' -> 'joker' (the second pack's '/1' says nothing)."""
    short = short.split("/")[0]
    return "joker" if short == "JK" else "%s of %s" % (RANKS[short[:-1]], SUITS[short[-1]])


def run_inside_session_bus():
    """Runs this script again on a session bus of its own, which goes with it."""
    env = dict(os.environ, **{INNER: "1"})
    command = ["dbus-run-session", "--", sys.executable] + sys.argv
    try:
        return subprocess.run(command, env=env, timeout=DEADLINE_SECONDS + 30).returncode
    except subprocess.TimeoutExpired:
        print("the accessibility test did not end within %ds" % (DEADLINE_SECONDS + 30))
        return 1


def give_up(signum, frame):
    raise TimeoutError("the accessibility test did not end within %ds" % DEADLINE_SECONDS)


class Background:
    """Programs started for the test, each in a process group of its own, all ended at the end."""

    def __init__(self):
        self.processes = []

    def start(self, command, **options):
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, 15)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, 9)


def start_screen(background):
    """An Xvfb screen on a display number it picks itself."""
    read_end, write_end = os.pipe()
    background.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                     pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        number = reader.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    return ":" + number


def find_table(pyatspi, seconds):
    """The card table of the running game, once it is on the bus."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            found = pyatspi.findDescendant(app, lambda node: node is not None and node.name == "Card table")
            if found is not None:
                return found
        time.sleep(0.2)
    raise AssertionError("no card table on the accessibility bus within %ds" % seconds)


def read_children(table):
    """The table's children as (role name, name), read afresh."""
    table.clearCache()
    children = []
    for i in range(table.childCount):
        child = table.getChildAtIndex(i)
        child.clearCache()
        children.append((child.getRoleName(), child.name))
    return children


def until(what, check, message, seconds=30):
    deadline = time.time() + seconds
    last = None
    while time.time() < deadline:
        last = what()
        if check(last):
            return last
        time.sleep(0.2)
    raise AssertionError("%s; last: %s" % (message, last))


class Listener:
    """What the program announces on the bus: (event type, name of its source or of the child it adds)."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.heard = []
        pyatspi.Registry.registerEventListener(self.hear, "object:property-change:accessible-name",
                                               "object:children-changed")

    def hear(self, event):
        added = event.type.startswith("object:children-changed:add")
        subject = event.any_data if added else event.source
        try:
            self.heard.append((event.type, subject.name if subject is not None else None))
        except Exception:  # an item gone by the time it is asked
            self.heard.append((event.type, None))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)
        return self.heard

    def heard_that(self, kind, name):
        return any(t.startswith(kind) and n == name for t, n in self.pump())


def check_table(table, game, *names):
    """The hand's names are those of the game's cards; the stock gives its count; the other names are there."""
    children = read_children(table)
    hand = collections.Counter(name for role, name in children if role == "list item")
    expected = collections.Counter(spoken(card) for card in game["cards"].split(",") if card)
    shown = [name for _, name in children]
    stock = "Stock, %s cards" % game["stock"]
    return hand == expected and stock in shown and all(name in shown for name in names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    if os.environ.get(INNER) != "1":
        return run_inside_session_bus()
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(DEADLINE_SECONDS)

    sys.path.insert(0, os.path.join(args.source, "tests", "app", "netwindows"))
    from automation_harness import Game  # noqa: E402
    import pyatspi  # noqa: E402

    root = tempfile.mkdtemp(prefix="meldora-accessibility-")
    background = Background()
    game = None
    try:
        background.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        display = start_screen(background)
        os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

        # The hand to resume: dealt and saved by the driver as the game's autosave.
        data = os.path.join(root, "player", "data")
        os.makedirs(data)
        env = dict(os.environ, MELDORA_CONFIG_DIR=os.path.join(root, "cli", "config"),
                   MELDORA_DATA_DIR=os.path.join(root, "cli", "data"),
                   MELDORA_MACHINE_CONFIG_DIR=os.path.join(root, "cli", "machine"))
        script = "deal first=human stock=%s\nsave %s\n" % (STOCK, os.path.join(data, "autosave.mel"))
        subprocess.run([os.path.join(args.build, "meldora-cli"), "--seed", "3"], input=script, text=True, env=env,
                       check=True, stdout=subprocess.DEVNULL, timeout=60)

        game = Game("player", args.build, root, 1, display=display, settings=[("Settings\\AutoSave", "1", False)])
        state = game.until(game.game, lambda g: g["stock"] != "0" and g["opponentsTurn"] == "0")
        table = find_table(pyatspi, 30)

        until(lambda: check_table(table, state, "Discard pile, 1 card, ace of spades on top, frozen"), bool,
              "after the deal the table does not read as the game: %s" % read_children(table))

        listener = Listener(pyatspi)
        game.do("key table F7")
        state = game.until(game.game, lambda g: g["discard"] == "0")
        until(lambda: check_table(table, state, "Discard pile, empty", "Your meld of rank ace, 1 card"), bool,
              "after taking the pile the table does not read as the game: %s" % read_children(table))
        # The take is announced: the pile's new name, and the meld its top card starts.
        until(lambda: listener.heard_that("object:property-change:accessible-name", "Discard pile, empty"), bool,
              "the pile's new name was not announced", seconds=10)
        until(lambda: listener.heard_that("object:children-changed:add", "Your meld of rank ace, 1 card"), bool,
              "the meld of the pile's top card was not announced: %s" % listener.heard, seconds=10)
        print("the table reads as the game after the deal and after taking the pile, and announces the take")
        return 0
    finally:
        if game is not None:
            game.stop()
        background.stop()
        if os.environ.get("KEEP_FOLDERS") != "1":
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
