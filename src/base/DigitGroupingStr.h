#pragma once

#include "base/NNumberStr.h"

/// A number string with an apostrophe between the groups of three of its leading digit run.
class DigitGroupingStr : public NNumberStr
{
public:
    DigitGroupingStr();
    explicit DigitGroupingStr(int value);
    /// Six significant digits, automatic notation.
    explicit DigitGroupingStr(double value);
    DigitGroupingStr(const DigitGroupingStr& other);
    DigitGroupingStr& operator=(const DigitGroupingStr& other);

    int SetInt(int value, int width) override;
    int SetInt64(std::int64_t value, int width) override;
    void SetDouble(double value, int digits, int mode) override;

protected:
    /// Copies the formatted text into the grouped buffer with separators; the view follows.
    void InsertGroupSeparators();

private:
    // Every text of the base buffer fits with its separators: at most one per further 3 digits.
    static constexpr int kGroupedMaxLength = kMaxLength + (kMaxLength - 1) / 3;

    char m_grouped[kGroupedMaxLength + 1];
};
