"""Picture probes of the street's marks in the world, each over the part of the 1280 x 800 screen
where the street run that draws it shows it. A probe also reads a small cut of a screen (the
fixtures of the probes' own tests), named NAME_atXxY.png after the place of its top left corner.

    mark_probes.py tracer PICTURE     a shot's tracer (its cyan beam, its warm flashes or an amber
                                      ball) between the player and the sparring partner 6 m ahead
    mark_probes.py tether PICTURE     the tether's cyan bar rising from the player's head
    mark_probes.py halo PICTURE       the green ring over the hacked sedan 8 m ahead
    mark_probes.py scan_beam PICTURE  with the view turned up to the police drone over the
                                      player, its red beam coming out from under its dark belly

A probe exits 0 when it finds what it looks for and 1 when not; with --expect-miss first, it
exits 0 only where it does not find it (as on a picture without the mark), so that a probe's own
tests show it fails there.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hud_probes import Picture, main as probes_main  # noqa: E402


def beam_cyan(c):
    return c[1] > 190 and c[2] > 190 and c[0] < 150


def flash_warm(c):
    """The flash's pale cream, whose green is nearly its red; the skin of a fist raised in front
    is as bright but redder."""
    return c[0] > 200 and c[1] > 190 and c[2] > 150 and c[0] - c[2] < 60 and c[0] - c[1] < 12


def ball_amber(c):
    return c[0] > 200 and 100 < c[1] < 180 and c[2] < 80


def ring_green(c):
    return c[1] > 170 and c[0] < 120 and c[2] < 160 and c[1] > c[0] + 80


def scan_red(c):
    return c[0] > 180 and c[0] > c[1] + 70 and c[0] > c[2] + 70


def dark(c):
    return max(c) < 40


def count(picture, box, test):
    x0, y0, x1, y1 = box
    return sum(test(picture.pixel(x, y)) for y in range(y0, y1) for x in range(x0, x1))


def rows_with(picture, box, test):
    """The share of the box's rows with a pixel that passes the test."""
    x0, y0, x1, y1 = box
    hit = sum(any(test(picture.pixel(x, y)) for x in range(x0, x1)) for y in range(y0, y1))
    return hit / (y1 - y0)


# Each probe: the box it reads, how it judges the pixels there, and what it must find. The
# tracer's box spans the partner from its hips, where the shot ends, to the player's head; the
# tether's runs up from the player's head to the horizon; the halo's lies over the sedan's roof,
# under the trees.
TRACER_BOX = (605, 295, 675, 345)
TETHER_BOX = (600, 250, 680, 340)
HALO_BOX = (560, 200, 720, 230)
# Looking up at the police drone: its belly over the middle of the screen's top, the beam under it.
BELLY_BOX = (610, 20, 670, 68)
UNDER_BELLY_BOX = (630, 72, 650, 260)


def tracer(picture):
    found = sum(count(picture, TRACER_BOX, test) for test in (beam_cyan, flash_warm, ball_amber))
    return found >= 20, f"{found} tracer pixels"


def tether(picture):
    share = rows_with(picture, TETHER_BOX, beam_cyan)
    return share >= 0.5, f"cyan in {share:.2f} of the rows"


def halo(picture):
    found = count(picture, HALO_BOX, ring_green)
    return found >= 300, f"{found} ring pixels"


def scan_beam(picture):
    x0, y0, x1, y1 = BELLY_BOX
    belly = count(picture, BELLY_BOX, dark) / ((x1 - x0) * (y1 - y0))
    beam = rows_with(picture, UNDER_BELLY_BOX, scan_red)
    said = f"belly {belly:.2f}, red in {beam:.2f} of the rows under it"
    return belly >= 0.5 and beam >= 0.9, said


PROBES = {
    "tracer": tracer,
    "tether": tether,
    "halo": halo,
    "scan_beam": scan_beam,
}


def run(argv):
    """0: found, 1: not found, 2: the probe could not look (no such probe, no picture, or one
    that does not cover what the probe reads)."""
    try:
        found, said = PROBES[argv[1]](Picture(argv[2]))
    except (OSError, AssertionError, ValueError, IndexError, KeyError) as error:
        print(f"{' '.join(argv[1:2])}: cannot look: {error!r}")
        return 2
    print(f"{argv[1]}: {said}")
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(probes_main(sys.argv, run))
