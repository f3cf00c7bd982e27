#!/usr/bin/env python3
"""Two copies of the game meet through their lobby windows on a real game server.

Starts scripts/server on a free port of 127.0.0.1 and two copies of build/meldora
(offscreen, each with its own config and data folders) and drives their windows:
both log in, one invites, the other accepts, the match starts, each side's chat
window shows the other's line, one side disconnects and the other's game goes on
against the computer.

    lobby_end_to_end.py --source DIR --build DIR
"""

import argparse
import os
import sys

from automation_harness import Session, check, say_in_match, start_match


def discard_key(cards):
    """The rank key of a natural card in hand that is not a three."""
    for card in cards.split(","):
        rank = card[:-1]
        if card != "JK" and rank not in ("2", "3"):
            return "0" if rank == "10" else rank
    raise AssertionError("no card to discard in " + cards)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()

    with Session(args.source, args.build, "meldora-lobby-") as session:
        players = ann, bob = session.log_in("ann", "bob")
        print("both in the lobby")

        ann.until(lambda: ann.get("lbLobby"), lambda f: "bob" in f["items"].split("|"))
        ann.do("select lbLobby bob")
        check(ann.get("btInvite")["enabled"] == "1", "Invite is enabled with bob selected")
        question = start_match(ann, bob)
        check("ann" in question, "the question names the inviter: " + question)
        check(ann.game()["networkRole"] == "1" and bob.game()["networkRole"] == "0", "ann invited, bob accepted")
        print("match started: ann deals, bob accepted")
        for player in players:
            player.until(lambda: player.get("fmChat"), lambda f: f["visible"] == "1")
            player.until(lambda: player.get("miDisconnect"), lambda f: f["enabled"] == "1")
            check(player.get("miLobby")["enabled"] == "0", "Lobby... is off during a match")

        say_in_match(ann, bob, "hello from <b>ann</b>")
        say_in_match(bob, ann, "hi ann")
        print("each side's chat shows the other's line")

        # Both hold the same deal: ann's view of bob's hand is bob's hand.
        ann_game, bob_game = ann.game(), bob.game()
        check(ann_game["stock"] == bob_game["stock"], "both stocks hold as many cards")
        check(ann_game["hand"] == bob_game["opponentHand"], "ann's hand is bob's opponent hand")

        ann.do("click miDisconnect")
        ann.until(ann.modal, lambda m: "Are you sure you want to disconnect?" in m)
        ann.do("answer Yes")
        ann.until(ann.game, lambda g: g["networkGameActive"] == "0")
        notice = bob.until(bob.modal, lambda m: "has been terminated" in m)
        check("Connection with ann has been terminated" in notice, notice)
        bob.do("answer OK")
        bob.until(bob.game, lambda g: g["networkGameActive"] == "0" and g["level"] != "3")
        # Lobby... comes back with the match's end, once a turn the computer began in ann's seat is over.
        bob.until(lambda: bob.get("miLobby"), lambda f: f["enabled"] == "1", 60)
        check(os.path.exists(os.path.join(bob.folder, "data", "bob_ann.mel")), "the game was saved as bob_ann.mel")
        print("ann disconnected; bob's game was saved")

        # Bob's game goes on against the computer, which now plays ann's seat.
        before = bob.game()
        if before["opponentsTurn"] == "1":
            bob.until(bob.game, lambda g: g["opponentsTurn"] == "0", 60)
        else:
            bob.do("key table F6")  # draw
            drawn = bob.until(bob.game, lambda g: g["turnPhase"] not in ("0", "8"))
            bob.do("key table F10")  # discard a card of the rank named next
            bob.do("key table " + discard_key(drawn["cards"]))
            bob.until(bob.game, lambda g: g["opponentsTurn"] == "0" and g["turnPhase"] in ("0", "9") and (
                g["stock"] != drawn["stock"] or g["discard"] != str(int(drawn["discard"]) + 1)), 60)
        print("bob plays on against the computer:", bob.ask("game"))
        print("PASS")
        return 0


if __name__ == "__main__":
    sys.exit(main())
