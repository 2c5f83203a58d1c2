#pragma once

#include <limits>
#include <string_view>

/// The numeric value of a label without one.
inline constexpr double kNoNumber = std::numeric_limits<double>::max();

/// Reads the first run of at most 100 non-blank characters after leading blanks as the C
/// library reads a floating-point number in the "C" locale, whatever the process's locale.
/// value is kNoNumber when nothing converts; the result is true only when a number converts and
/// nothing but blanks follows it in the whole text.
[[nodiscard]] bool ParseNumber(std::string_view text, double& value);

/// 1 when a > b + tolerance, -1 when a < b - tolerance, else 0.
[[nodiscard]] int CompareWithTolerance(double a, double b, double tolerance);

/// The longest prefix of UTF-8 text holding at most characters code points.
[[nodiscard]] std::string_view Utf8Prefix(std::string_view text, int characters);
