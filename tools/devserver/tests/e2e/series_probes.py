"""Pixel probes over a devserver end-to-end run's screen series (1280 x 800 shots in order).
Each probe reads a shot's rows, or a hud_probes.Picture (a cut of a screen, as the probes' own
tests read)."""
import glob
import os

import png_pixels
from png_pixels import read_rgb


def pixel(screen, x, y):
    if hasattr(screen, "pixel"):
        return screen.pixel(x, y)
    return png_pixels.pixel(screen, x, y)


def series(folder):
    """The shots of the series in order, as (file name, rows)."""
    shots = []
    for path in sorted(glob.glob(os.path.join(folder, "shot_*.png"))):
        size, rows = read_rgb(path)
        assert size == (1280, 800), (path, size)
        shots.append((os.path.basename(path), rows))
    return shots


def count(rows, xs, ys, test):
    return sum(1 for y in ys for x in xs if test(pixel(rows, x, y)))


def stage(rows):
    """A mission stage of its own: no sky, the magenta floor grid over a dark room."""
    if sky(rows) >= 200:
        return False
    grid = count(rows, range(0, 1280, 4), range(400, 800, 4),
                 lambda c: c[0] > 180 and c[1] < 90 and c[2] > 80)
    return grid > 400


def sky(rows):
    """Pale blue sky pixels in the upper part of the screen."""
    return count(rows, range(0, 1280, 8), range(0, 320, 8),
                 lambda c: c[2] > 170 and c[2] > c[0] + 25 and c[1] > 130)


def result_card(rows):
    """The mission result card: a dark card at the top middle of the screen."""
    dark = count(rows, range(450, 830, 4), range(140, 265, 4), lambda c: sum(c) < 120)
    return dark > 0.6 * (380 // 4) * (125 // 4 + 1)


def jobs_panel(rows):
    """The jobs panel's gold border on the right of the screen."""
    return count(rows, range(800, 1280, 2), range(140, 560, 2),
                 lambda c: c[0] > 200 and 170 < c[1] < 240 and c[2] < 120) > 250


def beacon(rows):
    """The job beacon: a tall translucent gold column, the sky behind it tinted warm."""
    def warm(c):
        return c[0] > 130 and c[1] > 150 and c[2] < 160 and c[1] > c[2] + 20 and c[0] > c[2] + 5

    columns = sum(1 for x in range(200, 840, 2)
                  if sum(1 for y in range(0, 260, 2) if warm(pixel(rows, x, y))) >= 40)
    return columns >= 5


def first(shots, test, after=-1):
    """The index of the first shot after `after` that passes, or None."""
    for i, (_, rows) in enumerate(shots):
        if i > after and test(rows):
            return i
    return None
