"""Cuts a probe's fixture out of a run's screen: the box X0 Y0 X1 Y1, every STEP-th pixel each
way, written as NAME_atX0xY0.png (or NAME_atX0xY0_everySTEP.png), which hud_probes.Picture
reads back by the screen's own coordinates. SCREEN may itself be such a cut (read by the
offset and step of its name), so that a fixture can be cut again without its run's screen.

    cut_fixture.py SCREEN NAME X0 Y0 X1 Y1 [STEP] [--keep KX0 KY0 KX1 KY1]...

A probe that counts over its whole box needs a cut of the whole box. With --keep boxes (in the
screen's coordinates) only the pixels inside one of them are the screen's: the rest of the cut
is painted a flat grey that no probe looks for, so that the cut stays the probe's box while it
carries only the part of the screen that the probe's test is about.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hud_probes import Picture  # noqa: E402

BLANK = (128, 128, 128)


def write_rgb(path, width, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def split_keeps(args):
    """The positional arguments and the --keep boxes after them."""
    if "--keep" not in args:
        return args, []
    first = args.index("--keep")
    keeps, rest = [], args[first:]
    while rest:
        if rest[0] != "--keep" or len(rest) < 5:
            raise SystemExit("--keep takes four numbers: KX0 KY0 KX1 KY1")
        keeps.append(tuple(int(v) for v in rest[1:5]))
        rest = rest[5:]
    return args[:first], keeps


def kept(keeps, x, y):
    return not keeps or any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in keeps)


def main(argv):
    args, keeps = split_keeps(argv[1:])
    if len(args) < 6:
        raise SystemExit(__doc__)
    screen, name = args[0], args[1]
    x0, y0, x1, y1 = (int(v) for v in args[2:6])
    step = int(args[6]) if len(args) > 6 else 1
    source = Picture(screen)
    xs, ys = range(x0, x1, step), range(y0, y1, step)
    cut = [b"".join(bytes(source.pixel(x, y) if kept(keeps, x, y) else BLANK) for x in xs)
           for y in ys]
    suffix = f"_every{step}" if step > 1 else ""
    path = f"{name}_at{x0}x{y0}{suffix}.png"
    write_rgb(path, len(xs), cut)
    print(path)


if __name__ == "__main__":
    main(sys.argv)
