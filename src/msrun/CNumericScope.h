#pragma once

#include <locale.h>

/// Numbers are written and read in the C locale while it lives (this thread only).
class CNumericScope
{
public:
    CNumericScope()
        : m_c(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))),
          m_previous(m_c != nullptr ? uselocale(m_c) : nullptr)
    {
    }
    ~CNumericScope()
    {
        if (m_c == nullptr)
            return;
        uselocale(m_previous);
        freelocale(m_c);
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t m_c;
    locale_t m_previous;
};
