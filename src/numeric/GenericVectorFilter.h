#pragma once

#include "numeric/NVector.h"

/// One-dimensional filter from one vector into another.
template <class T>
class GenericVectorFilter
{
public:
    virtual ~GenericVectorFilter() = default;
    /// Sizes the work storage for count samples and margin extra ones; nothing in the base.
    virtual void Prepare(int margin, int count)
    {
        (void)margin;
        (void)count;
    }
    virtual void Apply(const NVector<T>& in, NVector<T>& out) = 0;
};
