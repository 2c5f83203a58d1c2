#pragma once

#include <cfloat>
#include <span>
#include <vector>

/// The value of a test that cannot be computed: minus the largest float.
constexpr float kUndefinedTest = -FLT_MAX;

using TestSample = std::span<const float>;

/// The Mann-Whitney U of two samples: min(U1, U2), a tie between the samples counting half for
/// each side (midranks). 0 when a sample is empty.
[[nodiscard]] float MannWhitneyU(TestSample a, TestSample b);
/// The two-sample Kolmogorov-Smirnov D: the largest distance between the empirical
/// distribution functions, stepping past every value tied at the current minimum. 0 when a
/// sample is empty.
[[nodiscard]] float KolmogorovSmirnovD(TestSample a, TestSample b);
/// The one-way ANOVA F over the samples that hold values; kUndefinedTest with fewer than two
/// such samples, no degree of freedom within them, or no spread at all.
[[nodiscard]] float AnovaF(const std::vector<TestSample>& samples);
/// The upper tail of the F distribution at AnovaF, as GSL's gsl_cdf_fdist_Q gives it; 0 for
/// spread between the samples and none within; kUndefinedTest where AnovaF is undefined.
[[nodiscard]] float AnovaPValue(const std::vector<TestSample>& samples);
