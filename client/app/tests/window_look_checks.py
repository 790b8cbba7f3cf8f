"""Pixel checks of X server pictures of the game's window (1280 x 800 at the top-left corner).

Usage: window_look_checks.py view|portrait|resized PICTURE...; exits 1 when a check fails.
"""
import subprocess
import sys


def read(path):
    """The picture as (width, height, bytes of RGB rows), through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return int(size[0]), int(size[1]), raw


def pixels(picture, left, top, right, bottom, step=2):
    width, _, raw = picture
    for y in range(top, bottom, step):
        for x in range(left, right, step):
            i = (y * width + x) * 3
            yield raw[i], raw[i + 1], raw[i + 2]


def share(picture, box, test, step=2):
    found = [test(p) for p in pixels(picture, *box, step=step)]
    return sum(found) / max(len(found), 1)


def black(p):
    return max(p) < 6


def white(p):
    return min(p) > 235


def panel(p):
    """The HUD's dark blue-violet card colour."""
    return 40 <= p[2] < 75 and p[0] < 40 and p[1] < 45 and p[2] - p[0] > 15


def view(paths):
    # The 3D view between the HUD's cards: never mostly black.
    worst = 0.0
    for path in paths:
        dark = share(read(path), (300, 140, 1000, 640), black, step=4)
        print(f"{path}: black share {dark:.3f}")
        worst = max(worst, dark)
    return worst < 0.2


def luma(p):
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]


def portrait(path):
    # The companion's portrait image in the bottom-right widget: not blank, and a face rather
    # than one flat shape. A face has several colours of its own (skin, hair, eyes, mouth) that
    # each cover a part of the picture, and dark features (pupils, brows) well below its skin.
    box = (1160, 652, 1248, 762)
    picture = read(path)
    lit = share(picture, box, white, step=1)
    found = list(pixels(picture, *box, step=1))
    counts = {}
    for p in found:
        key = (p[0] // 24, p[1] // 24, p[2] // 24)
        counts[key] = counts.get(key, 0) + 1
    colours = sum(1 for n in counts.values() if n >= 0.01 * len(found))
    levels = sorted(luma(p) for p in found)
    median = levels[len(levels) // 2]
    dark = sum(1 for v in levels if v < 0.45 * median) / len(levels)
    print(f"portrait: white share {lit:.3f}, colours {colours}, dark share {dark:.3f}")
    return lit < 0.5 and colours >= 5 and 0.005 <= dark <= 0.4


def resized(path):
    picture = read(path)
    width, height, _ = picture
    ok = (width, height) == (1280, 800)
    # Outside the 960 x 600 window the screen is black; inside, the view reaches its corners.
    outside = share(picture, (980, 100, 1270, 780), black, step=8)
    inside = share(picture, (0, 0, 960, 600), black, step=8)
    # The HUD's corners: the PHONE and HELP buttons by the right edge, the companion widget by
    # the bottom-right corner and the minimap by the top-left corner, each on its dark card.
    def card(box):
        return share(picture, box, panel, step=2)
    buttons = card((850, 10, 950, 40))
    widget = card((840, 440, 940, 580))
    minimap = card((10, 10, 100, 100))
    print(f"resized: outside black {outside:.3f}, inside black {inside:.3f}, "
          f"buttons {buttons:.3f}, widget {widget:.3f}, minimap {minimap:.3f}")
    return ok and outside > 0.95 and inside < 0.2 and min(buttons, widget, minimap) > 0.15


if __name__ == "__main__":
    kind, paths = sys.argv[1], sys.argv[2:]
    passed = view(paths) if kind == "view" else globals()[kind](paths[0])
    sys.exit(0 if passed else 1)
