#pragma once

#include <vector>

class Charge;

/// The binomial model of carbon isotopes: the abundance P(k) of the isotope with k heavy carbon
/// atoms for an ion of charge z seen at m/z value mz, N = trunc(z x mz x 0.04503367003367003)
/// carbon atoms, P(k) = C(N, k) x 0.0111^k x 0.9889^(N - k); 0 for k < 0 or k > N.
[[nodiscard]] double IsotopeAbundance(int z, double mz, int k);
/// IsotopeAbundance computed term by term, never from the table of common values.
[[nodiscard]] double IsotopeAbundanceComputed(int z, double mz, int k);
/// P(0) ... P(count - 1) into out.
void ComputeIsotopeModel(int z, double mz, int count, std::vector<double>& out);
/// base^exponent by repeated squaring over the exponent's binary digits; a negative exponent
/// gives the reciprocal.
[[nodiscard]] double PowerBySquaring(double base, long long exponent);

/// The start of the isotope series that best explains a charge's member intensities.
struct MainIsotopes
{
    int first = -1;
    int apex = -1;
    double score = 0.0;
};
/// Over the members of group in order, with their intensities and m/z values.
[[nodiscard]] MainIsotopes FindMainIsotopes(const Charge& group);
