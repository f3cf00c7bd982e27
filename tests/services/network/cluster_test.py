#!/usr/bin/env python3
"""Two meldora-cli drivers on a two-node ejabberd cluster (scripts/cluster), one on each node.

    cluster_test.py --cli PATH --source DIR [--seed S] [--keep]

Both log in through different nodes and see each other in the lobby, each
node lists the same players, they chat in the lobby, ann invites bob and they
play a whole game with the Expert in both seats, ending it alike. Early in the
next game bob's node is killed (SIGKILL):
both get the connection-loss message and save; bob, whose server list names
his dead node first, logs in again through the next one; ann invites him
again, one side loads its save, both tables are that save's, and the game is
played to its end with the same totals on both sides. Prints the time from
the node's death to the game resumed.

Each driver's --server lists both nodes, its own first: "localhost:P,localhost:P+1".
"""

import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from liveness_test import (Driver, check, fail, in_work_folder, log_in_and_match,  # noqa: E402
                           saves_after_loss, wait_for_newer_save)


OPPONENT_TIMEOUT = 10  # seconds (the game's default is 30)


def ports_free(ports):
    for port in ports:
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                return False
    return True


class Cluster:
    """scripts/cluster with two nodes on ports P and P+1 (its epmd and nodes on P+100..P+102)."""

    def __init__(self, source, work, seed):
        self.data = os.path.join(work, "cluster")
        self.out_path = os.path.join(work, "cluster.out")
        base = 20000 + (seed * 7919) % 20000
        while not ports_free([base, base + 1, base + 100, base + 101, base + 102]):
            base += 3
        self.port = base
        self.process = subprocess.Popen(
            [os.path.join(source, "scripts", "cluster"), "--nodes", "2", "--base-port", str(base),
             "--data", self.data, "--logfile"],
            stdout=open(self.out_path, "w"), stderr=subprocess.STDOUT, start_new_session=True)

    def wait_ready(self, timeout=300):
        deadline = time.time() + timeout
        while time.time() < deadline:
            with open(self.out_path) as f:
                text = f.read()
            if "cluster ready" in text:
                return
            check(self.process.poll() is None, "the cluster did not start:\n" + text)
            time.sleep(0.5)
        fail("the cluster was not ready in %d s" % timeout)

    def servers(self, first):
        """A --server list of both nodes, node `first` (1 or 2) first."""
        ports = [self.port, self.port + 1] if first == 1 else [self.port + 1, self.port]
        return ",".join("localhost:%d" % p for p in ports)

    def kill_node(self, node):
        with open(os.path.join(self.data, "node%d" % node, "ejabberd.pid")) as f:
            os.kill(int(f.read().strip()), signal.SIGKILL)

    def stop(self):
        """As Ctrl+C does; the script stops every node and its epmd."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


def lobby_players(driver):
    """The players of the lobby list that the driver's node gives now."""
    since = driver.mark()
    driver.send("lobby hide", "lobby show", "run 2", "state")
    end, _ = driver.wait_line(r'^\{"stock":', since, 60)
    with driver.lock:
        lines = driver.lines[since:end]
    starts = [i for i, line in enumerate(lines) if line.startswith("net 2100")]
    check(starts, "%s: no user list came" % driver.name)
    return sorted(re.match(r"net 2101 ([^ \\]+)", line).group(1) for line in lines[starts[-1]:]
                  if line.startswith("net 2101 "))


def game_over_totals(driver, since):
    """The totals of the first game-over line from `since` on, the driver's own first."""
    _, line = driver.wait_line(r"^game-over ", since, 600)
    found = re.search(r"\| player (-?\d+), .*score: (-?\d+), difference", line)
    check(found, "%s: a game-over line with the totals: %s" % (driver.name, line))
    return int(found.group(1)), int(found.group(2))


