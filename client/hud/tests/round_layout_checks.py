"""Pixel checks of X server pictures of the game's window during a show round and the city
game invitation after it: the panels of the HUD, the show, the games, the companion, the chat
and the vitals that share a corner of the screen do not cover each other.

Usage: round_layout_checks.py CHECK PICTURE WIDTH HEIGHT; CHECK is one of the names in CHECKS,
WIDTH x HEIGHT the window's size at the screen's top-left corner. Prints what it measured and
exits 0 when the check holds, 1 when it does not and 2 when the region it needs is not on the
picture (yet).
"""
import sys

from window_layout_checks import at, cyan, read


def near(p, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, colour))


def narration_border(p):
    """The announcer bar's border, sRGB (0.15, 0.5, 0.65)."""
    return near(p, (38, 128, 166), 22)


def invitation_border(p):
    """The invitation's border, sRGB (0.16, 0.75, 0.85)."""
    return near(p, (41, 191, 217), 18)


def widget_edge(p):
    """The companion widget's violet-to-pink border along its top."""
    return p[0] > 120 and p[1] < 140 and p[2] > 200


def chat_fill(p):
    """The chat rows' violet fill over the street."""
    return 30 <= p[0] <= 95 and p[2] >= p[0] + 10 and p[1] <= p[0]


def talk_fill(p):
    """The talk panel's near-black fill, sRGB (0.025, 0.04, 0.065) at alpha 0.95."""
    return max(p) < 30 and p[2] > p[0]


def status_fill(p):
    """The developer status line's fill, sRGB (0.025, 0.04, 0.065) at alpha 0.86."""
    return max(p) < 44 and p[2] >= p[0] + 6


def standings_fill(p):
    """The standings' dark fill, sRGB (0.01, 0.02, 0.035) at alpha 0.72, over the street."""
    return max(p) < 62 and not cyan(p)


