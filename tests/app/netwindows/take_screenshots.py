#!/usr/bin/env python3
"""Pictures of the network windows for checking them by eye (and for README.md).

Runs a game server and four copies of build/meldora: carl and dave play a match,
bob waits in the lobby, and ann, on a virtual screen (Xvfb with openbox), sees
them in her lobby, invites bob (whose rules differ), and chats during the match.

    take_screenshots.py --source DIR --build DIR --out DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from automation_harness import Game, GameServer, log_in, say_in_match, start_match


def free_display():
    for number in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise RuntimeError("no free display")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)

    root = tempfile.mkdtemp(prefix="meldora-shots-")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"])
    time.sleep(1)
    wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = GameServer(args.source, root)
    players = []
    try:
        carl = Game("carl", args.build, root, server.port)
        dave = Game("dave", args.build, root, server.port)
        bob = Game("bob", args.build, root, server.port,
                   settings=[("Settings\\Number of Cards", "2", False), ("Settings\\Canasta Required", "1", False)])
        ann = Game("ann", args.build, root, server.port, display=display)
        players = [carl, dave, bob, ann]
        for player in players:
            player.until(player.game, lambda g: g["stock"] != "0")
        for player in (carl, dave):
            log_in(player)
        start_match(carl, dave)
        for player in (bob, ann):
            log_in(player)
        bob.do("set edLobbyChat Anyone for a game? Hoyle rules, two cards a turn.")
        bob.do("click btSend")
        ann.until(lambda: ann.get("mmLobbyChat"), lambda f: "Anyone for a game?" in f["text"])
        ann.do("set edLobbyChat Hi bob, I am in!")
        ann.do("click btSend")
        ann.until(lambda: ann.get("lbCurrentMatches"), lambda f: f["items"] != "")
        ann.do("select lbLobby bob")
        time.sleep(0.5)
        ann.do("shot %s/lobby.png fmLobbyGS" % out)
        ann.do("shot %s/lobby-screen.png" % out)

        start_match(ann, bob)
        ann.until(lambda: ann.get("fmRuleDifferences"), lambda f: f["visible"] == "1")
        time.sleep(0.5)
        ann.do("shot %s/rule-differences.png fmRuleDifferences" % out)
        ann.do("shot %s/rule-differences-screen.png" % out)
        ann.do("click bnHide")
        say_in_match(bob, ann, "Good luck, ann!")
        say_in_match(ann, bob, "Thanks, you too :-)")
        say_in_match(bob, ann, "My turn to draw first, it seems.")
        time.sleep(0.5)
        ann.do("shot %s/chat.png fmChat" % out)
        ann.do("shot %s/match-screen.png" % out)
        print("pictures in", out)
        return 0
    finally:
        for player in players:
            player.stop()
        server.stop()
        wm.terminate()
        xvfb.terminate()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
