#pragma once

#include "base/NRanges.h"
#include "base/NStr.h"

class NBigString;
class NIAsciiStreamFile;

/// One line of a text export split into fields at a separator: a separator at the very end of
/// the line adds no field, two in a row give an empty field between them. Numbers are read at
/// the start of a field and never beyond it.
class TextExportLine
{
public:
    TextExportLine();

    /// line must outlive the fields' use.
    void Split(const NBaseString& line, char separator);
    [[nodiscard]] int GetCount() const { return m_fields.GetCount(); }
    [[nodiscard]] NStr GetField(int i) const { return NStr(m_line, m_fields[i]); }
    /// Field i is exactly text.
    [[nodiscard]] bool FieldIs(int i, const char* text) const;
    /// Field i begins with a decimal integer.
    bool GetInt(int i, int& value) const;
    /// Field i begins with a real number.
    bool GetDouble(int i, double& value) const;

    /// Exactly two tab-separated fields, each beginning with a real: m/z and intensity.
    static bool IsPointLine(const NBaseString& line, double& mass, double& intensity);

    /// The next line of stream for a probe: false at the end of the data, and as soon as a zero
    /// byte shows a binary file, which no text export is (a probe never reads a binary file
    /// through).
    static bool ReadTextLine(NIAsciiStreamFile& stream, NBigString& line);

private:
    NStr m_line;
    NRanges m_fields;
};
