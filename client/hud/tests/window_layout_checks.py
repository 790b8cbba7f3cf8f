"""Pixel checks of X server pictures of the game's window (at the screen's top-left corner):
what lies over what where the HUD's regions meet.

Usage: window_layout_checks.py CHECK PICTURE; CHECK is one of the names in CHECKS. Prints what
it measured and exits 0 when the check holds, 1 when it does not and 2 when the region it needs
is not on the picture (yet).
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


def at(picture, x, y):
    width, _, raw = picture
    i = (y * width + x) * 3
    return raw[i], raw[i + 1], raw[i + 2]


def cyan(p):
    """The HUD's cyan (0.24, 0.94, 1.0): the place card's left edge and the key caps."""
    return p[0] < 110 and p[1] > 190 and p[2] > 215


def dark(p):
    return max(p) < 60


def card_edge(p):
    """The homes card's border colour, sRGB (0.16, 0.48, 0.48)."""
    return abs(p[0] - 41) < 14 and abs(p[1] - 122) < 16 and abs(p[2] - 122) < 16


def status_line(picture):
    """The status line's place card edge and the status line's top: the lowest row of the
    card's cyan left edge at x 19, and the first row from 250 down whose band right of the card
    (x 150..450) is the status line's dark background. None when either is missing."""
    card_bottom = None
    for y in range(206, 460):
        if cyan(at(picture, 19, y)):
            card_bottom = y
    top = None
    for y in range(250, 460):
        row = [at(picture, x, y) for x in range(150, 450, 3)]
        if sum(dark(p) for p in row) > 0.95 * len(row):
            top = y
            break
    return card_bottom, top


def status_below_card(path):
    card_bottom, top = status_line(read(path))
    print(f"status line: place card down to {card_bottom}, status line from {top}")
    if card_bottom is None or top is None:
        return 2
    return 0 if top > card_bottom else 1


def help_over_widget(path):
    # Where the help page's bottom-right corner covers the companion widget's portrait: the
    # page's dark violet, not the portrait's picture.
    picture = read(path)
    title = [at(picture, x, 62) for x in range(62, 300, 2)]
    if sum(min(p) > 200 for p in title) < 5:
        print("help page: no title")
        return 2
    box = [at(picture, x, y) for x in range(1165, 1230, 2) for y in range(652, 668)]
    page = sum(max(p) < 50 and p[2] >= p[0] for p in box) / len(box)
    print(f"help page over the portrait: page colour share {page:.3f}")
    return 0 if page > 0.9 else 1


