#!/usr/bin/python3
"""A load of real players on a game server, all of them in this one process (asyncio, slixmpp).

    load.py --servers localhost:4444[,localhost:4445] --matches M --minutes T [--server-pid PID ...]

Each of the M matches is two players that log in (a new account is registered
at the first login), enter the lobby room and say one line there, leave it
(as a match starts), and then play the commands of a recorded real game
(recorded_game.txt) to each other as the game sends them: a chat message to
the other's account with a no-store hint and the nick, one at a time, each
sent after a think time from the moment the one before it arrived. Think
times are drawn from a log-normal distribution with a median of 2.5 s
(sigma 0.4), cut to 1..5 s. During the match each player pings the other's
connection every 5 s (XEP-0199), as the game does. The matches start at
--login-rate logins a second; besides them, visitors come at --visitors a
second: each logs in, enters the lobby, says one line, stays 10 s and goes.
The players of a match on a cluster are spread over its servers: the first
on the match number's server, the second on the next.

Every --period seconds (default 60) one line: matches playing, commands/s, the
commands' time from sender to receiver through the server (median, p99; one
clock, one process), the peers' ping round trip (median, p99), the server's
CPU (all --server-pid processes, % of one core) and memory (RSS), and this
process's own CPU, which must stay well below a core for the figures to be
the server's.
"""

import argparse
import asyncio
import logging
import math
import os
import random
import socket
import sys
import time

import slixmpp
from slixmpp.xmlstream import ET

DOMAIN = "localhost"
LOBBY = "lobby-meldora501@conference." + DOMAIN
RESOURCE = "Meldora501"
PING_EVERY = 5.0
VISIT_SECONDS = 10.0


def load_game(path):
    """The recorded game: (seat, text) with the driver's escapes undone into the wire's characters."""
    moves = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or len(line) < 3:
                continue
            seat, text = line[0], line[2:].rstrip("\n")
            out, i = [], 0
            while i < len(text):
                if text.startswith("\\x", i):
                    code = int(text[i + 2:i + 4], 16)
                    out.append(chr(0x2400 + code) if code < 0x20 and code not in (9, 10) else chr(code))
                    i += 4
                elif text.startswith("\\\\", i):
                    out.append("\\")
                    i += 2
                else:
                    out.append(text[i])
                    i += 1
            moves.append((seat, "".join(out)))
    return moves


def think_time(rng):
    return min(5.0, max(1.0, rng.lognormvariate(math.log(2.5), 0.4)))


class Figures:
    """What one reporting period saw."""

    def __init__(self):
        self.delivery = []
        self.ping = []
        self.commands = 0
        self.logins = 0
        self.failures = 0


class Player(slixmpp.ClientXMPP):
    def __init__(self, bench, name, address):
        super().__init__("%s@%s/%s" % (name, DOMAIN, RESOURCE), "load-" + name)
        self.bench, self.name, self.address = bench, name, address
        self.register_plugin("xep_0030")
        self.register_plugin("xep_0045")
        self.register_plugin("xep_0077")
        self.register_plugin("xep_0199")
        self["xep_0077"].force_registration = name not in bench.registered
        # slixmpp 1.8 holds back every stanza before the session, the registration's too.
        self._always_send_everything = True
        self.online = asyncio.get_event_loop().create_future()
        self.inbox = None  # set by the match: called with (id, body) for each command
        self.add_event_handler("register", self.register)
        self.add_event_handler("session_start", self.started)
        self.add_event_handler("failed_auth", lambda _: self.fail("auth"))
        self.add_event_handler("message", self.message)

    def fail(self, why):
        if not self.online.done():
            self.online.set_exception(RuntimeError("%s: %s" % (self.name, why)))

    async def register(self, _):
        iq = self.Iq()
        iq["type"] = "set"
        iq["register"]["username"] = self.boundjid.user
        iq["register"]["password"] = self.password
        try:
            await iq.send(timeout=30)
        except (slixmpp.exceptions.IqError, slixmpp.exceptions.IqTimeout):
            pass  # taken before: the login tells
        self.bench.registered.add(self.name)

    async def started(self, _):
        self.send_presence()
        if not self.online.done():
            self.online.set_result(True)

    def message(self, msg):
        if msg["type"] == "chat" and self.inbox:
            self.inbox(msg["id"], msg["body"])

    async def log_in(self):
        host, port = self.address
        self.connect(address=(host, port), disable_starttls=True)
        await asyncio.wait_for(self.online, 120)
        self.bench.period.logins += 1

    async def lobby_line(self, text):
        self.send_presence(pto="%s/%s" % (LOBBY, self.name))
        await asyncio.sleep(0.5)
        self.send_message(mto=LOBBY, mbody=text, mtype="groupchat")

    def leave_lobby(self):
        self.send_presence(pto="%s/%s" % (LOBBY, self.name), ptype="unavailable")

    def command(self, to, number, text):
        msg = self.make_message(mto="%s@%s" % (to, DOMAIN), mbody=text, mtype="chat")
        msg["id"] = number
        msg.append(ET.Element("{urn:xmpp:hints}no-store"))
        nick = ET.Element("{http://jabber.org/protocol/nick}nick")
        nick.text = self.name
        msg.append(nick)
        msg.send()


