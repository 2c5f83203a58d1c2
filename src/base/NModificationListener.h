#pragma once

#include "base/NModificationNotifier.h"

/// A listener of an object of class T, which derives from NModificationNotifier::Object.
template <class T> class NModificationListener : public NModificationNotifier::Listener
{
public:
    /// Attached to object unless it is null.
    explicit NModificationListener(T* object = nullptr) : Listener(object) {}

    /// The object listened to, or null when detached or the object is gone.
    [[nodiscard]] T* GetObject() const { return static_cast<T*>(Listener::GetObject()); }
};
