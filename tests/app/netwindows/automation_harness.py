"""Drives copies of build/meldora through their automation mode (MELDORA_AUTOMATION=1)
against a game server started by scripts/server on a free port of 127.0.0.1."""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import queue

TIMEOUT = 60


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("the game server did not open port %d" % port)


def fields(answer):
    """'get NAME enabled=1 text=a b' -> {'enabled': '1', 'text': 'a b'}; the last field takes the rest."""
    result = {}
    parts = answer.split(" ")
    key = None
    for part in parts[2:] if answer.startswith("get ") else parts[1:]:
        if "=" in part and (key is None or key not in ("text", "items", "rows", "title")):
            key, value = part.split("=", 1)
            result[key] = value
        elif key is not None:
            result[key] += " " + part
    return result


class Game:
    """One running copy of the game, driven through its automation mode."""

    def __init__(self, name, build, root, server_port, display=None, settings=()):
        self.name = name
        self.folder = os.path.join(root, name)
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "xcb" if display else "offscreen",
            "MELDORA_AUTOMATION": "1",
            "MELDORA_CONFIG_DIR": os.path.join(self.folder, "config"),
            "MELDORA_DATA_DIR": os.path.join(self.folder, "data"),
            "MELDORA_MACHINE_CONFIG_DIR": os.path.join(self.folder, "machine"),
            "MELDORA_WEB_SERVER": "http://127.0.0.1:1",  # never asked: the server is set
        })
        if display:
            env["DISPLAY"] = display
        self.env = env
        cli = os.path.join(build, "meldora-cli")
        settings = [
            ("Network\\Server", "localhost", True), ("Network\\Port", str(server_port), False),
            ("Network\\Username", name, True), ("Settings\\Show Turns", "0", False),
            ("Settings\\Card Movement", "0", False), ("Settings\\Delay", "0", False),
            ("Settings\\Show Highscores", "0", False), ("Settings\\AutoSave", "0", False),
        ] + list(settings)
        for path, value, text in settings:
            subprocess.run([cli, "settings", "set", path, value] + (["--string"] if text else []),
                           env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.log = open(os.path.join(self.folder, "stderr.log"), "w")
        self.transcript = open(os.path.join(self.folder, "commands.log"), "w", buffering=1)
        self.process = subprocess.Popen([os.path.join(build, "meldora")], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log, text=True, bufsize=1)
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.answers.put(line.rstrip("\n"))
        self.answers.put(None)

    def ask(self, command):
        self.transcript.write("%.3f > %s\n" % (time.time(), command))
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        try:
            answer = self.answers.get(timeout=TIMEOUT)
        except queue.Empty:
            raise AssertionError("%s: no answer to %s within %ds (see %s)" % (self.name, command, TIMEOUT, self.folder))
        self.transcript.write("%.3f < %s\n" % (time.time(), answer))
        if answer is None:
            raise RuntimeError("%s: the game ended (see %s)" % (self.name, self.log.name))
        if answer.startswith("error"):
            raise RuntimeError("%s: %s -> %s" % (self.name, command, answer))
        return answer

    def do(self, command):
        assert self.ask(command) == "ok"

    def get(self, name):
        return fields(self.ask("get " + name))

    def game(self):
        return fields(self.ask("game"))

    def until(self, what, check, seconds=TIMEOUT):
        """Asks again and again until check(answer) holds."""
        deadline = time.time() + seconds
        last = None
        while time.time() < deadline:
            try:
                last = what()
                if check(last):
                    return last
            except RuntimeError as error:  # a window not open yet
                last = str(error)
            time.sleep(0.1)
        raise AssertionError("%s: waited %ds; last answer: %s" % (self.name, seconds, last))

    def modal(self):
        return self.ask("modal")

    def stop(self):
        if self.process.poll() is None:
            try:
                self.ask("quit")
                self.process.wait(10)
            except Exception:
                self.process.kill()
        self.log.close()
        self.transcript.close()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class GameServer:
    """scripts/server (or MELDORA_TEST_SERVER_SCRIPT, e.g. scripts/ejabberd-server) on a free
    port with its own data folder."""

    def __init__(self, source, root):
        self.port = free_port()
        script = os.environ.get("MELDORA_TEST_SERVER_SCRIPT") or os.path.join(source, "scripts", "server")
        data = os.path.join(root, "server")
        self.log = open(os.path.join(root, "server.log"), "w")
        self.process = subprocess.Popen([script, "--port", str(self.port), "--data", data],
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        wait_for_port(self.port, 60)
        # A server script may still be setting up behind an open port while its data folder holds "starting".
        deadline = time.time() + 60
        while os.path.exists(os.path.join(data, "starting")) and time.time() < deadline:
            time.sleep(0.1)

    def stop(self):
        os.killpg(self.process.pid, 15)
        self.process.wait(10)
        self.log.close()


class Session:
    """A fresh folder with a game server and the copies of the game started in it; all of it
    goes at the end (the folder stays with KEEP_FOLDERS=1, for a look at the logs)."""

    def __init__(self, source, build, prefix):
        self.build = build
        self.root = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.root, 0o755)  # started as root, the server runs as a user of its own
        self.server = GameServer(source, self.root)
        self.players = []

    def start(self, name, **options):
        player = Game(name, self.build, self.root, self.server.port, **options)
        self.players.append(player)
        return player

    def log_in(self, *names):
        """Starts a copy for each name, waits for its deal, and logs each in through its lobby window."""
        players = [self.start(name) for name in names]
        for player in players:
            player.until(player.game, lambda g: g["stock"] != "0")
        for player in players:
            log_in(player)
        return players

    def __enter__(self):
        return self

    def __exit__(self, *error):
        for player in self.players:
            player.stop()
        self.server.stop()
        if os.environ.get("KEEP_FOLDERS") != "1":
            shutil.rmtree(self.root, ignore_errors=True)
        return False


def log_in(player):
    # Menu commands wait for no computer turn: one given meanwhile is dropped.
    player.until(player.game, lambda g: g["opponentsTurn"] == "0")
    player.do("click miLobby")
    player.until(player.modal, lambda m: m.startswith("modal fmLobbyGS"))
    player.until(lambda: player.get("edNickname"), lambda f: f["text"] == player.name)
    player.do("click btLogin")
    player.until(lambda: player.get("lbLobby"), lambda f: player.name in f["items"].split("|"))


def start_match(inviter, invited):
    """inviter invites invited from the lobby; invited accepts; both wait for the match."""
    inviter.until(lambda: inviter.get("lbLobby"), lambda f: invited.name in f["items"].split("|"))
    inviter.do("select lbLobby " + invited.name)
    inviter.do("click btInvite")
    question = invited.until(invited.modal, lambda m: m.startswith("modal QMessageBox"))
    invited.do("answer Yes")
    inviter.until(inviter.game, lambda g: g["networkGameActive"] == "1" and g["opponentName"] == invited.name)
    invited.until(invited.game, lambda g: g["networkGameActive"] == "1" and g["opponentName"] == inviter.name)
    return question


def say_in_match(sender, receiver, line):
    """The sender types a line into the match chat; it waits until the receiver's chat shows it."""
    sender.do("set edChat " + line)
    sender.do("enter edChat")
    receiver.until(lambda: receiver.get("mmChat"), lambda f: sender.name + ": " + line in f["text"])
