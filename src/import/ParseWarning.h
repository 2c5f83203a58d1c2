#pragma once

#include <string>

/// The warning of one XML read: the first one reported is kept, later ones are dropped.
class ParseWarning
{
public:
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    [[nodiscard]] bool IsEmpty() const { return m_text.empty(); }
    [[nodiscard]] const std::string& GetText() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    std::string m_text;
};
