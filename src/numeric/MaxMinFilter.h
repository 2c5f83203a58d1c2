#pragma once

#include "base/NException.h"
#include "numeric/GenericVectorFilter.h"
#include "numeric/NVector.h"

#include <algorithm>
#include <cstdint>

/// Running maximum (or minimum) over a centred window of 2k + 1 samples, with the signal
/// extended by repeating its first and last samples. Three comparisons per sample for any k
/// (blocks of 2k + 1 samples with prefix and suffix extremes).
template <class T>
class MaxMinFilter : public GenericVectorFilter<T>
{
public:
    /// A negative half width is taken as 0.
    MaxMinFilter(int halfWidth, bool isMax) : m_halfWidth(std::max(halfWidth, 0)), m_isMax(isMax)
    {
    }

    /// forward: count elements and a right margin; backward: count and a left margin.
    void Prepare(int margin, int count) override
    {
        if (!m_forward.SetCount(count, 0, margin) || !m_backward.SetCount(count, margin, 0))
            m_prepared = false;
        else
            m_prepared = true;
    }

    /// out should already hold in's count elements (a shorter out is sized to it); in and out
    /// may be the same vector. Throws QMemoryException when storage cannot be had.
    void Apply(const NVector<T>& in, NVector<T>& out) override
    {
        if (m_isMax)
            Run<true>(in, out);
        else
            Run<false>(in, out);
    }

    [[nodiscard]] int GetHalfWidth() const { return m_halfWidth; }
    [[nodiscard]] bool IsMax() const { return m_isMax; }

private:
    template <bool kMax>
    static T Pick(T a, T b)
    {
        if constexpr (kMax)
            return a < b ? b : a;
        else
            return b < a ? b : a;
    }

    template <bool kMax>
    void Run(const NVector<T>& in, NVector<T>& out)
    {
        const int n = in.GetCount();
        if (n == 0)
            return;
        // A short out would be written past its end.
        if (out.GetCount() < n && !out.SetCount(n))
            throw QMemoryException();
        // A window of n or more samples on either side covers the whole signal: capping k
        // there gives the same output without work vectors of the window's size.
        const int k = std::min(m_halfWidth, n);
        Prepare(std::max(k, n), n);
        if (!m_prepared)
            throw QMemoryException();
        const T* src = in.GetElements();
        T* forward = m_forward.GetElements();
        T* backward = m_backward.GetElements();
        const std::int64_t w = 2 * std::int64_t(k) + 1;
        int lastLength = 0;
        for (std::int64_t s = 0; s < n; s += w)
        {
            const int first = int(s);
            const int last = int(std::min<std::int64_t>(s + w, n)) - 1;
            lastLength = last - first + 1;
            forward[first] = src[first];
            for (int i = first + 1; i <= last; ++i)
                forward[i] = Pick<kMax>(forward[i - 1], src[i]);
            backward[last] = src[last];
            for (int i = last - 1; i >= first; --i)
                backward[i] = Pick<kMax>(backward[i + 1], src[i]);
        }
        // Left edge: the first sample repeated.
        std::fill(backward - k, backward, src[0]);
        // Right edge: the last sample repeated, within the last block and beyond it.
        const int j = std::max(0, lastLength - k - 1);
        std::fill(forward + n, forward + n + (k - j), forward[n - 1]);
        std::fill(forward + n + (k - j), forward + n + k, src[n - 1]);
        T* target = out.GetElements();
        for (int i = 0; i < n; ++i)
            target[i] = Pick<kMax>(forward[i + k], backward[i - k]);
    }

    int m_halfWidth = 0;
    bool m_isMax = true;
    bool m_prepared = false;
    NVector<T> m_forward;  // prefix extremes within blocks; right margin
    NVector<T> m_backward; // suffix extremes within blocks; left margin
};

extern template class MaxMinFilter<int>;
