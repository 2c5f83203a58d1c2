#pragma once

// Bit-level operations on IEEE 754 doubles (binary exponent) and decimal splitting for labels.

/// The n most significant bits of x's 52-bit fraction, n from 0 to 32; for n = 32 the top bit
/// lands in the sign of the result.
int LeadingFractionBits(double x, int n);

/// x's unbiased binary exponent (exponent field - 1023) into exponent; returns x with its
/// exponent field set to 1023 (sign kept), so a normal x gives its significand in [1, 2).
double SplitBinaryExponent(double x, int& exponent);

/// x with n added to its exponent field, that is x * 2^n; no range check.
double AddToBinaryExponent(double x, int n);
/// As AddToBinaryExponent, but 0 stays 0.
double AddToBinaryExponentNonZero(double x, int n);

/// x = m * 10^exponent with 1 <= |m| < 10; returns m with x's sign. 0 gives 0 and exponent 0,
/// and so do infinity and NaN, which are returned unchanged.
double SplitDecimalExponent(double x, int& exponent);

/// |x| rounded half away from 0 to digits significant digits (1 to 8; more are taken as 8):
/// the result times 10^(exponent - digits + 1). The sign is dropped; 0 and non-finite x give 0
/// with exponent 0.
int RoundToSignificantDigits(double x, int digits, int& exponent);
