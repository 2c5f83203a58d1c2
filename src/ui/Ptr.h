#pragma once

#include <utility>

/// One side of the link between a toolkit control and its native peer (or a root pane and its
/// window). Each side owns the other: whichever object is destroyed first deletes its partner,
/// exactly once, and the partner does not delete it back.
///
/// The partner class T tells this template where its own side of the link is through a function
/// found by argument-dependent lookup, usually a hidden friend:
///
///     class XPushText
///     {
///         friend Ptr<QPushText>& PtrBackLink(XPushText& peer) { return peer.m_control; }
///         Ptr<QPushText> m_control;
///     };
///
/// Deleting a partner goes through its virtual destructor. The release runs when the Ptr is
/// destroyed, that is after the holder's own destructor body.
template <class T> class Ptr
{
public:
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    /// When the partner still links back it is deleted, this side being cleared first so that
    /// the partner's own release leaves the holder alone. A partner whose back link is null is
    /// the one being destroyed (or was detached) and is left alone.
    ~Ptr()
    {
        T* partner = std::exchange(m_pointer, nullptr);
        if (partner != nullptr && PtrBackLink(*partner).m_pointer != nullptr)
            delete partner;
    }

    [[nodiscard]] T* Get() const { return m_pointer; }
    [[nodiscard]] bool IsValid() const { return m_pointer != nullptr; }
    T* operator->() const { return m_pointer; }

    /// Links both ways: this Ptr, a member of holder, to partner, and partner's back link to
    /// holder. Whatever either side linked before is forgotten, not deleted.
    template <class Holder> void Link(Holder* holder, T* partner)
    {
        m_pointer = partner;
        if (partner != nullptr)
            PtrBackLink(*partner).m_pointer = holder;
    }

    /// Clears both links and answers the partner, which nobody owns any more.
    T* Detach()
    {
        T* partner = std::exchange(m_pointer, nullptr);
        if (partner != nullptr)
            PtrBackLink(*partner).m_pointer = nullptr;
        return partner;
    }

private:
    template <class U> friend class Ptr;

    T* m_pointer = nullptr; // the partner
};
