#pragma once

#include <cfloat>
#include <span>
#include <vector>

/// The value of a test that cannot be computed: minus the largest float.
constexpr float kUndefinedTest = -FLT_MAX;

class ClassDatas;

using TestSample = std::span<const float>;

/// The test kinds of the class analysis table.
constexpr int kTestMannWhitney = 1;
constexpr int kTestKolmogorov = 2;
constexpr int kTestAnova = 7;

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

/// One value per row of classDatas: kinds 1 and 2 between classes class1 and class2, kind 7
/// over all classes; kUndefinedTest for another kind or a class out of range.
void ComputeGroupTest(int kind, const ClassDatas& classDatas, int class1, int class2,
                      std::vector<float>& values);
using PairTest = float (*)(TestSample, TestSample);
using GroupsTest = float (*)(const std::vector<TestSample>&);
/// values[r] = test(class1's values in row r, class2's), from the last row to the first.
void ComputePairTestPerRow(PairTest test, const ClassDatas& classDatas, int class1, int class2,
                           std::vector<float>& values);
/// values[r] = test(the values of every class in row r).
void ComputeGroupsTestPerRow(GroupsTest test, const ClassDatas& classDatas,
                             std::vector<float>& values);
