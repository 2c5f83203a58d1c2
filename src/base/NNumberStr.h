#pragma once

#include "base/NStr.h"

#include <cstdint>

/// A number written as text into the object's own buffer; usable wherever a string is expected.
/// Numbers are always written in the C locale, whatever the user's locale.
class NNumberStr : public NStr
{
public:
    /// Room for the longest text: a double in plain notation with its 17 significant digits
    /// after 323 leading zeros, or "%.*f" of the largest double with 30 decimals.
    static constexpr int kMaxLength = 351;
    /// Largest decimal count of mode 0 with digits <= 0.
    static constexpr int kMaxDecimals = 30;

    NNumberStr();
    NNumberStr(int value, int width);
    NNumberStr(double value, int digits, int mode);
    NNumberStr(const NNumberStr& other);
    NNumberStr& operator=(const NNumberStr& other);

    /// Pads with leading zeros to width (the sign counts; a negative width counts as 0, a width
    /// above kMaxLength as kMaxLength); returns the new length.
    virtual int SetInt(int value, int width);
    virtual int SetInt64(std::int64_t value, int width);
    /// mode 0: resolution (digits <= 0: -digits decimals), 1: plain notation, 2: exponent
    /// notation, 3 (and any other value): automatic; digits counts significant digits.
    virtual void SetDouble(double value, int digits, int mode);

protected:
    /// Always zero-terminated; the view points here after every formatting call of this class.
    char m_buffer[kMaxLength + 1];

private:
    void AppendChar(char c);
    void AppendFixedDigits(const char* digits, int count, int exponent);
    void AppendScientific(const char* digits, int count, int exponent);
    void TakeBuffer(int length);
};
