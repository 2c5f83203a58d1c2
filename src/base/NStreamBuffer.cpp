/*
 * Starts with the caller's whole buffer as unread bytes, or with null pointers when there is none.
 */
#include "base/NStreamBuffer.h"

NStreamBuffer::NStreamBuffer(NDynamicArray<char>* buffer)
    : m_buffer(buffer), m_position(buffer != nullptr ? buffer->GetItems() : nullptr),
      m_end(buffer != nullptr ? buffer->GetItems() + buffer->GetCount() : nullptr)
{
}
