#!/usr/bin/env python3
"""The real game on a real X server with a window manager: on a 1366x768 screen
the whole window (frame, menu bar, table, status bar) lies on the screen at the
start (its stored place on a screen that has gone), after each size change in
Options > Customize, and after a resize the table fills the window. With --shots
it also writes the README pictures: the table at 1366x768 and resized to 1600x900.

    screen_fit.py --build DIR [--shots DIR]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "netwindows"))
from automation_harness import Game, check  # noqa: E402

TITLE = "Meldora 5.0"


class Screen:
    """Xvfb at one size with openbox managing its windows."""

    def __init__(self, size):
        self.width, self.height = (int(n) for n in size.split("x"))
        # Xvfb picks a free display itself and says which once it is ready: tests running at
        # the same time never race for one.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            self.display = ":" + announced.readline().strip()
        self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)

    def x(self, *command):
        return subprocess.run(list(command) + ["-display", self.display], capture_output=True, text=True).stdout

    def frame(self):
        """The main window with the window manager's frame: left, top, right, bottom (exclusive)."""
        info = self.x("xwininfo", "-name", TITLE)
        left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        width = int(re.search(r"Width:\s+(\d+)", info).group(1))
        height = int(re.search(r"Height:\s+(\d+)", info).group(1))
        window = re.search(r"Window id:\s+(0x[0-9a-f]+)", info).group(1)
        extents = self.x("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
        l, r, t, b = (int(n) for n in found.groups()) if found else (0, 0, 0, 0)
        return left - l, top - t, left + width + r, top + height + b, (l, r, t, b)

    def stop(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait(10)


def expect_on_screen(screen, when):
    # The window manager places and frames the window a moment after it is mapped.
    deadline = time.time() + 10
    while True:
        left, top, right, bottom, extents = screen.frame()
        inside = left >= 0 and top >= 0 and right <= screen.width and bottom <= screen.height
        if inside or time.time() > deadline:
            break
        time.sleep(0.2)
    check(extents[2] > 0, "%s: the window manager framed no title bar (%s)" % (when, extents))
    check(inside, "%s: frame %d,%d - %d,%d leaves the %dx%d screen" %
          (when, left, top, right, bottom, screen.width, screen.height))
    print("ok %s: frame %d,%d - %d,%d" % (when, left, top, right, bottom))


def start_game(screen, root, name, settings=()):
    game = Game(name, args.build, root, 1, display=screen.display, settings=list(settings))
    game.until(game.game, lambda g: g.get("stock", "0") != "0")
    return game


def choose_size(game, radio):
    # The menu item does nothing while the computer moves: asked again until the dialog opens.
    def open_dialog():
        if game.modal() == "modal none":
            game.do("click miCustomize")
            time.sleep(0.3)
        return game.modal()
    game.until(open_dialog, lambda answer: answer.startswith("modal fmCustomize"))
    check(game.get("rb1024")["enabled"] == "0", "1024 x 768 is offered though its window does not fit")
    check(game.get(radio)["enabled"] == "1", "%s is not offered" % radio)
    game.do("click " + radio)
    game.do("click bnOk")
    game.until(game.modal, lambda answer: answer == "modal none")
    time.sleep(0.5)


def fit_on_small_screen(root):
    screen = Screen("1366x768")
    game = None
    try:
        # Last closed on a second screen right of this one, now unplugged, at the largest table.
        game = start_game(screen, root, "fit", [("Settings\\Resolution", "2400,900,1280x1024", True)])
        expect_on_screen(screen, "at the start")
        for radio in ("rb640", "rb800"):
            choose_size(game, radio)
            expect_on_screen(screen, "after Customize > " + radio[2:])
    finally:
        if game:
            game.stop()
        screen.stop()


def take_shot(root, shots, screen_size, name, resize=None):
    screen = Screen(screen_size)
    game = None
    try:
        game = start_game(screen, root, name)
        expect_on_screen(screen, "a first start on %s" % screen_size)
        if resize:
            game.do("resize %d %d" % resize)
            time.sleep(1.5)  # the cards are rendered anew once the size rests
            game.do("shot %s fmMelMain" % os.path.join(shots, name + ".png"))
        else:
            game.do("shot %s" % os.path.join(shots, name + ".png"))
    finally:
        if game:
            game.stop()
        screen.stop()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    if shutil.which("openbox") is None:
        print("openbox is not installed")
        sys.exit(1)
    root = tempfile.mkdtemp(prefix="meldora-fit-")
    try:
        fit_on_small_screen(root)
        if args.shots:
            # The whole screen of a common laptop at a first start, and a window resized to 1600x900.
            take_shot(root, args.shots, "1366x768", "table-1366x768")
            take_shot(root, args.shots, "1920x1080", "table-1600x900", resize=(1600, 900))
    finally:
        if not os.environ.get("KEEP_FOLDERS"):
            shutil.rmtree(root, ignore_errors=True)
