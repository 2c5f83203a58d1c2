#pragma once

#include "base/NString.h"

/// Owning string whose capacity doubles; builds long texts.
class NBigString : public NString
{
public:
    explicit NBigString(int capacity = 0);

    [[nodiscard]] int GetCapacity() const { return m_capacity; }
    void Clear();
    bool Append(const NBaseString& s1, const NBaseString& s2 = Empty(),
                const NBaseString& s3 = Empty(), const NBaseString& s4 = Empty());
    bool AppendChar(char c);
    /// Grows when needed; false (unchanged) when no memory is available.
    [[nodiscard]] bool SetLength(int n, bool keep = true);
    [[nodiscard]] bool Reserve(int n, bool keep = true);
    [[nodiscard]] bool SetCapacity(int n, bool keep = true);
};
