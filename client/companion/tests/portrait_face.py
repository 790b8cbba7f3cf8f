"""Whether a picture of the companion's portrait shows a face: the skin-coloured head filling the
portrait's upper part with dark eyes in it, and no shirt up there. A portrait aimed too low shows
the neck and the shirt where the face belongs; one not drawn yet shows only its clear colour.

Usage as a program: portrait_face.py PICTURE LEFT TOP RIGHT BOTTOM; exits 0 for a face, 1 for a
picture without one and 2 for a portrait that holds nothing but its clear colour yet.
"""
import sys

from png_pixels import box_pixels, pixel, read_rgb

CLEAR = (6, 11, 20)


def skin(p):
    # The head's warm brown: red above green above blue, both lit and in shade.
    return p[0] > 90 and p[0] > p[1] + 15 and p[1] > p[2] + 10


def eye(p):
    # The pupils: near black and grey, unlike the blue-black hair and clear colour.
    return max(p) < 50 and abs(p[0] - p[2]) <= 6


def shirt(p):
    return p[2] > p[0] + 40 and p[2] > 70


def cleared(p):
    return all(abs(a - b) <= 4 for a, b in zip(p, CLEAR))


def card(p):
    """The companion widget's fill around the portrait, sRGB (0.075, 0.05, 0.17) at alpha 0.95."""
    return abs(p[0] - 26) <= 10 and abs(p[1] - 19) <= 10 and abs(p[2] - 50) <= 12


def judge(rows, box):
    """(verdict, measures) for the portrait inside box = (left, top, right, bottom): 0 a face,
    1 no face, 2 nothing drawn yet (no widget around the box, or only the clear colour in it)."""
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    upper = range(top, top + height * 6 // 10)
    if not card(pixel(rows, left - 4, top + height // 2)):
        return 2, f"no companion widget left of the portrait: {pixel(rows, left - 4, top + height // 2)}"
    picture = box_pixels(rows, box)
    if sum(cleared(p) for p in picture) > 0.97 * len(picture):
        return 2, "only the clear colour"
    head = box_pixels(rows, (left, top, right, upper.stop))
    skin_share = sum(skin(p) for p in head) / len(head)
    shirt_share = sum(shirt(p) for p in head) / len(head)
    # An eye pixel counts with skin on both sides of it on its row, within an eighth of the
    # portrait's width: inside the face, not at its edge.
    reach = max(3, width // 8)
    eyes = 0
    for y in upper:
        line = [pixel(rows, x, y) for x in range(left, right)]
        for i, p in enumerate(line):
            if eye(p) and any(skin(q) for q in line[max(0, i - reach):i]) and any(
                    skin(q) for q in line[i + 1:i + 1 + reach]):
                eyes += 1
    least_eyes = max(8, width * height * 3 // 1000)
    measures = (f"skin {skin_share:.2f} of the upper part, shirt {shirt_share:.3f}, "
                f"eye pixels {eyes} (at least {least_eyes})")
    face = skin_share >= 0.35 and shirt_share <= 0.02 and eyes >= least_eyes
    return (0 if face else 1), measures


if __name__ == "__main__":
    _, shown = read_rgb(sys.argv[1])
    verdict, measures = judge(shown, tuple(int(v) for v in sys.argv[2:6]))
    print(measures)
    sys.exit(verdict)
