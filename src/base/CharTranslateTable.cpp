/*
 * Keeps a lookup table with one entry per byte value, allocated on first need and then reused.
 * Folding and mapping both restart from the identity, so a call replaces the earlier map and
 * doesn't add to it.
 */
#include "base/CharTranslateTable.h"

#include <cctype>
#include <cstring>
#include <new>

CharTranslateTable::~CharTranslateTable()
{
    Free();
}

bool CharTranslateTable::MakeIdentity()
{
    if (m_table == nullptr)
    {
        m_table = new (std::nothrow) unsigned char[kSize];
        if (m_table == nullptr)
            return false;
    }
    for (int i = 0; i < kSize; ++i)
        m_table[i] = static_cast<unsigned char>(i);
    return true;
}

bool CharTranslateTable::FoldToUpper()
{
    if (!MakeIdentity())
        return false;
    for (int c = 'a'; c <= 'z'; ++c)
        m_table[c] = static_cast<unsigned char>(std::toupper(c));
    return true;
}

bool CharTranslateTable::MapChars(const char* chars, char value)
{
    if (!MakeIdentity())
        return false;
    // The cast to unsigned char keeps the index in 0 to 255: where char is signed, byte 0xE9 reads
    // as -23 and would index before the table. Null chars leave the plain identity.
    for (const char* p = chars; p != nullptr && *p != '\0'; ++p)
        m_table[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(value);
    return true;
}

bool CharTranslateTable::CopyFrom(const CharTranslateTable& other)
{
    if (&other == this)
        return true;
    if (other.m_table == nullptr)
    {
        Free();
        return true;
    }
    if (m_table == nullptr)
    {
        m_table = new (std::nothrow) unsigned char[kSize];
        if (m_table == nullptr)
            return false;
    }
    std::memcpy(m_table, other.m_table, kSize);
    return true;
}

void CharTranslateTable::Free()
{
    delete[] m_table;
    m_table = nullptr;
}
