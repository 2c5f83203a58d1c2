/*
 * Sets the text and its defined state together; Reset leaves old text behind, which Append must
 * therefore replace and not extend.
 */
#include "import/StringBuffer.h"

void StringBuffer::Store(std::string_view text)
{
    m_text.assign(text);
    m_undefined = false;
}

void StringBuffer::Append(std::string_view text)
{
    if (m_undefined)
    {
        Store(text);
        return;
    }
    m_text.append(text);
}

void StringBuffer::SetBytes(const void* bytes, std::size_t length)
{
    m_text.assign(static_cast<const char*>(bytes), length);
    m_undefined = false;
}
