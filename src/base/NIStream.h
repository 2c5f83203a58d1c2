#pragma once

#include "base/NStreamBuffer.h"

/// A buffered input stream of bytes; text streams end lines with LF, binary ones with a zero.
class NIStream : public NStreamBuffer
{
public:
    explicit NIStream(NDynamicArray<char>* buffer) : NStreamBuffer(buffer) {}

    /// The next byte; false at the end of the data.
    bool Get(char& c);
    /// LF in text mode, 0 otherwise.
    [[nodiscard]] char GetLineEnd() const { return IsText() ? '\n' : '\0'; }
    /// Bytes up to delimiter (consumed, not stored), at most maximum of them; chunk holds
    /// maximum + 1 bytes and is zero-terminated. ended: the delimiter or the end of the data
    /// was reached (IsAtEnd tells which). True when a byte was stored.
    bool ReadUntil(char* chunk, int maximum, int& count, bool& ended, char delimiter);
    /// The last Get found no more data.
    [[nodiscard]] bool IsAtEnd() const { return m_atEnd; }

protected:
    /// The next byte once the buffered ones are all handed out; false at the end of the data.
    virtual bool GetByte(char& c) = 0;

    bool m_atEnd = false;
};
