/*
 * Holds a circle's centre and radius exactly as passed to the constructor; there are no setters,
 * each getter locks for its single field, and the mutex member is mutable so that const getters
 * can lock it.
 */
#pragma once

#include "pairvect/module/Pairvect.h"

#include <mutex>

/// A picking reference: a circle on the gel image, in pixels.
class CCoPickRef
{
public:
    CCoPickRef(SHORT x, SHORT y, SHORT radius) : m_x(x), m_y(y), m_radius(radius) {}
    CCoPickRef(const CCoPickRef&) = delete;
    CCoPickRef& operator=(const CCoPickRef&) = delete;

    SHORT GetX() const
    {
        std::scoped_lock lock(m_lock);
        return m_x;
    }
    SHORT GetY() const
    {
        std::scoped_lock lock(m_lock);
        return m_y;
    }
    SHORT GetRadius() const
    {
        std::scoped_lock lock(m_lock);
        return m_radius;
    }

private:
    mutable std::mutex m_lock;
    SHORT m_x;
    SHORT m_y;
    SHORT m_radius;
};
