#!/usr/bin/env python3
"""A whole network game between two copies of the program, through their windows.

Starts scripts/server on a free port of 127.0.0.1 and two copies of build/meldora
(offscreen, each with its own folders). They meet in the lobby, start a match,
and a computer level plays each player's seat through the window, as a person
would, until the game is over; every window that asks something is answered as
a player would. At the end both sides must show the same final score, seen
from their own seats, and the network game-over window.

    whole_match.py --source DIR --build DIR [--level expert] [--minutes 20]
"""

import argparse
import sys
import time

from automation_harness import Session, check, start_match

ANSWERS = ("OK", "Yes")


def modal_title(modal):
    """'modal NAME title=T text=X' -> T."""
    return modal.split(" title=", 1)[1].split(" text=", 1)[0] if " title=" in modal else ""


def answer_modal(player, modal, seen):
    """Answers the window that waits for this player; returns its title."""
    title = modal_title(modal)
    seen.setdefault(title, 0)
    seen[title] += 1
    for caption in ANSWERS:
        if not player.ask("answer " + caption).startswith("error"):
            return title
    raise AssertionError("%s: no answer for %s" % (player.name, modal))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--level", default="expert")
    parser.add_argument("--minutes", type=float, default=20)
    args = parser.parse_args()

    started = time.time()
    with Session(args.source, args.build, "meldora-whole-match-") as session:
        players = ann, bob = session.log_in("ann", "bob")
        start_match(ann, bob)
        for player in players:
            player.do("autoplay " + args.level)
        print("match started; %s plays both seats" % args.level)

        seen = {}
        over = {}
        hands = 0
        deadline = started + args.minutes * 60
        while len(over) < 2:
            check(time.time() < deadline, "the game was not over within %g minutes" % args.minutes)
            for player in players:
                if player.name in over:
                    continue
                state = player.game()
                check(state["networkGameActive"] == "1", "%s: the match ended early: %s" % (player.name, state))
                modal = player.modal()
                if modal == "modal none":
                    continue
                if modal_title(modal) == "Game Over":
                    check(player.get("btSendResult")["visible"] == "1", "the network game over offers Send Result")
                    over[player.name] = state
                    continue
                title = answer_modal(player, modal, seen)
                if title == "Scoring Results" and player is ann:
                    hands += 1
                    print("hand %d: ann %s, bob %s" % (hands, state["humanTotal"], state["opponentTotal"]))
            time.sleep(0.05)

        a, b = over["ann"], over["bob"]
        check(a["humanTotal"] == b["opponentTotal"] and a["opponentTotal"] == b["humanTotal"],
              "both sides show the same score: ann %s, bob %s" % (a, b))
        check(max(int(a["humanTotal"]), int(a["opponentTotal"])) >= 5000, "someone reached 5000: %s" % a)
        print("game over after %d hands in %.0f s: ann %s, bob %s" % (
            hands, time.time() - started, a["humanTotal"], a["opponentTotal"]))
        print("windows answered:", ", ".join("%s x%d" % item for item in sorted(seen.items())))
        print("PASS")
        return 0


if __name__ == "__main__":
    sys.exit(main())
