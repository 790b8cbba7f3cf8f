"""Picture probes of the end-to-end runs, each over the part of the 1280 x 800 screen where a
player sees what it looks for. A probe also reads a small cut of a screen (the fixtures of the
probes' own tests): a cut is named NAME_atXxY.png after the place of its top left corner.

    hud_probes.py opponent_bar PICTURE HEALTH     the opponent card's health bar shows HEALTH
                                                  (of 100)
    hud_probes.py purse PICTURE CREDITS CHARGE    the purse reads CREDITS rather than CREDITS
                                                  with the CHARGE not taken or taken twice
    hud_probes.py mission_count PICTURE DONE/OF   the mission line's count reads DONE/OF rather
                                                  than another count of OF
    hud_probes.py mission_line PICTURE NAME [DONE/OF]
                                                  the mission line reads the mission's NAME
                                                  rather than another's, and its count
    hud_probes.py result_label PICTURE OUTCOME    the result card says the mission is complete
                                                  or failed (OUTCOME) rather than the other
    hud_probes.py result_reason PICTURE REASON    the result card gives the failure reason
                                                  REASON (DOWN, FELL, ...) and no other
    hud_probes.py hack_link PICTURE               the hack's link ends at the courier drone
    hud_probes.py pad_row PICTURE ROW PAD         the air taxi's landing-pad picker lists the
                                                  pad named PAD in its row ROW (from 1)
    hud_probes.py air_status PICTURE PAD          the air taxi's status chip says the ride goes
                                                  to the pad named PAD
    hud_probes.py invitation PICTURE TITLE        the city game invitation pop-up asks to join
                                                  the game TITLE, not another
    hud_probes.py invitation_join PICTURE         prints where the pop-up's JOIN NOW button is
    hud_probes.py guidance PICTURE STATE [METRES] the join guidance card's line beside its arrow
                                                  gives the STATE (walk, with the METRES to go,
                                                  reached, requesting, retry, enrolled)
    hud_probes.py notice PICTURE CODE             the place card's notice gives the sentence of
                                                  the reply CODE (POLICE_CAUGHT, ...), no other
    hud_probes.py stage|result_card|jobs_panel|beacon PICTURE
                                                  the screen series' probes (series_probes.py)
    hud_probes.py prompt PICTURE TEXT             the first prompt chip's label reads TEXT
                                                  rather than another prompt's
    hud_probes.py reward PICTURE CREDITS          a city game's reward card names CREDITS
                                                  rather than another reward of a round

Texts are read by likeness to the text drawn in the game's own font, against the texts a fault
would show instead. A probe exits 0 when it finds what it looks for and 1 when not; with
--expect-miss first, it exits 0 only where it does not find it (as on a picture without the
thing), so that a probe's own tests show it fails there. Where $KOVALI_PROBE_TEXTS names a
folder, the texts drawn to compare are kept there for the later probes of the same run.
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.environ.get("KOVALI_SCRIPT_SUPPORT", os.path.dirname(__file__)))
from png_pixels import read_rgb  # noqa: E402

import series_probes  # noqa: E402


class Picture:
    """A screen, or a cut of one, read by the screen's own coordinates. A cut named
    NAME_atXxY_everyN.png keeps every N-th pixel each way from (X, Y) only, for a probe that
    reads no others."""

    def __init__(self, path):
        (self.width, self.height), self.rows = read_rgb(path)
        at = re.search(r"_at(\d+)x(\d+)(?:_every(\d+))?\.png$", path)
        self.x0, self.y0 = (int(at.group(1)), int(at.group(2))) if at else (0, 0)
        self.step = int(at.group(3)) if at and at.group(3) else 1

    def pixel(self, x, y):
        (x, dx), (y, dy) = divmod(x - self.x0, self.step), divmod(y - self.y0, self.step)
        if dx or dy or not (0 <= x < self.width and 0 <= y < self.height):
            raise ValueError(f"({x * self.step + dx + self.x0}, {y * self.step + dy + self.y0})"
                             " is not in the picture")
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]


# The opponent card at the top of the screen: its bar's track runs from x 552 to 797 along the
# rows 56 to 62, over the card's dark panel.
BAR_LEFT, BAR_RIGHT, BAR_ROWS = 552, 797, (56, 59, 62)


def bar_filled(c):
    return c[1] > c[0] + 50 and c[1] > 120


def opponent_bar(picture):
    """The share of the opponent card's bar that is filled, or None where no card shows (the
    panel dark at both ends of the track)."""
    for y in BAR_ROWS:
        for x in (BAR_LEFT - 6, BAR_RIGHT + 6):
            if max(picture.pixel(x, y)) > 70:
                return None
    ends = []
    for y in BAR_ROWS:
        filled = [x for x in range(BAR_LEFT, BAR_RIGHT) if bar_filled(picture.pixel(x, y))]
        ends.append(max(filled) + 1 if filled else BAR_LEFT)
    return (sorted(ends)[1] - BAR_LEFT) / (BAR_RIGHT - BAR_LEFT)


# The game's two faces: bold for the HUD's figures and titles, medium for its other texts.
FONTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                     "third_party", "fonts", "node_modules", "@expo-google-fonts", "chakra-petch")
BOLD = os.path.join(FONTS, "700Bold", "ChakraPetch_700Bold.ttf")
MEDIUM = os.path.join(FONTS, "500Medium", "ChakraPetch_500Medium.ttf")


def ink(picture, box, test, step=1):
    """The pixels in the box that pass the test, as offsets from their bounding box, and that
    box's width and height; None where none passes. With a step, every step-th pixel each way
    is read, the offsets counted in steps."""
    x0, y0, x1, y1 = box
    found = [((x - x0) // step, (y - y0) // step) for y in range(y0, y1, step)
             for x in range(x0, x1, step) if test(picture.pixel(x, y))]
    if not found:
        return None
    left, top = min(x for x, _ in found), min(y for _, y in found)
    width = max(x for x, _ in found) - left + 1
    height = max(y for _, y in found) - top + 1
    return {(x - left, y - top) for x, y in found}, width, height


def rendered(arguments):
    """The picture ImageMagick's convert makes of the arguments, read. A run names a folder of
    its own in $KOVALI_PROBE_TEXTS, where each picture is kept for its later probes: it probes
    the same few texts at the same sizes over and over."""
    folder = os.environ.get("KOVALI_PROBE_TEXTS")
    if not folder:
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "text.png")
            subprocess.run(["convert", *arguments, "png24:" + path], check=True)
            return read_rgb(path)
    key = hashlib.sha1("\0".join(arguments).encode()).hexdigest()
    kept = os.path.join(folder, f"text-{key}.png")
    if not os.path.exists(kept):
        made = f"{kept}.{os.getpid()}"
        subprocess.run(["convert", *arguments, "png24:" + made], check=True)
        os.replace(made, kept)
    return read_rgb(kept)


def drawn(text, font, width, height):
    """The text in the font, fitted to width x height, as the set of its inked pixels."""
    (w, h), rows = rendered(["-background", "black", "-fill", "white", "-font", font,
                             "-pointsize", "60", "label:" + text, "-trim", "+repage", "-resize",
                             f"{width}x{height}!", "-depth", "8", "-quality", "11"])
    return {(x, y) for y in range(h) for x in range(w) if rows[y][3 * x] > 110}


def lines(pixels):
    """The inked pixels split into lines of text, top to bottom, at rows of no ink at least
    three high (the dot of an i stands closer to its stem), each as offsets from its own box
    with that box's width and height."""
    in_row = {}
    for x, y in pixels:
        in_row.setdefault(y, []).append(x)
    rows = sorted(in_row)
    bands, start = [], rows[0]
    for above, below in zip(rows, rows[1:]):
        if below - above > 3:
            bands.append((start, above))
            start = below
    bands.append((start, rows[-1]))
    out = []
    for top, bottom in bands:
        band = [(x, y) for y in rows if top <= y <= bottom for x in in_row[y]]
        left = min(x for x, _ in band)
        out.append(({(x - left, y - top) for x, y in band},
                    max(x for x, _ in band) - left + 1, bottom - top + 1))
    return out