class Bench:
    def __init__(self, args):
        self.args = args
        # Numeric addresses: slixmpp's own look-up of "localhost" may try ::1 and wait there.
        self.servers = [(socket.gethostbyname(h), int(p)) for h, p in (s.rsplit(":", 1) for s in args.servers.split(","))]
        self.game = load_game(args.game)
        self.registered = set()
        self.period = Figures()
        self.playing = 0
        self.sent = {}
        self.rng = random.Random(args.seed)
        self.run_tag = "%04x" % self.rng.randrange(0x10000)

    async def match(self, number):
        a = Player(self, "m%s%da" % (self.run_tag, number), self.servers[number % len(self.servers)])
        b = Player(self, "m%s%db" % (self.run_tag, number), self.servers[(number + 1) % len(self.servers)])
        players = {"A": a, "B": b}
        arrived = asyncio.Event()

        def receiver(_id, _body):
            started = self.sent.pop(_id, None)
            if started is not None:
                self.period.delivery.append(time.monotonic() - started)
                arrived.set()

        try:
            for p in (a, b):
                await p.log_in()
                await p.lobby_line("hello from %s" % p.name)
            await asyncio.sleep(2)
            for p in (a, b):
                p.leave_lobby()
                p.inbox = receiver
            pingers = [asyncio.ensure_future(self.pinging(p, q)) for p, q in ((a, b), (b, a))]
            self.playing += 1
            try:
                for i, (seat, text) in enumerate(self.game):
                    await asyncio.sleep(think_time(self.rng))
                    sender, receiver_player = players[seat], players["B" if seat == "A" else "A"]
                    key = "%d-%d" % (number, i)
                    arrived.clear()
                    self.sent[key] = time.monotonic()
                    sender.command(receiver_player.name, key, text)
                    self.period.commands += 1
                    try:
                        await asyncio.wait_for(arrived.wait(), 30)
                    except asyncio.TimeoutError:
                        self.period.failures += 1
                        self.sent.pop(key, None)
            finally:
                self.playing -= 1
                for t in pingers:
                    t.cancel()
        except Exception as error:  # a failed login counts, and the match slot ends
            self.period.failures += 1
            print("match %d: %s" % (number, error), file=sys.stderr)
        finally:
            for p in (a, b):
                p.disconnect()

    async def pinging(self, p, q):
        while True:
            await asyncio.sleep(PING_EVERY)
            started = time.monotonic()
            try:
                await p["xep_0199"].send_ping(q.boundjid.full, timeout=10)
                self.period.ping.append(time.monotonic() - started)
            except Exception:
                self.period.failures += 1

    async def visitors(self):
        number = 0
        while self.args.visitors > 0:
            await asyncio.sleep(self.rng.expovariate(self.args.visitors))
            number += 1
            asyncio.ensure_future(self.visit(number))

    async def visit(self, number):
        v = Player(self, "v%s%d" % (self.run_tag, number), self.servers[number % len(self.servers)])
        try:
            await v.log_in()
            await v.lobby_line("just looking")
            await asyncio.sleep(VISIT_SECONDS)
        except Exception:
            self.period.failures += 1
        finally:
            v.disconnect()

    def cpu_seconds(self, pid):
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except OSError:
            return 0.0

    def rss_mb(self, pid):
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) / 1024
        except OSError:
            pass
        return 0.0

    async def report(self):
        pids = self.args.server_pid
        last_wall = time.monotonic()
        last_cpu = sum(self.cpu_seconds(p) for p in pids)
        last_own = time.process_time()
        print("seconds matches cmd/s deliver_med_ms deliver_p99_ms ping_med_ms ping_p99_ms server_cpu% "
              "server_rss_mb load_cpu% logins failures", flush=True)
        began = time.monotonic()
        while True:
            await asyncio.sleep(self.args.period)
            now, cpu, own = time.monotonic(), sum(self.cpu_seconds(p) for p in pids), time.process_time()
            wall = now - last_wall
            f, self.period = self.period, Figures()
            q = lambda xs, k: 1000 * sorted(xs)[min(len(xs) - 1, int(k * len(xs)))] if xs else float("nan")
            print("%7.0f %7d %5.1f %14.1f %14.1f %11.1f %11.1f %11.0f %13.0f %9.0f %6d %8d" % (
                now - began, self.playing, f.commands / wall, q(f.delivery, 0.5), q(f.delivery, 0.99),
                q(f.ping, 0.5), q(f.ping, 0.99), 100 * (cpu - last_cpu) / wall,
                sum(self.rss_mb(p) for p in pids), 100 * (own - last_own) / wall, f.logins, f.failures),
                flush=True)
            last_wall, last_cpu, last_own = now, cpu, own

    async def run(self):
        reporter = asyncio.ensure_future(self.report())
        visitors = asyncio.ensure_future(self.visitors())
        matches = []
        for number in range(self.args.matches):
            matches.append(asyncio.ensure_future(self.match(number)))
            await asyncio.sleep(2 / self.args.login_rate)  # two logins a match
        await asyncio.sleep(max(0, self.args.minutes * 60 - self.args.matches * 2 / self.args.login_rate))
        for t in matches + [reporter, visitors]:
            t.cancel()
        await asyncio.sleep(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--servers", default="localhost:4444")
    parser.add_argument("--matches", type=int, default=50)
    parser.add_argument("--minutes", type=float, default=3)
    parser.add_argument("--login-rate", type=float, default=10, help="logins a second while the matches start")
    parser.add_argument("--visitors", type=float, default=0.5, help="lobby visitors a second")
    parser.add_argument("--period", type=float, default=60, help="seconds between report lines")
    parser.add_argument("--server-pid", type=int, action="append", default=[])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--game", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                       "recorded_game.txt"))
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    asyncio.get_event_loop().run_until_complete(Bench(args).run())


if __name__ == "__main__":
    main()
