"""Prints, for each line of the TSV file named on the command line, the reference figure of the
statistic the line names. A line is: operation, then one field per sample (values separated by
commas). One result per line, written with repr; "nan" where the reference has none."""
import statistics
import sys
import warnings

import numpy
import scipy.stats


def sample(field):
    return [float(v) for v in field.split(",")] if field else []


def pair(a, b):
    return "%r %r" % (float(a), float(b))


def compute(op, samples):
    x = samples[0] if samples else []
    if op == "fmean":
        return repr(statistics.fmean(x))
    if op == "median_low":
        return repr(float(statistics.median_low(x)))
    if op == "midrange":
        return repr((min(x) + max(x)) / 2)
    if op == "half_ptp":
        return repr(float(numpy.ptp(x)) / 2)
    if op == "pstdev":
        return repr(statistics.pstdev(x))
    if op == "geometric_mean":
        return repr(statistics.geometric_mean(x))
    if op == "trim_mean":
        # the first sample holds the fraction cut from each end
        return repr(float(scipy.stats.trim_mean(samples[1], x[0])))
    if op == "mannwhitneyu":
        a, b = samples
        u = float(scipy.stats.mannwhitneyu(a, b).statistic)
        return repr(min(u, len(a) * len(b) - u))
    if op == "ks_2samp":
        return repr(float(scipy.stats.ks_2samp(samples[0], samples[1]).statistic))
    if op == "f_oneway":
        result = scipy.stats.f_oneway(*samples)
        return pair(result.statistic, result.pvalue)
    if op == "zscore":
        return ",".join(repr(float(v)) for v in scipy.stats.zscore(x, ddof=0))
    if op == "corrcoef":
        return repr(float(numpy.corrcoef(samples[0], samples[1])[0, 1]))
    raise SystemExit("unknown operation " + op)


def main():
    # scipy warns of constant input on stderr, which the tests read with the answers.
    warnings.simplefilter("ignore")
    with open(sys.argv[1]) as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            print(compute(fields[0], [sample(f) for f in fields[1:]]))


if __name__ == "__main__":
    main()
