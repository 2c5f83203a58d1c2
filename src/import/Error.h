#pragma once

#include <string>
#include <utility>
#include <vector>

/// The reading layer's error: a stack of up to ten (function, message) pairs, the first one
/// added by the code that failed, each further one by a caller that adds its context. Thrown by
/// value.
class Error
{
public:
    static constexpr int kMaxPairs = 10;
    static constexpr int kMaxFormattedBytes = 1024;

    Error(std::string function, std::string message);
    /// message made printf-style from format.
    [[nodiscard]] static Error Make(const char* function, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    /// Ignored once kMaxPairs pairs are held.
    void Add(std::string function, std::string message);

    [[nodiscard]] int GetCount() const { return int(m_pairs.size()); }
    [[nodiscard]] const std::string& GetFunction(int i) const { return m_pairs[i].first; }
    [[nodiscard]] const std::string& GetMessage(int i) const { return m_pairs[i].second; }
    /// True when the first pair was added by function.
    [[nodiscard]] bool RaisedBy(const char* function) const;

    /// The text for the user, at most kMaxFormattedBytes - 1 bytes: "Interrupt by user" alone
    /// when the first message is exactly that, else one "In fct "f" : m" line per pair, the last
    /// added first; a line that does not fit is left out.
    [[nodiscard]] std::string Format() const;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

/// printf-style formatting into a string.
[[nodiscard]] std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