def narration_rows(picture, width, height):
    """The announcer bar's top and bottom border rows, in a column inside its left edge (24 %
    of the window from the left) past its rounded corners; None when it is not drawn."""
    x = int(0.24 * width) + 20
    rows = [y for y in range(height // 3, height) if narration_border(at(picture, x, y))]
    return (min(rows), max(rows)) if len(rows) >= 2 and max(rows) - min(rows) > 20 else None


def chat_clear(picture, width, height):
    # The open chat line and its options row, 18 px from the left and as wide as 560 px, above
    # the announcer bar, which starts at 24 % of the window's width.
    bar = narration_rows(picture, width, height)
    rows = [y for y in range(height // 3, height - 30) if chat_fill(at(picture, 20, y))]
    print(f"chat rows down to {max(rows) if rows else None}, announcer bar {bar}")
    if bar is None or len(rows) < 20:
        return 2
    return 0 if max(rows) < bar[0] else 1


def join_edge(p):
    """A pixel of the join card's cyan border (0.25, 0.86, 1.0 at alpha 0.55)."""
    return p[1] > 90 and p[2] > 110 and p[0] < 80 and p[2] > p[0] + 50


def join_card_rows(picture, width, height):
    """The rows where the join card's top or bottom border, a line a pixel thick, runs across
    the middle of the window (the card is centred and as wide as 760 px); a band of the colour
    several rows deep, such as the sky, is none."""
    columns = range(int(0.36 * width), int(0.64 * width), 4)
    # Over lit panels and the street the border blends lighter than over the dark card fill.
    edge = lambda p: p[1] > 100 and p[1] > p[0] + 50 and p[2] > p[0] + 60

    def line(y):
        hits = [x for x in columns if edge(at(picture, x, y))]
        if len(hits) <= 0.6 * len(columns):
            return False
        apart = sum(not edge(at(picture, x, y - 4)) and not edge(at(picture, x, y + 4))
                    for x in hits)
        return apart > 0.8 * len(hits)

    return [y for y in range(4, height - 4) if line(y)]


def place_card_bottom(picture, height):
    """The last row of the place card's cyan left edge (x 19, from about 206 px down)."""
    start = next((y for y in range(200, 216) if cyan(at(picture, 19, y))), None)
    if start is None:
        return None
    end = start
    while end + 1 < height and cyan(at(picture, 19, end + 1)):
        end += 1
    return end


def top_panels_clear(picture, width, height):
    # With the talk panel open while a round is announced, the show's join card stands below
    # the vitals panel (214 px from the left) and, where it reaches the left column, below the
    # minimap and the place card: none of its border rows lie above their last rows.
    vitals = vitals_bottom(picture, height)
    card = place_card_bottom(picture, height)
    rows = join_card_rows(picture, width, height)
    # The card is centred and 760 px wide: in a window under 760 + 2 x 230 px wide it reaches
    # over the left column's panels, which end about 230 px from the left.
    reaches_left = (width - 760) / 2 < 230
    print(f"join card border rows {rows[:2]}..{rows[-2:]}, vitals panel down to {vitals}, "
          f"place card down to {card}, card reaches the left column: {reaches_left}")
    if vitals is None or card is None:
        return 2
    above = vitals if not reaches_left else max(vitals, card)
    return 0 if all(y > above for y in rows) else 1


def join_card_box(picture, width, height):
    """The join card's (left, top, right, bottom) border lines, or None while it is not drawn
    whole: its top and bottom border rows and, half way down, its side border columns."""
    rows = join_card_rows(picture, width, height)
    if len(rows) < 2 or rows[-1] - rows[0] < 60:
        return None
    top, bottom = rows[0], rows[-1]
    middle = (top + bottom) // 2
    edge = lambda p: p[1] > 100 and p[1] > p[0] + 50 and p[2] > p[0] + 60
    side = lambda x: all(edge(at(picture, x, y)) for y in (middle - 12, middle, middle + 12))
    left = next((x for x in range(0, width // 2) if side(x)), None)
    right = next((x for x in range(width - 1, width // 2, -1) if side(x)), None)
    if left is None or right is None:
        return None
    return left, top, right, bottom


def join_text_inside(picture, width, height):
    # The show's join card alone at the foot of the window: its instructions (sRGB 0.72, 0.8,
    # 0.88) wrap inside its side borders instead of running past them, over the companion
    # widget in the bottom right corner of a small window.
    card = join_card_box(picture, width, height)
    if card is None:
        print(f"join card: not drawn whole (border rows {join_card_rows(picture, width, height)})")
        return 2
    left, top, right, bottom = card
    text = lambda p: near(p, (184, 204, 224), 30) and p[2] > p[0] + 25
    outside = sum(text(at(picture, x, y)) for y in range(top + 2, bottom - 1)
                  for x in list(range(0, left - 1)) + list(range(right + 2, width)))
    print(f"join card rows {top}..{bottom}, columns {left}..{right}, instruction pixels outside "
          f"it {outside}")
    return 0 if outside < 30 else 1


def chip_pixel(p):
    """A pixel of a prompt chip: its dark violet fill, sRGB (0.075, 0.05, 0.17) at alpha 0.88,
    or a cyan key cap."""
    return (max(p) < 90 and p[2] >= p[0] + 12 and p[2] >= p[1] + 12) or cyan(p)


def widget_box(picture, width, height):
    """The closed or open companion widget's (left, top, right, bottom), 18 px from the right
    and the bottom edges or raised above them, or None: its left edge, the first column (from
    300 px left of the right edge) with a run of 40 rows of its violet border, and its top edge,
    the first row of that border below the corner buttons (from 104 px down) 60 px from the
    right."""
    def run(x):
        longest, length = 0, 0
        for y in range(104, height - 10):
            length = length + 1 if widget_edge(at(picture, x, y)) else 0
            longest = max(longest, length)
        return longest >= 40
    left = next((x for x in range(width - 300, width - 60) if run(x)), None)
    top = next((y for y in range(104, height - 10)
                if all(widget_edge(at(picture, width - x, y)) for x in (60, 66, 72))), None)
    if left is None or top is None:
        return None
    bottom = max(y for y in range(top, height) if widget_edge(at(picture, left + 1, y))
                 or widget_edge(at(picture, left, y)))
    return left, top, width - 18, max(bottom, top)


def join_card_clear(picture, width, height):
    # While the round is announced and no panel is open, the show's join card (centred, 96 px
    # above the overlay's padding) keeps off the prompt row's key hints (from 46 % of the width
    # to 150 px from the right, 66 px above the bottom) and the companion widget (18 px from
    # the right and the bottom): no chip reaches up under the card's bottom border, whose
    # next rows show the street instead, and the widget's box lies outside the card's.
    card = join_card_box(picture, width, height)
    widget = widget_box(picture, width, height)
    print(f"join card (left, top, right, bottom) {card}, companion widget {widget}")
    if card is None or widget is None:
        return 2
    left, top, right, bottom = card
    columns = range(max(left, int(0.46 * width)) + 2, min(right, width - 150) - 2, 2)
    under = [sum(chip_pixel(at(picture, x, y)) for x in columns) for y in range(bottom + 2,
                                                                                 bottom + 6)]
    print(f"prompt chip pixels in the rows under the card: {under} of {len(columns)}")
    hints = max(under) > 0.25 * len(columns)
    meets = widget[0] <= right and left <= widget[2] and widget[1] <= bottom and top <= widget[3]
    return 0 if not hints and not meets else 1


def talk_clear(picture, width, height):
    # The companion's open talk panel (280 px from the right while talking): the announcer bar
    # above its top edge, and no edge of the show's join card across it.
    bar = narration_rows(picture, width, height)
    x = width - 300
    bottom = height - 60
    if not all(talk_fill(at(picture, x, bottom - d)) for d in range(0, 10)):
        print(f"talk panel: not open (x {x}, row {bottom}: {at(picture, x, bottom)})")
        return 2
    # Up its fill, past a line or two of a panel's border or text drawn across it.
    top, y, misses = bottom, bottom, 0
    while y > 0 and misses <= 6:
        y -= 1
        if talk_fill(at(picture, x, y)):
            top, misses = y, 0
        else:
            misses += 1
    left, right = x, x
    while left > 0 and talk_fill(at(picture, left - 1, bottom)):
        left -= 1
    while right + 1 < width and talk_fill(at(picture, right + 1, bottom)):
        right += 1
    # A row of the join card's cyan border across the panel.
    crossed = [y for y in range(top + 2, bottom)
               if sum(join_edge(at(picture, cx, y)) for cx in range(left + 10, right - 10, 4))
               > 0.6 * len(range(left + 10, right - 10, 4))]
    print(f"talk panel rows {top}..{bottom}, columns {left}..{right}, join card edge rows "
          f"across it {crossed[:3]}, announcer bar {bar}")
    if bar is None:
        return 2
    return 0 if bar[1] < top and not crossed else 1


def talk_closed(picture, width, height):
    # The companion's talk panel closed again: where its fill stood (280 px from the right, 60
    # px above the bottom) the picture shows something else. Exits 2 while it is still open.
    x, bottom = width - 300, height - 60
    open_now = all(talk_fill(at(picture, x, bottom - d)) for d in range(0, 10))
    print(f"talk panel open: {open_now} (x {x}, row {bottom}: {at(picture, x, bottom)})")
    return 2 if open_now else 0


def standings_clear(picture, width, height):
    # The show's standings (18 px from the left) and the place card below the minimap: the
    # card's cyan left edge runs whole from its top (206 px) and the standings' dark panel,
    # some 140 px tall, starts below it.
    start = next((y for y in range(200, 216) if cyan(at(picture, 19, y))), 216)
    edge = 0
    while start + edge < height and cyan(at(picture, 19, start + edge)):
        edge += 1
    dark = [y for y in range(150, height - 60)
            if sum(standings_fill(at(picture, x, y)) for x in range(30, 120, 3)) >= 20]
    bands, run = [], []
    for y in dark:
        # Rows of text inside the panel may break the fill for a row or two.
        if run and y > run[-1] + 4:
            bands.append(run)
            run = []
        run.append(y)
    if run:
        bands.append(run)
    tall = [b for b in bands if b[-1] - b[0] >= 80]
    print(f"place card edge rows {edge}, standings bands {[(b[0], b[-1]) for b in tall]}")
    if not tall:
        return 2
    return 0 if edge >= 40 and tall[0][0] > start + edge else 1


def no_empty_status(picture, width, height):
    # During a show the developer status text is empty: no dark box of its own down the left
    # column where the status line stands (from 292 px down).
    box = sum(status_fill(at(picture, x, y)) for x in range(22, 38)
              for y in range(292, height // 2 + 80))
    print(f"status line fill pixels in the left column: {box}")
    return 0 if box < 200 else 1


def invitation_clear(picture, width, height):
    # The city game invitation (22 px from the right) above the companion widget (18 px from
    # the right and the bottom): its bottom border above the widget's top edge.
    x = width - 80
    borders = [y for y in range(0, height) if invitation_border(at(picture, x, y))]
    edges = [y for y in range(height // 3, height) if widget_edge(at(picture, x, y))]
    print(f"invitation border rows {borders[-2:] if borders else []}, widget edge rows "
          f"{edges[:2]}")
    if len(borders) < 2:
        return 2
    # No edge at all: the invitation covers the widget's top.
    return 0 if edges and borders[-1] < edges[0] else 1


def vitals_bottom(picture, height):
    """The vitals panel's last row (214 px from the left, 20 px from the top), or None."""
    rows = [y for y in range(0, height // 2) if near(at(picture, 230, y), (24, 26, 54), 10)]
    return max(rows) if rows else None


def invitation_box(picture, width, height):
    """The invitation's (top, bottom, left) border edges, or None when it is not drawn."""
    x = width - 80
    rows = [y for y in range(0, height) if invitation_border(at(picture, x, y))]
    if len(rows) < 2 or rows[-1] - rows[0] < 40:
        return None
    middle = (rows[0] + rows[-1]) // 2
    left = min((c for c in range(0, width) if invitation_border(at(picture, c, middle))),
               default=x)
    return rows[0], rows[-1], left


def strip_clear(picture, width, height):
    # The city games strip (28 % to 72 % of the window's width, 18 px from the top) below the
    # vitals panel (214 px from the left, 20 px from the top) instead of over its right part;
    # where it shares columns with the invitation (a small window's right column) not in the
    # invitation's rows, and not in the announcer bar's rows (24 % from the left, 52 px from
    # the bottom) either.
    vitals = vitals_bottom(picture, height)
    strip = [y for y in range(0, height) if near(at(picture, width // 2, y), (7, 13, 23), 8)]
    invitation = invitation_box(picture, width, height)
    bar = narration_rows(picture, width, height)
    print(f"vitals panel down to {vitals}, games strip rows "
          f"{(min(strip), max(strip)) if strip else None} ({len(strip)} rows), invitation "
          f"(top, bottom, left) {invitation}, announcer bar {bar}")
    if len(strip) < 40 or vitals is None:
        return 2
    top, bottom = min(strip), max(strip)
    meets = lambda rows: rows[0] <= bottom and top <= rows[1]
    covered = invitation is not None and 0.72 * width > invitation[2] and meets(invitation[:2])
    return 0 if top > vitals and not covered and not (bar and meets(bar)) else 1


def show_top_clear(picture, width, height):
    # The show's top panel (centred, 18 px from the top) below the vitals panel, which it
    # shares columns with: its cyan title line, looked for just right of the vitals panel
    # (500 to 640 px), starts below the panel's last row.
    title = lambda p: near(p, (64, 219, 255), 45)
    vitals = vitals_bottom(picture, height)
    rows = [y for y in range(0, height // 2)
            if sum(title(at(picture, x, y)) for x in range(500, 640)) >= 3]
    print(f"vitals panel down to {vitals}, show title rows {rows[:1]}..{rows[-1:]}")
    if len(rows) < 4 or vitals is None:
        return 2
    return 0 if min(rows) > vitals else 1


CHECKS = {
    "chat": chat_clear,
    "join": join_text_inside,
    "join_clear": join_card_clear,
    "talk": talk_clear,
    "talk_top": top_panels_clear,
    "talk_closed": talk_closed,
    "standings": standings_clear,
    "status": no_empty_status,
    "invitation": invitation_clear,
    "strip": strip_clear,
    "top": show_top_clear,
}

if __name__ == "__main__":
    sys.exit(CHECKS[sys.argv[1]](read(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])))
