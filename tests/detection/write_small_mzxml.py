#!/usr/bin/python3
"""Writes a small LC-MS run as mzXML with isotope features at known places, and its truth.

usage: write_small_mzxml.py OUTPUT.mzXML TRUTH.tsv
200 scans over 60-600 s; 60 features of charge 1-3, three isotopes each
(m/z + k x 1.00335 / z, heights x 0.6^k), Gaussian elution profiles; sparse
noise. The truth table has the header "mz rt width height charge".
"""
import base64
import math
import random
import struct
import sys
import zlib

SCANS = 200
FIRST, LAST = 60.0, 600.0
FEATURES = 60
SPACING = 1.00335


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    rng = random.Random(62)
    features = []
    for i in range(FEATURES):
        # Features on a grid of m/z and time, so that no two overlap.
        mz = 310.0 + 19.7 * i + rng.uniform(0.0, 3.0)
        rt = rng.uniform(FIRST + 60, LAST - 60)
        width = rng.uniform(8.0, 20.0)
        height = 10 ** rng.uniform(4.0, 6.0)
        charge = 1 + i % 3
        features.append((mz, rt, width, height, charge))
    with open(argv[1], "w", encoding="ascii") as truth:
        truth.write("mz\trt\twidth\theight\tcharge\n")
        for mz, rt, width, height, charge in features:
            truth.write("%.6f\t%.4f\t%.4f\t%.3f\t%d\n" % (mz, rt, width, height, charge))
    out = ['<?xml version="1.0" encoding="ISO-8859-1"?>\n',
           '<mzXML xmlns="http://sashimi.sourceforge.net/schema_revision/mzXML_3.0">\n',
           '<msRun scanCount="%d" startTime="PT60S" endTime="PT600S">\n' % SCANS]
    for i in range(SCANS):
        t = FIRST + (LAST - FIRST) * i / (SCANS - 1)
        peaks = [(rng.uniform(300.0, 1500.0), rng.expovariate(1.0 / 200)) for _ in range(50)]
        for mz, rt, width, height, charge in features:
            d = (t - rt) / width
            if abs(d) > 3:
                continue
            h = height * math.exp(-0.5 * d * d)
            for k in range(3):
                peaks.append((mz + k * SPACING / charge, h * 0.6 ** k))
        peaks.sort()
        data = b"".join(struct.pack(">ff", mz, intensity) for mz, intensity in peaks)
        packed = zlib.compress(data)
        out.append('<scan num="%d" msLevel="1" peaksCount="%d" retentionTime="PT%.3fS">\n'
                   % (i + 1, len(peaks), t))
        out.append('<peaks precision="32" byteOrder="network" pairOrder="m/z-int" '
                   'compressionType="zlib" compressedLen="%d">%s</peaks>\n</scan>\n'
                   % (len(packed), base64.b64encode(packed).decode("ascii")))
    out.append("</msRun>\n</mzXML>\n")
    with open(argv[0], "w", encoding="ascii") as f:
        f.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
