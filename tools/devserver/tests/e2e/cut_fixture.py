"""Cuts a probe's fixture out of a run's screen: the box X0 Y0 X1 Y1, every STEP-th pixel each
way, written as NAME_atX0xY0.png (or NAME_atX0xY0_everySTEP.png), which hud_probes.Picture
reads back by the screen's own coordinates.

    cut_fixture.py SCREEN NAME X0 Y0 X1 Y1 [STEP]
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.environ.get("KOVALI_SCRIPT_SUPPORT", os.path.dirname(__file__)))
from png_pixels import read_rgb  # noqa: E402


def write_rgb(path, width, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    screen, name = argv[1], argv[2]
    x0, y0, x1, y1 = (int(v) for v in argv[3:7])
    step = int(argv[7]) if len(argv) > 7 else 1
    _, rows = read_rgb(screen)
    cut = []
    for row in rows[y0:y1:step]:
        cut.append(b"".join(bytes(row[3 * x:3 * x + 3]) for x in range(x0, x1, step)))
    suffix = f"_every{step}" if step > 1 else ""
    path = f"{name}_at{x0}x{y0}{suffix}.png"
    write_rgb(path, len(range(x0, x1, step)), cut)
    print(path)


if __name__ == "__main__":
    main(sys.argv)
