#pragma once

#include "base/NDynamicArray.h"
#include "base/NIOBase.h"

/// The buffer of an input stream: storage that the caller owns, and the bytes of it not yet
/// handed out.
class NStreamBuffer : public NIOBase
{
public:
    /// buffer may be null (no buffering); its element count is the buffer's size. Not owned: it
    /// outlives the stream.
    explicit NStreamBuffer(NDynamicArray<char>* buffer);
    NStreamBuffer(const NStreamBuffer&) = delete;
    NStreamBuffer& operator=(const NStreamBuffer&) = delete;

    [[nodiscard]] virtual bool IsText() const = 0;

protected:
    NDynamicArray<char>* m_buffer; // not owned
    const char* m_position;        // next byte to hand out
    const char* m_end;             // one past the last valid byte
};