def run(args, work):
    began = time.time()
    cluster = Cluster(args.source, work, args.seed)
    drivers = []
    try:
        cluster.wait_ready()
        print("cluster ready in %.1f s" % (time.time() - began), flush=True)
        # A player whose opponent's node died hears nothing more: the opponent time-out tells.
        settings = [("Network\\Opponent Timeout", OPPONENT_TIMEOUT)]
        ann = Driver(args.cli, work, "ann", args.seed, 0, settings, servers=cluster.servers(1))
        bob = Driver(args.cli, work, "bob", args.seed + 1, 0, settings, servers=cluster.servers(2))
        drivers = [ann, bob]
        ann.opponent, bob.opponent = "bob", "ann"
        for d in drivers:
            d.do("opponent script", "option delayMs=0 showTurns=0")

        # Registered on different nodes, they see each other, and every node lists the same players.
        bob.do("lobby login")
        ann.do("lobby login")
        lists = {d.name: lobby_players(d) for d in drivers}
        check(lists["ann"] == lists["bob"] == ["ann", "bob"], "both nodes list both players: %s" % lists)
        since = bob.mark()
        ann.do("chat hello from node one")
        bob.send("wait hello\\sfrom\\snode\\sone 30")
        bob.wait_line(r"^lobby .*hello from node one", since, 60)
        print("lobby: both nodes list %s; chat crosses the nodes" % lists["ann"], flush=True)

        # A match across the nodes, broken by the death of bob's node.
        for d in drivers:  # log_in_and_match logs in once more: the lobby answers at once
            d.do("lobby logout")
        log_in_and_match(ann, bob)
        # A whole game first, the same on both sides, then the next one goes on and breaks.
        marks = {d.name: d.mark() for d in drivers}
        for d in drivers:
            d.send("autoplay expert", "wait Connection\\swith 600")
        first = {d.name: game_over_totals(d, marks[d.name]) for d in drivers}
        check(first["ann"] == tuple(reversed(first["bob"])), "both end the first game alike: %s" % first)
        print("first game over across the nodes: ann %d, bob %d" % first["ann"], flush=True)
        over, _ = ann.wait_line(r"^game-over ", marks["ann"], 10)
        ann.wait_line(r"^send (DRAWNEW|DRAWPILETOP)", over, 60)
        time.sleep(0.1)
        cluster.kill_node(2)
        killed = time.time()
        for d in drivers:
            _, line = d.wait_line(r"^message information Connection with ", marks[d.name], 120)
            check("The game has been saved as" in line, "%s: the game was saved: %s" % (d.name, line))
        lost = time.time() - killed
        for d in drivers:
            d.do("autoplay off", "run 1")
        saves, _, ahead = saves_after_loss(args.cli, work, ann, bob, "after node 2 died")

        # bob comes back through node 1, and bob (whose node died) loads his save.
        log_in_and_match(ann, bob)
        bob.do("load " + bob.saved_game())
        wait_for_newer_save(ann, bob, saves, ahead, 60, "after bob loaded")
        resumed = time.time() - killed
        print("failover: both saved %.1f s and the game resumed on node 1 %.1f s after node 2 died "
              "(opponent time-out %d s)" % (lost, resumed, OPPONENT_TIMEOUT), flush=True)

        marks = {d.name: d.mark() for d in drivers}
        for d in drivers:
            d.send("autoplay expert", "play-until game-over 600")
        result = {d.name: game_over_totals(d, marks[d.name]) for d in drivers}
        check(result["ann"] == tuple(reversed(result["bob"])), "both end the game alike: %s" % result)
        print("game over: ann %d, bob %d; %.0f s in all" % (result["ann"][0], result["ann"][1], time.time() - began))
        print("PASS")
    finally:
        for d in drivers:
            d.stop()
        cluster.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    print("seed %d" % args.seed, flush=True)
    return in_work_folder("meldora-cluster-", args.keep, lambda work: run(args, work))


if __name__ == "__main__":
    sys.exit(main())