def drawn_wrapped(text, font, wrap):
    """The text in the font at the game's 14 px, wrapped into lines as a label `wrap` pixels
    wide wraps it, as its inked pixels."""
    (w, h), rows = rendered(["-background", "black", "-fill", "white", "-font", font,
                             "-pointsize", "14", "-size", f"{wrap}x", "caption:" + text, "-trim",
                             "+repage", "-depth", "8", "-quality", "11"])
    return {(x, y) for y in range(h) for x in range(w) if rows[y][3 * x] > 110}


def wrapped_likeness(seen, text, font, wrap):
    """The likeness of ink in lines (the ink split by lines()) to the text wrapped as wide: each
    line of the drawn text fitted to the box of the ink's line; none where the two break into
    different numbers of lines."""
    made = lines(drawn_wrapped(text, font, wrap))
    if len(seen) != len(made):
        return 0.0
    common = either = 0
    for (ink_line, w, h), (text_line, tw, th) in zip(seen, made):
        fitted = {(x, y) for y in range(h) for x in range(w)
                  if (x * tw // w, y * th // h) in text_line}
        common += len(ink_line & fitted)
        either += len(ink_line | fitted)
    return common / either


def glyphs(pixels):
    """The inked pixels split into glyphs, left to right: the pieces of ink that touch (a
    comma tucked under the next digit is a glyph of its own), each as offsets from its own box
    with that box's width and height."""
    left, pieces = set(pixels), []
    while left:
        piece, todo = set(), [left.pop()]
        while todo:
            x, y = todo.pop()
            piece.add((x, y))
            for near in [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]:
                if near in left:
                    left.remove(near)
                    todo.append(near)
        pieces.append(piece)
    out = []
    for piece in sorted(pieces, key=lambda p: min(p)):
        x0, y0 = min(x for x, _ in piece), min(y for _, y in piece)
        out.append(({(x - x0, y - y0) for x, y in piece}, max(x for x, _ in piece) - x0 + 1,
                    max(y for _, y in piece) - y0 + 1))
    return out


def figure_likeness(pixels, text, font):
    """The likeness of ink to a figure drawn in the font, glyph by glyph: each drawn glyph
    fitted to the box of the ink's glyph in its place, so that one digit in the middle of a
    figure weighs as much as its own pixels and no other glyph's place shifts with it; none
    where the two hold different numbers of glyphs."""
    (w, h), rows = rendered(["-background", "black", "-fill", "white", "-font", font,
                             "-pointsize", "60", "label:" + text, "-trim", "+repage", "-depth",
                             "8", "-quality", "11"])
    made = glyphs({(x, y) for y in range(h) for x in range(w) if rows[y][3 * x] > 110})
    seen = glyphs(pixels)
    if len(seen) != len(made):
        return 0.0
    common = either = 0
    for (ink, w, h), (glyph, gw, gh) in zip(seen, made):
        fitted = {(x, y) for y in range(h) for x in range(w)
                  if ((2 * x + 1) * gw // (2 * w), (2 * y + 1) * gh // (2 * h)) in glyph}
        common += len(ink & fitted)
        either += len(ink | fitted)
    return common / either


def figure_read(pixels, font):
    """The figure the ink reads as, glyph by glyph: each glyph taken as the digit or comma
    drawn in the font that is most like it (figure_likeness)."""
    return "".join(max("0123456789,", key=lambda c: figure_likeness(glyph, c, font))
                   for glyph, _, _ in glyphs(pixels))


def figure_reads(picture, box, test, font, text, rivals):
    """reads() for a figure, compared glyph by glyph (figure_likeness), which reads only where
    each of its glyphs reads as the text's own: a figure still counting towards the text reads
    as no rival of it, nor as the text."""
    found = ink(picture, box, test)
    if found is None:
        return False, {}
    scores = {candidate: figure_likeness(found[0], candidate, font)
              for candidate in [text, *rivals]}
    read = figure_read(found[0], font)
    return verdict(scores, text)[0] and read == text, {**scores, f"read {read}": 1.0}


# The least likeness of a text read, and its least lead over every rival: ink that is like
# nothing in particular reads as no text at all.
LIKENESS, MARGIN = 0.3, 0.02


def reads(picture, box, test, font, text, rivals, wrap=None):
    """Whether the ink in the box is more like the text drawn in the font than like any of the
    rivals: the share of pixels that the ink and the drawn text have in common. With `wrap`,
    the texts are wrapped as a label that wide, and compared line by line."""
    return ink_reads(ink(picture, box, test), font, text, rivals, wrap)


def ink_reads(found, font, text, rivals, wrap=None):
    """reads() on ink already found; `wrap` may also be several widths, each text then taken at
    the one it is most like at."""
    if found is None:
        return False, {}
    pixels, width, height = found
    seen = lines(pixels) if wrap is not None else None

    def likeness(candidate):
        if isinstance(wrap, tuple):
            return max(wrapped_likeness(seen, candidate, font, w) for w in wrap)
        if wrap is not None:
            return wrapped_likeness(seen, candidate, font, wrap)
        other = drawn(candidate, font, width, height)
        return len(pixels & other) / len(pixels | other)

    return verdict({candidate: likeness(candidate) for candidate in [text, *rivals]}, text)


def verdict(scores, text):
    """Whether the text reads clearly over every rival, and the scores."""
    rivals = [v for candidate, v in scores.items() if candidate != text]
    clear = scores[text] >= LIKENESS and all(v + MARGIN < scores[text] for v in rivals)
    return clear, scores


def reads_lines(picture, box, test, font, pitch, text, rivals, step=1):
    """reads() for texts of several lines (split at a line break), each `pitch` rows below the
    one before: each line of ink is compared with that line of a text, and a text's likeness is
    the mean of its lines'. The ink is cut between lines at the empty row nearest to where the
    pitch puts the next line, so that descenders stay with their line. With a step, every
    step-th pixel each way is read, and the pitch is counted in steps."""
    found = ink(picture, box, test, step)
    count = text.count("\n") + 1
    if found is None:
        return False, {}
    inked = {y for _, y in found[0]}
    cuts = [0]
    for k in range(1, count):
        near = [y for y in range(k * pitch - pitch // 3, k * pitch + pitch // 3 + 1)
                if y not in inked]
        cuts.append(min(near, key=lambda y: abs(y - k * pitch)) if near else k * pitch)
    cuts.append(found[2])
    lines = []
    for k in range(count):
        part = {(x, y) for x, y in found[0] if cuts[k] <= y < cuts[k + 1]}
        if not part:
            return False, {}
        left, top = min(x for x, _ in part), min(y for _, y in part)
        width = max(x for x, _ in part) - left + 1
        height = max(y for _, y in part) - top + 1
        lines.append(({(x - left, y - top) for x, y in part}, width, height))

    def likeness(candidate):
        texts = candidate.split("\n")
        if len(texts) != count:
            return 0.0
        shares = []
        for (pixels, width, height), line in zip(lines, texts):
            other = drawn(line, font, width, height)
            shares.append(len(pixels & other) / len(pixels | other))
        return sum(shares) / count

    return verdict({candidate: likeness(candidate) for candidate in [text, *rivals]}, text)


def split_at_widest_gap(found):
    """The ink left and right of its widest run of empty columns, each as ink() gives it; None
    where the ink has no gap."""
    pixels, width, _ = found
    inked = sorted({x for x, _ in pixels})
    gaps = [(b - a, a, b) for a, b in zip(inked, inked[1:]) if b - a > 1]
    if not gaps:
        return None
    _, left_end, right_start = max(gaps)

    def part(keep):
        kept = {(x, y) for x, y in pixels if keep(x)}
        left, top = min(x for x, _ in kept), min(y for _, y in kept)
        right, bottom = max(x for x, _ in kept), max(y for _, y in kept)
        return ({(x - left, y - top) for x, y in kept}, right - left + 1, bottom - top + 1)

    return part(lambda x: x <= left_end), part(lambda x: x >= right_start)


# The purse's figure, in gold, beside the coin at the top left.
PURSE_BOX = (250, 84, 322, 110)


def gold(c):
    return c[0] > 180 and c[1] > 140 and c[2] < 110


def credits(amount):
    return f"{amount:,}"


def purse(picture, amount, charge):
    """Whether the purse reads the amount rather than the amount with the charge (a fare, a
    fine) not taken or taken twice: figures that differ in a digit or two, told apart glyph by
    glyph, so that a purse still counting towards the amount does not read as it yet."""
    rivals = [credits(r) for r in (amount + charge, amount - charge) if r >= 0]
    return figure_reads(picture, PURSE_BOX, gold, BOLD, credits(amount), rivals)


# The mission line at the top right: the mission's name in white, its count after it.
COUNT_BOX = (960, 46, 1012, 70)


def white(c):
    return min(c) > 170


def mission_count(picture, count):
    done, of = (int(v) for v in count.split("/"))
    rivals = [f"{k}/{of}" for k in range(of + 1) if k != done]
    return reads(picture, COUNT_BOX, white, BOLD, count, rivals)


# The whole mission line: the mission's name, two spaces, and its count where it has one.
LINE_BOX = (860, 46, 1140, 70)
MISSIONS = ["Signal Theft", "Skyline Courier", "Blackout Run", "Paper Trail", "Block Sprint",
            "Hot Delivery", "Ghost Grid", "Road Swarm", "Drone Nest"]


def mission_line(picture, name, count=None):
    """Whether the mission line reads the mission's name rather than another mission's and,
    where given, after the widest gap the count DONE/OF rather than another count of OF."""
    found = ink(picture, LINE_BOX, white)
    names = [other for other in MISSIONS if other != name]
    if count is None or found is None:
        return ink_reads(found, BOLD, name, names)
    parts = split_at_widest_gap(found)
    if parts is None:
        return False, {}
    named, scores = ink_reads(parts[0], BOLD, name, names)
    done, of = (int(v) for v in count.split("/"))
    counted, count_scores = ink_reads(parts[1], BOLD, count,
                                      [f"{k}/{of}" for k in range(of + 1) if k != done])
    return named and counted, {**scores, **count_scores}


# The result card at the top middle: its label in cyan, the reason or the reward under the
# mission's name in gold.
LABEL_BOX, REASON_BOX = (440, 146, 840, 168), (440, 210, 840, 236)
LABELS = {"complete": "MISSION COMPLETE", "failed": "MISSION FAILED"}
REASONS = {
    "LEFT": "You left the mission.",
    "DOWN": "Your health ran out.",
    "FELL": "You fell.",
    "CAUGHT": "Seen three times.",
    "SWALLOWED": "The plasma reached you.",
    "TIME_EXPIRED": "Out of time.",
    "OTHER": "The run ended.",
}


def cyan(c):
    return c[2] > 170 and c[1] > 150 and c[0] < 150


def result_label(picture, outcome):
    rivals = [label for key, label in LABELS.items() if key != outcome]
    return reads(picture, LABEL_BOX, cyan, MEDIUM, LABELS[outcome], rivals)


def result_reason(picture, reason):
    rivals = [text for key, text in REASONS.items() if key != reason]
    return reads(picture, REASON_BOX, gold, MEDIUM, REASONS[reason], rivals)


# The place card's notice at the top left, in pink, one line under the card's visa line: the
# sentences the game gives the street's police and hacking replies.
NOTICE_BOX = (28, 282, 440, 310)
NOTICES = {
    "POLICE_SENT": "Your hacking was noticed. A police drone is coming for you.",
    "POLICE_LOST": "The police drone has lost you.",
    "POLICE_IDENTIFIED": "The drone has identified you. An officer is coming to arrest you.",
    "POLICE_CAUGHT": "You are under arrest. You are fined, and your hacking is locked.",
    "POLICE_BEATEN": "The officer is down. You are free of them, for now.",
    "POLICE_JAMMED": "Police drone jammed for a few seconds. That will not be forgotten.",
    "HACK_LOCKED": "Your hacking is locked: the police caught you. It comes back by itself.",
}


def pink(c):
    return c[0] > 150 and c[0] > c[1] + 60 and c[2] > 100


def notice(picture, code):
    rivals = [text for key, text in NOTICES.items() if key != code]
    return reads(picture, NOTICE_BOX, pink, MEDIUM, NOTICES[code], rivals)


# The air taxi's landing-pad picker in the middle of the top: each row's pad name in white, rows
# 32 px apart from the first at the top, the ride's fare after it in grey-blue. The status chip
# above it: its headline in cyan.
PADS = ["Main Street", "Old Town", "Harbour", "Skyline Tower", "Airfield"]
PAD_ROW_BOX, PAD_ROW_STEP = (480, 170, 690, 194), 32
AIR_STATUS_BOX = (452, 72, 828, 92)
AIR_HEADLINES = ["AIR TAXI WAITING", "AIR TAXI ON ITS WAY"]


def pad_row(picture, row, name):
    x0, y0, x1, y1 = PAD_ROW_BOX
    dy = PAD_ROW_STEP * (row - 1)
    rivals = [pad for pad in PADS if pad != name]
    return reads(picture, (x0, y0 + dy, x1, y1 + dy), white, MEDIUM, name, rivals)


def air_status(picture, name):
    rivals = [f"TO {pad.upper()}" for pad in PADS if pad != name] + AIR_HEADLINES
    return reads(picture, AIR_STATUS_BOX, cyan, MEDIUM, f"TO {name.upper()}", rivals)


# The city game invitation pop-up at the bottom right: its question in white over two lines,
# 26 px apart, the buttons' labels in white further down. The join guidance card at the top
# left: the line beside its arrow in white, two lines 16 px apart. The question is read at every
# other pixel each way.
INVITATION_BOX, INVITATION_PITCH = (910, 382, 1232, 438), 13
INVITATION_BUTTONS_BOX = (905, 470, 1100, 600)  # clear of the companion's card
CLASSIC_GAMES = ["Neon Signal", "Checkpoint Sprint", "Signal Hunt", "Safe Colour",
                 "Memory Circuit", "Pulse Timing", "Code Breaker", "Beacon Control",
                 "Courier Dash", "Hazard Lanes", "Rhythm Steps", "Team Relay"]
GUIDANCE_BOX, GUIDANCE_PITCH = (86, 209, 266, 245), 16
GUIDANCE = {
    "walk": "{} m to the venue\nFollow the cyan beacon",
    "reached": "VENUE REACHED\nRequesting enrollment on foot",
    "requesting": "REQUESTING JOIN\nAwaiting server confirmation",
    "retry": "NOT ENROLLED\nRETRY JOIN \u00b7 J",
    "enrolled": "Enrolled \u00b7 Stay near the start\nP | Game details",
}


def question(title):
    """The pop-up's question, broken where the game breaks it: before the title's last word."""
    first, _, last = title.rpartition(" ")
    return f"Do you want to join game {first}\n{last}?"


def invitation(picture, title):
    rivals = [question(other) for other in CLASSIC_GAMES if other != title]
    return reads_lines(picture, INVITATION_BOX, white, MEDIUM, INVITATION_PITCH, question(title),
                       rivals, step=2)


def invitation_join(picture):
    """The middle of the left end of the lowest white line in the pop-up: the JOIN NOW button's
    label, as x and y; None where no label shows."""
    found = [(x, y) for x, y in box_points(INVITATION_BUTTONS_BOX) if white(picture.pixel(x, y))]
    if not found:
        return None
    bottom = max(y for _, y in found)
    line = [(x, y) for x, y in found if y > bottom - 12]
    return min(x for x, _ in line) + 20, (min(y for _, y in line) + bottom) // 2


def box_points(box):
    x0, y0, x1, y1 = box
    return ((x, y) for y in range(y0, y1) for x in range(x0, x1))


def guidance(picture, state, metres="20"):
    texts = {key: text.format(metres if key == "walk" else None) for key, text in GUIDANCE.items()}
    if state != "walk":
        texts["walk"] = GUIDANCE["walk"].format(metres)
    rivals = [text for key, text in texts.items() if key != state]
    return reads_lines(picture, GUIDANCE_BOX, white, MEDIUM, GUIDANCE_PITCH, texts[state], rivals)

# The prompt row above the bottom middle: chips side by side, each a key's cyan cap and its
# label in white, the first chip the prompt of what the player stands at.
PROMPT_ROW = (560, 640, 1160, 760)
PROMPTS = [
    "Get in the car",
    "Buy Armour Plate for 150 credits: 100 more health in the next mission you start.",
    "Buy Grapple Line for 90 credits: A longer grapple line for ten minutes.",
    "Drone Nest: go to the glowing post at the back of the shop",
    "Start mission: Drone Nest",
    "Start mission: Hot Delivery",
    "Leave the car",
    "Grapple",
    "Free the pointer",
    "Keys and how to play",
    "Phone: map, games, air taxi",
]


def cap_cyan(c):
    return c[2] > 200 and c[1] > 180 and c[0] < 120


def first_label_box(picture):
    """The box of the first chip's label: the white ink right of its key's cap (the first run of
    columns that are cyan for at least ten rows, at least ten columns wide), up to the first
    stretch of 20 columns without any, which parts two chips; None where no cap shows. A cut
    of a screen is read where it covers the row."""
    x0, y0, x1, y1 = PROMPT_ROW
    x0, y0 = max(x0, picture.x0), max(y0, picture.y0)
    x1, y1 = min(x1, picture.x0 + picture.width), min(y1, picture.y0 + picture.height)
    tall = [x for x in range(x0, x1)
            if sum(1 for y in range(y0, y1) if cap_cyan(picture.pixel(x, y))) >= 10]
    runs = []
    for x in tall:
        if runs and x == runs[-1][1] + 1:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    cap = next((r for r in runs if r[1] - r[0] >= 9), None)
    if cap is None:
        return None
    left = cap[1] + 2
    right = left
    # The chip's dark panel shows between the label's strokes along the cap's rows; a column
    # without it is past the chip, where a bright street may show white.
    rows = [y for y in range(y0, y1) if cap_cyan(picture.pixel(cap[0] + 1, y))]
    for x in range(left, x1):
        if not any(max(picture.pixel(x, y)) < 90 for y in rows):
            break
        if any(white(picture.pixel(x, y)) for y in range(y0, y1)):
            right = x + 1
        elif x - right >= 20:
            break
    return (left, y0, right, y1)


def without_edge(found):
    """The ink less what the box caught beyond a chip's label: the chip's lower edge, as beside
    the first minute's chips a label wrapped into three lines reaches down to it, and bits of a
    bright street seen above or below a chip. Each is a first or last band of ink beyond a gap,
    at most five rows high: no line of a label's text is so low."""
    pixels = found[0]
    while True:
        rows = sorted({y for _, y in pixels})
        gaps = [(above, below) for above, below in zip(rows, rows[1:]) if below - above > 3]
        if not gaps:
            break
        if rows[-1] - gaps[-1][1] < 5:
            pixels = {(x, y) for x, y in pixels if y < gaps[-1][1]}
        elif gaps[0][0] - rows[0] < 5:
            pixels = {(x, y) for x, y in pixels if y > gaps[0][0]}
        else:
            break
    if pixels == found[0]:
        return found
    left, top = min(x for x, _ in pixels), min(y for _, y in pixels)
    return ({(x - left, y - top) for x, y in pixels}, max(x for x, _ in pixels) - left + 1,
            max(y for _, y in pixels) - top + 1)


def prompt(picture, text):
    """Whether the first prompt chip's label reads the text rather than another prompt's."""
    box = first_label_box(picture)
    found = ink(picture, box, white) if box is not None else None
    if found is None:
        return False, {}
    label = without_edge(found)
    rivals = [p for p in PROMPTS if p != text]
    # A long label wraps at the chip's width; the drawn texts wrap where it does. A chip beside
    # others is narrow, and its label's widest line tells its width better than the gap after it.
    return ink_reads(label, MEDIUM, text, rivals, wrap=(box[2] - box[0] + 4, label[1] + 4))


# A city game's reward card at the right: the credits paid in large gold figures under the
# game's title.
REWARD_BOX = (931, 160, 1239, 212)
# What a round pays: the first three places, any other finish, and taking part.
ROUND_REWARDS = (300, 200, 150, 100, 40)


def reward(picture, amount):
    rivals = [f"+{r} credits" for r in ROUND_REWARDS if r != amount]
    return reads(picture, REWARD_BOX, gold, MEDIUM, f"+{amount} credits", rivals)


TEXT_PROBES = {
    "invitation": lambda picture, args: invitation(picture, args[0]),
    "guidance": lambda picture, args: guidance(picture, *args),
    "pad_row": lambda picture, args: pad_row(picture, int(args[0]), args[1]),
    "air_status": lambda picture, args: air_status(picture, args[0]),
    "notice": lambda picture, args: notice(picture, args[0]),
    "prompt": lambda picture, args: prompt(picture, args[0]),
    "purse": lambda picture, args: purse(picture, int(args[0]), int(args[1])),
    "mission_count": lambda picture, args: mission_count(picture, args[0]),
    "mission_line": lambda picture, args: mission_line(picture, *args),
    "result_label": lambda picture, args: result_label(picture, args[0]),
    "result_reason": lambda picture, args: result_reason(picture, args[0]),
    "reward": lambda picture, args: reward(picture, int(args[0])),
}


def run(argv):
    """0: found, 1: not found, 2: the probe could not look (no such probe, no picture, or one
    that does not cover what the probe reads)."""
    try:
        return look(argv[1], Picture(argv[2]), argv[3:])
    except (OSError, AssertionError, ValueError, IndexError, KeyError) as error:
        print(f"{argv[1]}: cannot look: {error!r}")
        return 2


# The courier drone hovering ahead of the player, about the middle of the screen: found by its
# yellow parcel under it. The hack's link ends in a glowing green node just short of the drone,
# bigger than the drone's own green eye. Every other pixel each way is read.
DRONE_SEARCH, STEP = (540, 220, 740, 400), 2
LINK_REACH, LINK_PIXELS = 40, 75


def parcel(c):
    return c[0] > 220 and 180 < c[1] < 225 and c[2] < 50


def glow(c):
    return c[1] > 180 and c[1] > c[0] + 100 and c[1] > c[2] + 60


def hack_link(picture):
    """The box around the drone (from its parcel) and the link's green pixels in it; None where
    no drone shows."""
    x0, y0, x1, y1 = DRONE_SEARCH
    found = [(x, y) for y in range(y0, y1, STEP) for x in range(x0, x1, STEP)
             if parcel(picture.pixel(x, y))]
    if len(found) < 25:
        return None
    left, right = min(x for x, _ in found), max(x for x, _ in found)
    top, bottom = min(y for _, y in found), max(y for _, y in found)
    box = (max(x0, left - LINK_REACH), max(y0, top - LINK_REACH),
           min(x1, right + LINK_REACH), bottom)
    lit = sum(1 for y in range(box[1], box[3], STEP) for x in range(box[0], box[2], STEP)
              if glow(picture.pixel(x, y)))
    return box, lit


# The screen series' probes, each true where the screen shows what it looks for.
SCENE_PROBES = {
    "stage": series_probes.stage,
    "result_card": series_probes.result_card,
    "jobs_panel": series_probes.jobs_panel,
    "beacon": series_probes.beacon,
}


def look(probe, picture, args):
    if probe in SCENE_PROBES:
        shown = SCENE_PROBES[probe](picture)
        print(f"{probe}: {'shown' if shown else 'not shown'}")
        return 0 if shown else 1
    if probe == "invitation_join":
        at = invitation_join(picture)
        print("no button" if at is None else f"{at[0]} {at[1]}")
        return 0 if at is not None else 1
    if probe == "hack_link":
        seen = hack_link(picture)
        print("hack link: " + ("no drone" if seen is None else f"{seen[1]} lit at {seen[0]}"))
        return 0 if seen is not None and seen[1] >= LINK_PIXELS else 1
    if probe == "opponent_bar":
        health = int(args[0])
        filled = opponent_bar(picture)
        print(f"opponent bar: {'no card' if filled is None else f'{filled:.3f}'}, health {health}")
        return 0 if filled is not None and abs(filled - health / 100) <= 0.03 else 1
    if probe in TEXT_PROBES:
        read, scores = TEXT_PROBES[probe](picture, args)
        print(f"{probe}: " + ", ".join(f"{t!r} {v:.3f}" for t, v in scores.items()))
        return 0 if read else 1
    print(f"no such probe: {probe}")
    return 2


def main(argv, run=run):
    """Runs a probe (by `run`, this file's own by default), or with --expect-miss first its
    test on a picture without the thing."""
    expect_miss = len(argv) > 1 and argv[1] == "--expect-miss"
    found = run(argv[1:] if expect_miss else argv)
    if expect_miss:
        return 0 if found == 1 else 1
    return found


if __name__ == "__main__":
    sys.exit(main(sys.argv))
