#pragma once

#include "base/NString.h"

#include <cstdint>

/// A string with a case-insensitive hash, so that names compare fast.
class NHashString
{
public:
    /// The empty text (hash 1).
    NHashString();
    explicit NHashString(const NBaseString& text);

    /// Replaces text and hash; the text keeps its letter case.
    void Set(const NBaseString& text);

    [[nodiscard]] bool IsEmpty() const { return m_text.IsEmpty(); }
    /// Equal hashes and texts equal ignoring case.
    [[nodiscard]] bool IsEqual(const NHashString& other) const;

    /// Never stored in files: it lives only in memory.
    [[nodiscard]] std::int32_t GetHash() const { return m_hash; }
    [[nodiscard]] const NString& GetText() const { return m_text; }

private:
    std::int32_t m_hash = 1;
    NString m_text;
};