def homes_card_clear_of_hint(path):
    # The homes card's bottom border stays above the movement-pause hint's band (its amber line
    # 18 px above the window's bottom edge).
    picture = read(path)
    _, height, _ = picture
    edges = [y for y in range(height // 2, height) if card_edge(at(picture, 640, y))]
    hint = [at(picture, x, y) for x in range(22, 200) for y in range(height - 38, height - 18)]
    amber = sum(p[0] > 200 and 150 < p[1] < 230 and p[2] < 150 for p in hint)
    print(f"homes: card border rows {edges[-3:] if edges else []}, amber hint pixels {amber}, "
          f"hint band from {height - 44}")
    if not edges or amber < 20:
        return 2
    return 0 if edges[-1] < height - 44 else 1


def blobs(picture, box, test):
    """Bounding boxes and pixel counts of 4-connected regions of pixels passing `test`."""
    left, top, right, bottom = box
    seen = set()
    found = []
    for y in range(top, bottom):
        for x in range(left, right):
            if (x, y) in seen or not test(at(picture, x, y)):
                continue
            stack, count = [(x, y)], 0
            seen.add((x, y))
            x0 = x1 = x
            y0 = y1 = y
            while stack:
                cx, cy = stack.pop()
                count += 1
                x0, x1, y0, y1 = min(x0, cx), max(x1, cx), min(y0, cy), max(y1, cy)
                for nx, ny in ((cx + 1, cy), (cx - 1, cy), (cx, cy + 1), (cx, cy - 1)):
                    if (left <= nx < right and top <= ny < bottom and (nx, ny) not in seen
                            and test(at(picture, nx, ny))):
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            found.append(((x0, y0, x1 + 1, y1 + 1), count))
    return found


def shell_fill(p):
    """The companion widget's fill, sRGB (0.075, 0.05, 0.17) at alpha 0.95."""
    return abs(p[0] - 26) <= 8 and abs(p[1] - 20) <= 8 and abs(p[2] - 51) <= 8


def small_layout(picture):
    """Whether the picture shows a frame laid out for the 960 x 600 window: black outside it,
    and the companion widget (18 px from the right and the bottom) by its new corner, its
    fill down the right padding, open or closed. A frame drawn for 1280 x 800 before the game heard
    of the resize, which the X server shows clipped to the window, has neither."""
    outside = [at(picture, x, y) for x in range(980, 1270, 8) for y in range(100, 780, 8)]
    if sum(max(p) < 6 for p in outside) < 0.95 * len(outside):
        return False
    padding = [at(picture, 935, y) for y in range(470, 575, 5)]
    return all(shell_fill(p) for p in padding)


def prompt_keys_whole(path):
    # In the 960 x 600 window every key cap of the prompt row (a filled cyan box) still shows
    # its key name in ink.
    picture = read(path)
    if not small_layout(picture):
        print("prompt caps: no frame laid out for 960 x 600 yet")
        return 2
    caps = []
    for (x0, y0, x1, y1), count in blobs(picture, (400, 380, 830, 560), cyan):
        area = (x1 - x0) * (y1 - y0)
        if area >= 120 and y1 - y0 >= 12 and count > 0.45 * area:
            ink = sum(max(at(picture, x, y)) < 110 for x in range(x0, x1) for y in range(y0, y1))
            caps.append(((x0, y0, x1, y1), ink))
    print(f"prompt caps: {caps}")
    if not caps:
        return 2
    return 0 if all(ink >= 6 for _, ink in caps) else 1


def companion_title_whole(path):
    # In the 960 x 600 window the open companion panel reaches up beside the objective tracker:
    # its title line, cyan ink 14 to 30 px below the panel's top edge, shows whole over the
    # tracker's corner.
    picture = read(path)
    if not small_layout(picture):
        print("companion title: no frame laid out for 960 x 600 yet")
        return 2
    # The panel's top: the first row of its fill in the column right of the tracker (x 828).
    top = next((y for y in range(60, 500) if all(shell_fill(at(picture, 920, y + d))
                                                 for d in range(0, 12))), None)
    if top is None or top > 300:
        print(f"companion title: the panel is not open (top {top})")
        return 2
    ink = sum(cyan(at(picture, x, y)) for x in range(700, 828) for y in range(top + 8, top + 28))
    print(f"companion title: panel from row {top}, title ink left of x 828: {ink} pixels")
    return 0 if ink >= 150 else 1


def talk_fill(p):
    """The talk panel's fill, sRGB (0.025, 0.04, 0.065) at alpha 0.95, over any street."""
    return 4 <= p[0] <= 20 and 8 <= p[1] <= 24 and 14 <= p[2] <= 31 and p[2] > p[0] + 6


def amber(p):
    """The movement-pause hint's ink, sRGB (1.0, 0.83, 0.45)."""
    return p[0] > 200 and 150 < p[1] < 230 and p[2] < 150


def talk_clear_of_hint(picture, width, height):
    # While the companion's talk panel is open the movement-pause hint shows along the window's
    # bottom edge, drawn over every panel: the panel's bottom edge stays above the hint's top
    # row. The panel (280 px from the right, 620 px wide) is measured in a column right of the
    # hint's text, from a row well inside it down to its last row of fill.
    x = width - 300
    inside = height - 80
    if not all(talk_fill(at(picture, x, inside + d)) for d in range(0, 10)):
        print(f"talk panel: not open (x {x}, row {inside}: {at(picture, x, inside)})")
        return 2
    bottom = inside
    while bottom + 1 < height and talk_fill(at(picture, x, bottom + 1)):
        bottom += 1
    ink = [y for y in range(height - 80, height) for col in range(22, width // 2)
           if amber(at(picture, col, y))]
    if len(ink) < 20:
        print(f"talk panel: no movement-pause hint ({len(ink)} amber pixels)")
        return 2
    print(f"talk panel down to row {bottom}, movement-pause hint from row {min(ink)}")
    return 0 if bottom < min(ink) else 1


def talk_large(path):
    return talk_clear_of_hint(read(path), 1280, 800)


def talk_small(path):
    picture = read(path)
    if not small_layout(picture):
        print("talk panel: no frame laid out for 960 x 600 yet")
        return 2
    return talk_clear_of_hint(picture, 960, 600)


CHECKS = {
    "status": status_below_card,
    "help": help_over_widget,
    "homes": homes_card_clear_of_hint,
    "prompts": prompt_keys_whole,
    "companion": companion_title_whole,
    "talk": talk_large,
    "talk_small": talk_small,
}

if __name__ == "__main__":
    sys.exit(CHECKS[sys.argv[1]](sys.argv[2]))
