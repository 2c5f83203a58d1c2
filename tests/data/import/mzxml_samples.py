#!/usr/bin/python3
"""Decodes and rewrites the peak lists of single-scan mzXML files with the standard library only,
apart from the readers under test.

points FILE          one "m/z intensity" line per point, in Python's repr of the doubles
mzdata FILE OUT      the points as mzData 1.05: 64-bit little-endian m/z, 32-bit big-endian
                     intensities
mzxml3 FILE OUT      the points as mzXML 3: zlib, contentType "m/z-int", 32-bit network order
"""
import base64
import re
import struct
import sys
import zlib


def points(path):
    text = open(path, encoding="latin-1").read()
    peaks = re.search(r"<peaks([^>]*)>([^<]*)</peaks>", text)
    attributes, data = peaks.group(1), peaks.group(2)
    precision = int(re.search(r'precision="(\d+)"', attributes).group(1))
    raw = base64.b64decode("".join(data.split()))
    if 'compressionType="zlib"' in attributes:
        raw = zlib.decompress(raw)
    code = "f" if precision == 32 else "d"
    values = struct.unpack(">%d%s" % (len(raw) // (precision // 8), code), raw)
    return list(zip(values[0::2], values[1::2]))


def write_mzdata(pairs, out):
    masses = base64.b64encode(struct.pack("<%dd" % len(pairs), *[m for m, _ in pairs]))
    intensities = base64.b64encode(struct.pack(">%df" % len(pairs), *[i for _, i in pairs]))
    with open(out, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<mzData version="1.05">\n'
                '<spectrumList count="1">\n<spectrum id="1"><spectrumDesc><spectrumSettings>'
                '<spectrumInstrument msLevel="1"/></spectrumSettings></spectrumDesc>\n'
                '<mzArrayBinary><data precision="64" endian="little" length="%d">%s</data>'
                '</mzArrayBinary>\n<intenArrayBinary><data precision="32" endian="big" '
                'length="%d">%s</data></intenArrayBinary>\n</spectrum>\n</spectrumList>\n'
                '</mzData>\n' % (len(pairs), masses.decode(), len(pairs), intensities.decode()))


def write_mzxml3(pairs, out):
    values = [v for pair in pairs for v in pair]
    packed = zlib.compress(struct.pack(">%df" % len(values), *values))
    with open(out, "w") as f:
        f.write('<?xml version="1.0" encoding="ISO-8859-1"?>\n<mzXML xmlns="http://sashimi.'
                'sourceforge.net/schema_revision/mzXML_3.0">\n<msRun scanCount="1">\n'
                '<scan num="1" msLevel="1" peaksCount="%d" retentionTime="PT0S">\n'
                '<peaks precision="32" byteOrder="network" contentType="m/z-int" '
                'compressionType="zlib" compressedLen="%d">%s</peaks>\n</scan>\n</msRun>\n'
                '</mzXML>\n' % (len(pairs), len(packed), base64.b64encode(packed).decode()))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    pairs = points(path)
    if mode == "points":
        for mass, intensity in pairs:
            print(repr(mass), repr(intensity))
    elif mode == "mzdata":
        write_mzdata(pairs, sys.argv[3])
    elif mode == "mzxml3":
        write_mzxml3(pairs, sys.argv[3])


main()
