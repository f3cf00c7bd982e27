#!/usr/bin/env python3
"""The picture of the hand review in README.md (docs/review-window.png): the real
game on Xvfb with openbox, its seat played by the Expert (the automation mode's
`autoplay`) to the end of a hand; the scoring window's Review button opens the
review, and once every decision is weighed the first one the review faults (else
the middle one) is chosen, so the position and its moves show under the chart.

    docs/take_review_shot.py --build DIR [--out FILE] [--seed N]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "app", "netwindows"))
sys.path.insert(0, os.path.join(here, "..", "tests", "app", "table"))
from automation_harness import Game, check  # noqa: E402
from screen_fit import Screen  # noqa: E402

VERDICT = 5  # the column of the list that says OK, Mistake or Blunder


def seeded_build(build, root, seed):
    """A folder whose meldora is the real one shuffling with a fixed seed, so the hand is always the same."""
    folder = os.path.join(root, "bin")
    os.makedirs(folder)
    with open(os.path.join(folder, "meldora"), "w") as launcher:
        launcher.write('#!/bin/sh\nexec "%s" --seed %d "$@"\n' % (os.path.join(build, "meldora"), seed))
    os.chmod(os.path.join(folder, "meldora"), 0o755)
    os.symlink(os.path.join(build, "meldora-cli"), os.path.join(folder, "meldora-cli"))
    return folder


def chosen_row(rows):
    """The first decision the review faults, else the middle one; rows as `get` gives them."""
    lines = [row.split(";") for row in rows.split("|") if row]
    for number, cells in enumerate(lines):
        if len(cells) > VERDICT and cells[VERDICT] in ("Mistake", "Blunder"):
            return number
    return len(lines) // 2


def scoring_window(game):
    """The open modal window; a message of the computer's turn is answered, as the player would."""
    answer = game.modal()
    if answer.startswith("modal QMessageBox"):
        game.do("answer OK")
    return answer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", default=os.path.join(here, "review-window.png"))
    parser.add_argument("--seed", type=int, default=4)
    args = parser.parse_args()
    check(shutil.which("openbox") is not None, "openbox is not installed")
    root = tempfile.mkdtemp(prefix="meldora-review-shot-")
    screen = Screen("1366x768")
    game = None
    try:
        game = Game("review", seeded_build(os.path.abspath(args.build), root, args.seed), root, 1,
                    display=screen.display)
        game.until(game.game, lambda g: g.get("stock", "0") != "0")
        game.do("autoplay expert")
        game.until(lambda: scoring_window(game), lambda answer: "title=Scoring Results" in answer, seconds=300)
        game.do("autoplay off")
        game.do("click bnReview")
        game.until(lambda: game.get("lbState"), lambda f: f.get("text") == "Review finished.", seconds=600)
        row = chosen_row(game.get("lvDecisions")["rows"])
        game.do("key lvDecisions Home")
        for _ in range(row):
            game.do("key lvDecisions Down")
        time.sleep(1)  # the position paints once the keys are through
        game.do("shot %s fmReview" % os.path.abspath(args.out))
        print("decision %d chosen; picture in %s" % (row + 1, args.out))
        return 0
    finally:
        if game:
            game.stop()
        screen.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
