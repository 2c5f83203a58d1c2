#pragma once

#include <span>
#include <string>
#include <string_view>

/// Characters of a value shown on a label by default.
inline constexpr int kDefaultMaxDisplayLength = 128;

/// The text a label box shows: the part before a link's "http:", "file:" or "text:", cut when
/// longer than maximum characters at the last blank among its first maximum + 1 characters (else
/// after them), on whole UTF-8 characters, without trailing blanks; "..." follows for a link.
[[nodiscard]] std::string MakeLabelDisplayText(std::string_view text, int maximum);

/// The label text of an "Auto-Numbering" category: the integer that leads text when it is
/// positive and no value carries it, else one more than the largest value in use (1 for none).
/// values are the category's numeric values; kNoNumber and values beyond the int range count as
/// no number.
[[nodiscard]] std::string NextAutoNumber(std::string_view text, std::span<const double> values);

/// Position of word (lower case) in text ignoring ASCII case, npos when absent.
[[nodiscard]] std::size_t FindIgnoringCase(std::string_view text, std::string_view word);

/// text without leading and trailing blanks.
[[nodiscard]] std::string TrimLabelText(std::string_view text);
