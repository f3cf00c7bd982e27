#!/usr/bin/env python3
"""A match between two meldora-cli drivers on a real game server, broken on purpose.

    liveness_test.py --cli PATH --source DIR (frozen | crashes [--crashes N] [--seed S])

frozen:  the opponent's process is stopped (SIGSTOP) mid-match, as a laptop
         goes to sleep with its connection open; the player gets the
         connection-loss message and the save within the time-out set in its
         settings, and the stopped side, once it runs again, its own.
crashes: the server is killed (SIGKILL) at N moments of a game and then
         stopped gracefully once; each time both sides save, the server comes
         back, both log in again, start a match, and one side (by turns) loads
         its save. Both tables must then be the newer of the two saves, seen
         from each seat, and after the last break the game is played to its
         end, both sides ending with the same totals.

The server is scripts/server (or MELDORA_TEST_SERVER_SCRIPT) on a free port of
127.0.0.1 with a data folder of its own; each driver is an install of its own.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time


HAND_OVER = 9  # the turn phase at the end of a hand


def fail(text):
    print("FAIL: " + text, flush=True)
    raise SystemExit(1)


def check(condition, text):
    if not condition:
        fail(text)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


class Server:
    """The game server script on one port and data folder, started again as often as needed."""

    def __init__(self, source, work):
        self.script = os.environ.get("MELDORA_TEST_SERVER_SCRIPT") or os.path.join(source, "scripts", "server")
        self.data = os.path.join(work, "server")
        self.log = open(os.path.join(work, "server.out"), "ab")
        self.port = free_port()
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [self.script, "--port", str(self.port), "--data", self.data, "--logfile"],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.time() + 60
        while time.time() < deadline:
            check(self.process.poll() is None, "the server did not start (see server.out)")
            if accepts(self.port) and not os.path.exists(os.path.join(self.data, "starting")):
                return
            time.sleep(0.1)
        fail("the server did not take connections in time")

    def end(self, sig):
        """SIGKILL: a crash; SIGTERM: a graceful stop. Returns once the port is closed."""
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.process = None
        deadline = time.time() + 10
        while accepts(self.port) and time.time() < deadline:
            time.sleep(0.05)


class Driver:
    """One meldora-cli reading its script from a pipe; every printed line is kept."""

    def __init__(self, cli, work, name, seed, port, settings=(), servers=None):
        """servers: the --server text, by default localhost at port."""
        self.name = name
        self.home = os.path.join(work, name)
        self.data = os.path.join(self.home, "data")
        self.env = dict(os.environ, MELDORA_CONFIG_DIR=os.path.join(self.home, "config"),
                        MELDORA_DATA_DIR=self.data, MELDORA_MACHINE_CONFIG_DIR=os.path.join(self.home, "machine"))
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # the secret stays in a file of the install
        self.cli = cli
        for path, value in settings:
            subprocess.run([cli, "settings", "set", path, str(value)], env=self.env, check=True,
                           stdout=subprocess.DEVNULL)
        self.lines = []
        self.lock = threading.Condition()
        self.log = open(os.path.join(work, name + ".out"), "w")
        self.process = subprocess.Popen(
            [cli, "--seed", str(seed), "--server", servers or "localhost:%d" % port, "--nick", name],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(work, name + ".err"), "w"),
            env=self.env, text=True, encoding="latin-1", bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            with self.lock:
                self.lines.append(line.rstrip("\n"))
                self.lock.notify_all()

    def send(self, *lines):
        for line in lines:
            self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def mark(self):
        with self.lock:
            return len(self.lines)

    def wait_line(self, pattern, since, timeout, quiet=False):
        """The first line from `since` on that matches; fails after timeout seconds (quiet: gives None)."""
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        with self.lock:
            while True:
                for i in range(since, len(self.lines)):
                    if regex.search(self.lines[i]):
                        return i, self.lines[i]
                left = deadline - time.time()
                if quiet and left <= 0:
                    return None
                check(left > 0 and self.process.poll() is None,
                      "%s: no line /%s/ came (exit %s); see %s.out" % (self.name, pattern, self.process.poll(),
                                                                      self.name))
                self.lock.wait(left)

    def do(self, *lines, timeout=120):
        """Runs the lines, then gives the state printed after them."""
        since = self.mark()
        self.send(*lines, "state")
        _, line = self.wait_line(r'^\{"stock":', since, timeout)
        return json.loads(line)

    def saved_game(self):
        return os.path.join(self.data, "%s_%s.mel" % (self.name, self.opponent))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def table(state, seat):
    """The table as seen from the seat of `seat` ('human'), or from the other seat ('opponent').

    Cards without their pack: a command names a card by its code, and either
    side may take the other copy of it."""
    mine, theirs = ("human", "opponent") if seat == "human" else ("opponent", "human")
    cards = lambda pile: [card.split("/")[0] for card in pile]
    return {
        "stock": cards(state["stock"]),
        "discardPile": cards(state["discardPile"]),
        "ownHand": sorted(cards(state[mine + "Hand"])),
        "otherHand": sorted(cards(state[theirs + "Hand"])),
        "ownMelds": sorted(cards(state[mine + "Melds"])),
        "otherMelds": sorted(cards(state[theirs + "Melds"])),
        "ownTotal": state[mine + "Total"],
        "otherTotal": state[theirs + "Total"],
    }


def same_table(a, b):
    """a's table and b's, b seen from the other seat: the same game."""
    return table(a, "human") == table(b, "opponent")


def saved_table(cli, work, path):
    """The table a saved game holds, read by a driver of its own that plays nothing."""
    home = os.path.join(work, "reader")
    env = dict(os.environ, MELDORA_CONFIG_DIR=os.path.join(home, "config"), MELDORA_DATA_DIR=os.path.join(home, "data"),
               MELDORA_MACHINE_CONFIG_DIR=os.path.join(home, "machine"))
    out = subprocess.run([cli, "--seed", "1"], input="opponent script\nload %s\nstate\n" % path, env=env,
                         capture_output=True, text=True, encoding="latin-1", timeout=60).stdout
    states = [line for line in out.splitlines() if line.startswith('{"stock":')]
    check(states, "the saved game %s could not be read" % path)
    return json.loads(states[-1])


def ledger(path):
    """The counts of the ledger beside a saved game."""
    with open(path + ".ledger") as f:
        words = f.read().split()
    value = lambda name: words[words.index(name) + 1]
    return {"sent": int(value("sent")), "move": int(value("move")), "received": int(value("received"))}


def both_run(ann, bob, seconds=0.2):
    """Both drivers let their programs run a moment (a driver hears nothing between commands); their states."""
    marks = [d.mark() for d in (ann, bob)]
    for d in (ann, bob):
        d.send("run %g" % seconds, "state")
    return tuple(json.loads(d.wait_line(r'^\{"stock":', since, 60)[1]) for d, since in zip((ann, bob), marks))


def saves_after_loss(cli, work, ann, bob, what):
    """Both sides' saved tables and ledgers, and the side with a move the other
    never applied: it holds the newer table."""
    saves = {d.name: saved_table(cli, work, d.saved_game()) for d in (ann, bob)}
    counts = {d.name: ledger(d.saved_game()) for d in (ann, bob)}
    ahead = [n for n, o in (("ann", "bob"), ("bob", "ann")) if counts[n]["move"] > counts[o]["received"]]
    check(len(ahead) <= 1, "%s: both sides ahead: %s" % (what, counts))
    return saves, counts, ahead


def wait_for_newer_save(ann, bob, saves, ahead, timeout, what):
    """After one side loaded its save, both tables become the newer save's. A
    save at the end of a hand goes on to the next one: the same totals, a new deal."""
    newer = saves[ahead[0]] if ahead else saves["ann"]
    newer_seat = "human" if not ahead or ahead[0] == "ann" else "opponent"
    newer_table = table(newer, newer_seat)
    totals = lambda t: (t["ownTotal"], t["otherTotal"])
    deadline = time.time() + timeout
    while True:
        a, b = both_run(ann, bob)
        now = table(a, "human")
        if same_table(a, b) and (now == newer_table or (newer["turnPhase"] == HAND_OVER and
                                                        totals(now) == totals(newer_table))):
            return
        check(time.time() < deadline,
              "%s: the tables are not both the newer save's\nann %s\nbob %s\nnewer %s"
              % (what, table(a, "human"), table(b, "opponent"), newer_table))


def in_work_folder(prefix, keep, body):
    """Runs body(work) in a fresh folder, kept when the run fails or when asked."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.chmod(work, 0o755)  # a server script may run as a user of its own
    try:
        body(work)
    except SystemExit:
        print("files kept in " + work)
        raise
    if keep:
        print("files kept in " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def log_in_and_match(ann, bob):
    """Both log in (bob first, so that ann sees him), ann invites, and both hold the match's first deal."""
    bob.do("lobby login")
    ann.do("lobby login")
    bob.send("wait match\\sstarted 60")
    ann.do("lobby invite bob")
    deadline = time.time() + 30
    while time.time() < deadline:
        a, b = both_run(ann, bob)
        if a["stock"] and same_table(a, b):
            return a, b
    fail("the match did not start with the same deal on both sides")


def start(args, work, ann_settings=()):
    server = Server(args.source, work)
    server.start()
    ann = Driver(args.cli, work, "ann", args.seed, server.port, ann_settings)
    bob = Driver(args.cli, work, "bob", args.seed + 1, server.port)
    ann.opponent, bob.opponent = "bob", "ann"
    return server, ann, bob


def frozen(args, work):
    timeout = 6
    server, ann, bob = start(args, work, [("Network\\Opponent Timeout", timeout)])
    try:
        for d in (ann, bob):
            d.do("opponent script", "option delayMs=0 showTurns=0")
        log_in_and_match(ann, bob)
        since = ann.mark()
        for d in (ann, bob):
            d.send("autoplay expert", "wait Connection\\swith 120")
        time.sleep(1.5)
        os.kill(bob.process.pid, signal.SIGSTOP)
        stopped = time.time()
        index, line = ann.wait_line(r"^message information Connection with bob has been terminated", since,
                                    timeout + 15)
        waited = time.time() - stopped
        print("frozen: ann's message came %.1f s after bob stopped (time-out %d s): %s" % (waited, timeout, line))
        check(waited <= timeout + 6, "the loss came %.1f s after the stop, long after the time-out" % waited)
        check("The game has been saved as" in line, "ann's game was saved: " + line)
        check(os.path.exists(ann.saved_game()) and os.path.exists(ann.saved_game() + ".ledger"),
              "ann's save and its ledger are there")
        ann.wait_line(r"^match ended$", index, 10)

        # Woken again, bob finds ann gone and saves on his side.
        since = bob.mark()
        os.kill(bob.process.pid, signal.SIGCONT)
        bob.wait_line(r"^message information Connection with ann has been terminated", since, timeout + 30)
        check(os.path.exists(bob.saved_game()), "bob's game was saved")
        print("PASS")
    finally:
        for d in (ann, bob):
            if d.process.poll() is None:
                os.kill(d.process.pid, signal.SIGCONT)
            d.stop()
        server.end(signal.SIGKILL)


def crashes(args, work):
    rng = random.Random(args.seed)
    server, ann, bob = start(args, work)
    breaks = [signal.SIGKILL] * args.crashes + [signal.SIGTERM]
    try:
        for d in (ann, bob):
            d.do("opponent script", "option delayMs=0 showTurns=0")
        log_in_and_match(ann, bob)
        differing = 0
        for round_number, how in enumerate(breaks, 1):
            marks = {d.name: d.mark() for d in (ann, bob)}
            for d in (ann, bob):
                d.send("autoplay expert", "wait Connection\\swith 600")
            # The match goes on (a resumed match must not wait for ever), and breaks a moment later.
            moved = threading.Event()
            for d in (ann, bob):
                threading.Thread(target=lambda d=d: moved.set() if d.wait_line(
                    r"^send (DRAWNEW|DRAWPILETOP|DEAL)", marks[d.name], 30, quiet=True) else None,
                    daemon=True).start()
            check(moved.wait(30), "round %d: the match does not go on" % round_number)
            time.sleep(rng.uniform(0.3, 2.5))
            server.end(how)
            for d in (ann, bob):
                _, line = d.wait_line(r"^message information Connection with ", marks[d.name], 60)
                check("The game has been saved as" in line, "%s: the game was saved: %s" % (d.name, line))
            for d in (ann, bob):  # the library's answer to the disconnect comes, before the next login
                d.do("autoplay off", "run 1")
            saves, counts, ahead = saves_after_loss(args.cli, work, ann, bob, "round %d" % round_number)
            if not same_table(saves["ann"], saves["bob"]):
                differing += 1
                check(ahead, "round %d: the saves differ, and no ledger tells why: %s" % (round_number, counts))

            server.start()
            log_in_and_match(ann, bob)
            loader = ann if round_number % 2 else bob
            loader.do("load " + loader.saved_game())
            wait_for_newer_save(ann, bob, saves, ahead, 30, "round %d, after %s loaded" % (round_number, loader.name))
            print("round %d (%s): %s loaded; saves %s, ahead %s; both tables the newer one" % (
                round_number, "kill -9" if how == signal.SIGKILL else "graceful stop", loader.name,
                "differed" if not same_table(saves["ann"], saves["bob"]) else "agreed", ahead[0] if ahead else "-"),
                flush=True)

        marks = {d.name: d.mark() for d in (ann, bob)}
        for d in (ann, bob):
            d.send("autoplay expert", "play-until game-over 300")
        totals = {}
        for d in (ann, bob):
            _, line = d.wait_line(r"^game-over ", marks[d.name], 300)
            found = re.search(r"\| player (-?\d+), .*score: (-?\d+), difference", line)
            check(found, "%s: a game-over line with the totals: %s" % (d.name, line))
            totals[d.name] = (int(found.group(1)), int(found.group(2)))
        check(totals["ann"] == tuple(reversed(totals["bob"])), "both end the game alike: %s" % totals)
        print("game over: ann %d, bob %d; the saves differed after %d of %d breaks" % (
            totals["ann"][0], totals["ann"][1], differing, len(breaks)))
        print("PASS")
    finally:
        for d in (ann, bob):
            d.stop()
        server.end(signal.SIGKILL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--crashes", type=int, default=10)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("case", choices=("frozen", "crashes"))
    args = parser.parse_args()
    print("seed %d" % args.seed, flush=True)
    return in_work_folder("meldora-liveness-", args.keep, lambda work: (frozen if args.case == "frozen" else crashes)(args, work))


if __name__ == "__main__":
    sys.exit(main())
