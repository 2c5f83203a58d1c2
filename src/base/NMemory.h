#pragma once

/// Copies length bytes; overlapping moves in either direction are safe.
void MoveBytes(const void* source, void* destination, int length);

/// Releases a block with the global delete; a deleter for the window toolkit.
void FreeBlock(void* block);

/// Deletes the object a pointer member holds (if any) and sets the member to null.
template <class T>
void DeleteAndNull(T*& member)
{
    delete member;
    member = nullptr;
}
