#pragma once

#include "ui/Ptr.h"

class Gel;

/// The counted reference to an MS-Run: the specialisation of Ptr for Gel. Every holder counts
/// one reference; the release of the last one deletes the MS-Run. (The general Ptr template is
/// the brother link of windows and peers; an MS-Run is shared, not brother-linked.)
template <> class Ptr<Gel>
{
public:
    Ptr() = default;
    /// Counts gel (null: nothing).
    explicit Ptr(Gel* gel);
    Ptr(const Ptr& other);
    Ptr(Ptr&& other) noexcept;
    Ptr& operator=(const Ptr& other);
    /// Counts the new MS-Run, then releases the old one.
    Ptr& operator=(Gel* gel);
    ~Ptr();

    /// Drops the reference: the MS-Run is deleted when its count falls to 0 or below. The
    /// pointer is cleared.
    void Release();

    [[nodiscard]] Gel* Get() const { return m_gel; }
    [[nodiscard]] bool IsValid() const { return m_gel != nullptr; }
    Gel* operator->() const { return m_gel; }
    Gel& operator*() const { return *m_gel; }

private:
    Gel* m_gel = nullptr; // counted
};
