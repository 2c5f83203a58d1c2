#!/usr/bin/python3
"""Writes the MS image files whose headers announce sizes that their few bytes cannot hold:
wide_117440515x70.ims (912 bytes), wide_33554561x1.ims (126 bytes) and wide_16777345x1.ims
(108 bytes), into the folder given (default: this script's folder).

Layout: a 16-byte header (magic 0xDCBA, version 1, info offset, end offset), the rows (all
zero bytes here), a 56-byte info block (width, height, horizontal and vertical levels, four
axis doubles, minimum and maximum) and the row table (offset and size of each row).
"""
import os
import struct
import sys


def levels(n, limit):
    count = 0
    while n > limit:
        n -= n >> 1
        count += 1
    return count


def write(path, width, height, row_bytes, spare=0):
    rows = b"\0" * (row_bytes * height + spare)
    info_offset = 16 + len(rows)
    end_offset = info_offset + 56 + 8 * height
    header = struct.pack("<HHHHII", 0xDCBA, 1, 0, 0, info_offset, end_offset)
    info = struct.pack("<iiii4dii", width, height, levels(width, 1), levels(height, 32),
                       100.0, 0.01, 0.0, 1.0, 0, 0)
    table = b"".join(struct.pack("<II", 16 + i * row_bytes, row_bytes) for i in range(height))
    with open(path, "wb") as f:
        f.write(header + rows + info + table)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(folder, "wide_117440515x70.ims"), 117440515, 70, 4)
    write(os.path.join(folder, "wide_33554561x1.ims"), 33554561, 1, 44, 2)
    write(os.path.join(folder, "wide_16777345x1.ims"), 16777345, 1, 28)


if __name__ == "__main__":
    main()
