#pragma once

/// A 256-byte character map applied to pattern and text before regular-expression matching.
class CharTranslateTable
{
public:
    CharTranslateTable() = default;
    CharTranslateTable(const CharTranslateTable&) = delete;
    CharTranslateTable& operator=(const CharTranslateTable&) = delete;
    ~CharTranslateTable();

    /// Entry i = i, allocating the table when there is none; false when no memory is available.
    bool MakeIdentity();
    /// Identity, except that 'a' to 'z' map to 'A' to 'Z'.
    bool FoldToUpper();
    /// Identity, except that every character of the zero-terminated chars maps to value.
    bool MapChars(const char* chars, char value);
    /// No table when other has none, else a copy of its 256 bytes; false when no memory.
    bool CopyFrom(const CharTranslateTable& other);
    void Free();

    [[nodiscard]] bool IsNull() const { return m_table == nullptr; }
    /// The 256 entries, or null; owned by this table.
    [[nodiscard]] unsigned char* GetTable() const { return m_table; }

    static constexpr int kSize = 256;

private:
    unsigned char* m_table = nullptr; // owned, array new
};
