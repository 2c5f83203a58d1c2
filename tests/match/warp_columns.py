"""Column table of a warp without anchors, from two files of m/z values (one per line).

Each reference value is located among the other run's values by linear interpolation between
neighbours (extrapolated from the end steps) and rounded to the nearest index, halves away from
zero. Prints one index per line.
"""
import bisect
import math
import sys


def read(path):
    with open(path) as f:
        return [float(line) for line in f if line.strip()]


def round_half_away(x):
    return math.copysign(math.floor(abs(x) + 0.5), x)


def locate(v, b):
    n = len(b)
    p = bisect.bisect_left(b, v)
    if p == n:
        return (n - 1) + (v - b[n - 1]) / (b[n - 1] - b[n - 2])
    if p == 0:
        return (v - b[0]) / (b[1] - b[0])
    return p - (v - b[p]) / (b[p - 1] - b[p])


def main():
    reference, other = read(sys.argv[1]), read(sys.argv[2])
    for v in reference:
        print(int(round_half_away(locate(v, other))))


main()
