#!/usr/bin/python3
"""Decodes and rewrites the peak lists of single-scan mzXML files with the standard library only,
apart from the readers under test.

points FILE          one "m/z intensity" line per point, in Python's repr of the doubles
mzdata FILE OUT      the points as mzData 1.05: 64-bit little-endian m/z, 32-bit big-endian
                     intensities
mzxml3 FILE OUT      the points as mzXML 3: zlib, contentType "m/z-int", 32-bit network order
binrow FILE STEP     the width and the 16-bit row of the points binned on the single-precision
                     mass step: linear sharing between neighbouring bins, the two-pass rescale
tmppoints TMP        one "m/z intensity" line per point of a temporary parse file, read at its
                     byte offsets
tinymzdata MZML OUT  the two arrays of spectrum "S1" of an mzML file, copied as they stand into
                     mzData 1.05 (64-bit little-endian m/z, 32-bit little-endian intensities)
"""
import base64
import math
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


def binrow(pairs, step):
    s = struct.unpack("<f", struct.pack("<f", step))[0]
    pairs = [(m, max(i, 0.0)) for m, i in pairs]
    first = math.floor(min(m for m, _ in pairs) / s)
    width = math.ceil(max(m for m, _ in pairs) / s) - first + 1
    low_i = min(i for _, i in pairs)
    high_i = max(i for _, i in pairs)

    def bins(rescale, scale, shift):
        row = [0.0] * width
        for mass, intensity in pairs:
            x = mass / s - first
            k = math.floor(x)
            d = (k + 1) - x
            value = scale * (intensity - shift) if rescale else intensity
            row[k] += d * value
            if d < 1:
                row[k + 1] += (1 - d) * value
        return row

    rescale = high_i - low_i > 65535
    scale = 65535 / (high_i - low_i) if rescale else 1.0
    row = bins(rescale, scale, low_i)
    low, high = min(row), max(row)
    v = 65535 / (high - low) if high != low else 1.0
    shift = low_i
    if not rescale and (high - low > 65535 or high > 65535 or low < 0):
        rescale, shift, scale = True, 0.0, v
    elif rescale:
        scale = scale * v
    else:
        scale = v
    offset = low * v if rescale else 0.0
    row = bins(rescale, scale, shift)
    return width, [int(min(max(x - offset, 0.0), 65535.0)) for x in row]


def tmppoints(path):
    data = open(path, "rb").read()
    (images,) = struct.unpack_from("<i", data, 260)
    at = 268
    for _ in range(images):
        (scans,) = struct.unpack_from("<i", data, at + 24)
        at += 48
        for _ in range(scans):
            (count,) = struct.unpack_from("<i", data, at + 16)
            at += 24
            for _ in range(count):
                mass, intensity = struct.unpack_from("<dd", data, at)
                print(repr(mass), repr(intensity))
                at += 16


def tinymzdata(path, out):
    text = open(path, encoding="utf-8").read()
    spectrum = text[text.index('id="S1"'):]
    masses, intensities = re.findall(r"<binary>([^<]*)</binary>", spectrum)[:2]
    with open(out, "w") as f:
        f.write('<?xml version="1.0"?>\n<mzData version="1.05"><spectrumList count="1">'
                '<spectrum id="1"><spectrumDesc><spectrumSettings><spectrumInstrument '
                'msLevel="1"/></spectrumSettings></spectrumDesc><mzArrayBinary><data '
                'precision="64" endian="little" length="5">%s</data></mzArrayBinary>'
                '<intenArrayBinary><data precision="32" endian="little" length="5">%s</data>'
                '</intenArrayBinary></spectrum></spectrumList></mzData>\n'
                % (masses, intensities))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "tmppoints":
        tmppoints(path)
        return
    if mode == "tinymzdata":
        tinymzdata(path, sys.argv[3])
        return
    pairs = points(path)
    if mode == "binrow":
        width, row = binrow(pairs, float(sys.argv[3]))
        print(width)
        print(" ".join(str(v) for v in row))
    elif mode == "points":
        for mass, intensity in pairs:
            print(repr(mass), repr(intensity))
    elif mode == "mzdata":
        write_mzdata(pairs, sys.argv[3])
    elif mode == "mzxml3":
        write_mzxml3(pairs, sys.argv[3])


main()
