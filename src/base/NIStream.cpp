#include "base/NIStream.h"

bool NIStream::Get(char& c)
{
    if (m_position < m_end)
    {
        c = *m_position++;
        m_atEnd = false;
        return true;
    }
    m_atEnd = !GetByte(c);
    return !m_atEnd;
}

bool NIStream::ReadUntil(char* chunk, int maximum, int& count, bool& ended, char delimiter)
{
    count = 0;
    ended = false;
    // The end is tracked apart from the bytes: any byte value, 0xFF too, is data.
    char c;
    while (count < maximum)
    {
        if (!Get(c) || c == delimiter)
        {
            ended = true;
            break;
        }
        chunk[count++] = c;
    }
    chunk[count] = 0;
    return count > 0;
}
