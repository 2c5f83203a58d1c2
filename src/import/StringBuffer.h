#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// A reused text buffer with an undefined state: it keeps its capacity from one use to the next,
/// so that a read allocates only when a longer text comes.
class StringBuffer
{
public:
    void Store(std::string_view text);
    /// Store when undefined.
    void Append(std::string_view text);
    /// Raw bytes in place of the text.
    void SetBytes(const void* bytes, std::size_t length);
    void Reset() { m_undefined = true; }

    [[nodiscard]] bool IsUndefined() const { return m_undefined; }
    [[nodiscard]] const std::string& GetText() const { return m_text; }
    /// The bytes, for decoding in place.
    [[nodiscard]] char* GetBuffer() { return m_text.data(); }
    [[nodiscard]] std::size_t GetLength() const { return m_text.size(); }
    /// Keeps the first length bytes.
    void Shrink(std::size_t length) { m_text.resize(length); }

private:
    std::string m_text;
    bool m_undefined = true;
};
