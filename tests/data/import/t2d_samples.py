#!/usr/bin/python3
"""Writes small T2D files with the standard library only, apart from the reader under test.

write OUT FORMAT COMPRESSION EQUATION [FIELD=VALUE ...]
    three spectra of 8, 12 and 3 values in intensity format FORMAT (1 uint16, 2 int32, 3 float,
    4 double), compression COMPRESSION (1 none, 2 zlib) and calibration equation EQUATION (1 to 4);
    prints one "m/z intensity" line per point that the import keeps (Python's repr of the
    doubles): the mass from the calibration, points with no real mass left out, negative
    intensities as 0.
    FIELD=VALUE damages the file: headersize, signature, spectrumheadersize, trailersize,
    trailersignature, count (file header and trailer fields); spectrumsignature, blocklength,
    valuecount, format, compression, equation (first spectrum's header); cut (bytes cut off the
    first spectrum's zlib block); size (the file cut to this many bytes).
batch
    one write per line of the standard input ("OUT FORMAT COMPRESSION EQUATION [FIELD=VALUE
    ...]"), its points into OUT.points
"""
import math
import struct
import sys
import zlib

FILE_SIGNATURE = 0xA55A1234
TRAILER_SIGNATURE = 0x5AA54321
SPECTRUM_SIGNATURE = 0x5A5A1243
TRAILER_SIZE = 32

INTENSITIES = {
    1: [0, 1, 65535, 300, 7, 40000, 2, 9],
    2: [-5, 0, 2147483647, 12, -2147483648, 77, 3, 1000],
    3: [-1.5, 0.1, 3.4e38, 2.25, 1e-30, 6.5, 0.0, 123.456],
    4: [-2.0, 0.1, 1e300, 2.5, 5e-324, 8.0, 17.125, 0.3],
}
PACK = {1: "<H", 2: "<i", 3: "<f", 4: "<d"}

# (time of the first channel, time step, t0, c1, c2, c3, c4) per spectrum.
CALIBRATIONS = [
    (10.0, 1.0, 2.0, 4.0, 0.01, 2.0, 0.5),
    (0.5, 0.25, 0.125, 8.0, 0.02, 2.0, -0.25),
    (3.0, 0.1, 0.0, 0.25, 0.001, 1e-05, 1.5),
]
COUNTS = [8, 12, 3]


def mass(equation, i, first, step, t0, c1, c2, c3, c4):
    """The calibration as the reader computes it, operation for operation; None without a real
    value."""
    t = i * step + first - t0
    try:
        if equation == 1:
            g = (1.0 - math.sqrt(1.0 - 4.0 * c2 * math.sqrt(c1) * t)) / (2.0 * c2)
            return g * g
        if equation == 2:
            x = math.sqrt(c1) * t
            root = x * (1.0 + c2 * x) * (1.0 + c3 * (x * x))
            return root * root
        g = (1.0 - math.sqrt(1.0 - 4.0 * c2 * math.sqrt(c1 / c3) * t)) / (2.0 * c2)
        m = c3 * (g * g)
        if equation == 4:
            rest = 1.0 - g * g
            m = m * (1.0 + c4 * (rest * rest * rest))
        return m
    except ValueError:
        return None


def write(out, fmt, compression, equation, damage, points):
    header = bytearray(164)
    header[0:4] = b"\xde\xad\xbe\xef"
    struct.pack_into("<H", header, 2, damage.get("headersize", 164))
    struct.pack_into("<I", header, 4, damage.get("signature", FILE_SIGNATURE))
    struct.pack_into("<H", header, 16, damage.get("spectrumheadersize", 320))
    struct.pack_into("<H", header, 18, damage.get("trailersize", TRAILER_SIZE))
    body = bytes(header)
    expected = []
    for s, (count, calibration) in enumerate(zip(COUNTS, CALIBRATIONS)):
        first, step, t0, c1, c2, c3, c4 = calibration
        values = [INTENSITIES[fmt][i % 8] for i in range(count)]
        data = b"".join(struct.pack(PACK[fmt], v) for v in values)
        block = zlib.compress(data) if compression == 2 else data
        spectrum = dict(damage) if s == 0 else {}
        if "cut" in spectrum:
            block = block[:-spectrum["cut"]]
        h = bytearray(320)
        struct.pack_into("<I", h, 4, spectrum.get("spectrumsignature", SPECTRUM_SIGNATURE))
        struct.pack_into("<H", h, 30, spectrum.get("format", fmt))
        struct.pack_into("<H", h, 32, spectrum.get("compression", compression))
        struct.pack_into("<i", h, 36, spectrum.get("valuecount", count))
        struct.pack_into("<i", h, 40, spectrum.get("blocklength", len(block)))
        struct.pack_into("<d", h, 44, first)
        struct.pack_into("<d", h, 52, step)
        struct.pack_into("<H", h, 184, spectrum.get("equation", equation))
        struct.pack_into("<5d", h, 188, t0, c1, c2, c3, c4)
        body += bytes(h) + block
        for i, packed in enumerate(struct.iter_unpack(PACK[fmt], data)):
            m = mass(equation, i, *calibration)
            if m is not None and math.isfinite(m):
                expected.append((m, max(float(packed[0]), 0.0)))
    trailer = bytearray(TRAILER_SIZE)
    struct.pack_into("<I", trailer, 2, damage.get("trailersignature", TRAILER_SIGNATURE))
    struct.pack_into("<i", trailer, 8, damage.get("count", len(COUNTS)))
    body += bytes(trailer)
    if "size" in damage:
        body = body[:damage["size"]]
    with open(out, "wb") as f:
        f.write(body)
    for m, intensity in expected:
        print(repr(m), repr(intensity), file=points)


def write_arguments(arguments, points):
    damage = {}
    for item in arguments[4:]:
        key, value = item.split("=")
        damage[key] = int(value, 0)
    write(arguments[0], int(arguments[1]), int(arguments[2]), int(arguments[3]), damage, points)


def main():
    if len(sys.argv) >= 6 and sys.argv[1] == "write":
        write_arguments(sys.argv[2:], sys.stdout)
    elif len(sys.argv) == 2 and sys.argv[1] == "batch":
        for line in sys.stdin:
            if line.split():
                with open(line.split()[0] + ".points", "w") as points:
                    write_arguments(line.split(), points)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
