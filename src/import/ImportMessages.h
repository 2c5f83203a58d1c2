#pragma once

#include "base/NString.h"

/// The error and warning texts of one imported file; the first message of each kind wins.
class ImportMessages
{
public:
    void SetImportError(const NBaseString& text)
    {
        if (m_error.IsEmpty())
            m_error = text;
    }
    void SetImportWarning(const NBaseString& text)
    {
        if (m_warning.IsEmpty())
            m_warning = text;
    }
    [[nodiscard]] const NString& GetImportError() const { return m_error; }
    [[nodiscard]] const NString& GetImportWarning() const { return m_warning; }
    void ClearImportMessages()
    {
        m_error.Clear();
        m_warning.Clear();
    }

private:
    NString m_error;
    NString m_warning;
};
