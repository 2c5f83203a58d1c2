#pragma once

#include "base/CharTranslateTable.h"
#include "base/NString.h"
#include "base/TRange.h"

#include <regex.h>

/// A pattern compiled with the C library's GNU regex matcher, searched for inside string ranges.
class RegularExpression
{
public:
    RegularExpression();
    /// Compiles other's pattern with other's translate table.
    RegularExpression(const RegularExpression& other);
    RegularExpression& operator=(const RegularExpression& other);
    ~RegularExpression();

    /// An empty pattern fails and changes nothing else; a failure sets GetLastError.
    bool Compile(const NBaseString& pattern, const CharTranslateTable* table = nullptr);
    /// First match inside the clamped range; on failure out is (first, first - 1).
    bool Search(const NBaseString& string, TRange<int>& out,
                const TRange<int>& range = TRange<int>::All()) const;

    [[nodiscard]] bool IsCompiled() const { return m_compiled; }
    [[nodiscard]] const NString& GetPattern() const { return m_pattern; }
    /// Message of the last failed compilation of any expression.
    static const NString& GetLastError();

private:
    void InitBuffer();
    void FreeRegisters();
    /// Frees the registers and the compiled program; the translate table stays ours.
    void ReleaseProgram();

    NString m_pattern;
    // The matcher updates the buffer (fastmap state, register mode) and the registers on every
    // search: scratch state of a logically const Search.
    mutable re_pattern_buffer m_buffer;
    mutable re_registers m_registers;
    bool m_hasProgram = false; // m_buffer.buffer holds a program the library built
    bool m_compiled = false;
    CharTranslateTable m_table; // m_buffer.translate points into it
};

/// Compiles pattern so that letters match either case.
bool CompileIgnoringCase(const NBaseString& pattern, RegularExpression& expression);
