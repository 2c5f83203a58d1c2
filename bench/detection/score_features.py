#!/usr/bin/python3
"""Scores a found feature list against a truth table.

A found feature (m/z, rt, charge) matches a true one when |dmz| <= 0.1,
|drt| <= max(10 s, width / 2) and the charges are equal; pairs are made one
to one, greedily by increasing |dmz| / 0.1 + |drt| / max(10, width / 2).
Prints recall, precision, F1 and the recall per height decade.

usage: score_features.py [--no-charge] [--isotopes] TRUTH FOUND
  TRUTH: tab-separated, header "mz rt width height charge".
  FOUND: tab-separated with a header naming at least "mz" and "rt" (and
  "charge" unless --no-charge).
  --isotopes: the truth is expanded to its three isotope peaks and scored
  without charges against a list of isotope peaks.
"""
import bisect
import math
import sys

MZ_TOLERANCE = 0.1
ISOTOPE_SPACING = 1.00335


def read_table(path):
    with open(path, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = []
        for line in f:
            line = line.rstrip("\n")
            if line:
                rows.append(dict(zip(header, line.split("\t"))))
    return header, rows


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    options = {a for a in argv if a.startswith("--")}
    unknown = options - {"--no-charge", "--isotopes"}
    if len(args) != 2 or unknown:
        sys.stderr.write(__doc__)
        return 2
    isotopes = "--isotopes" in options
    compare_charge = not isotopes and "--no-charge" not in options

    _, truth_rows = read_table(args[0])
    truth = []
    for r in truth_rows:
        mz, rt, width = float(r["mz"]), float(r["rt"]), float(r["width"])
        height, charge = float(r["height"]), int(r["charge"])
        if isotopes:
            for k in range(3):
                truth.append((mz + k * ISOTOPE_SPACING / charge, rt, width,
                              height * 0.6 ** k, 0))
        else:
            truth.append((mz, rt, width, height, charge))
    header, found_rows = read_table(args[1])
    if "mz" not in header or "rt" not in header or (compare_charge and "charge" not in header):
        sys.stderr.write("score_features.py: %s lacks mz, rt or charge\n" % args[1])
        return 2
    found = [(float(r["mz"]), float(r["rt"]),
              int(r["charge"]) if compare_charge else 0) for r in found_rows]

    order = sorted(range(len(truth)), key=lambda i: truth[i][0])
    truth_mz = [truth[i][0] for i in order]
    pairs = []
    for f, (mz, rt, charge) in enumerate(found):
        first = bisect.bisect_left(truth_mz, mz - MZ_TOLERANCE)
        last = bisect.bisect_right(truth_mz, mz + MZ_TOLERANCE)
        for t in order[first:last]:
            tmz, trt, width, _, tcharge = truth[t]
            dmz = abs(mz - tmz)
            window = max(10.0, width / 2)
            drt = abs(rt - trt)
            if dmz > MZ_TOLERANCE or drt > window:
                continue
            if compare_charge and charge != tcharge:
                continue
            pairs.append((dmz / MZ_TOLERANCE + drt / window, f, t))
    pairs.sort()
    used_found = set()
    matched = set()
    for _, f, t in pairs:
        if f in used_found or t in matched:
            continue
        used_found.add(f)
        matched.add(t)

    recall = len(matched) / len(truth) if truth else 0.0
    precision = len(matched) / len(found) if found else 0.0
    f1 = 2 * recall * precision / (recall + precision) if recall + precision > 0 else 0.0
    print("true %d found %d matched %d" % (len(truth), len(found), len(matched)))
    print("recall %.4f" % recall)
    print("precision %.4f" % precision)
    print("F1 %.4f" % f1)
    for low in (3, 4, 5):
        decade = [t for t in range(len(truth)) if 10 ** low <= truth[t][3] < 10 ** (low + 1)]
        hits = sum(1 for t in decade if t in matched)
        value = hits / len(decade) if decade else float("nan")
        print("recall 1e%d-1e%d %.4f (%d)" % (low, low + 1, value, len(decade)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
