#pragma once

#include "ui/QControlPeer.h"

class QStaticText;

/// The native side of a slider (a scroll bar); the native layer implements it. It may show its
/// position in a companion caption. Positions run from the minimum to the maximum.
class QSliderPeer : public QControlPeer
{
public:
    [[nodiscard]] virtual int GetScrollPosition() = 0;
    [[nodiscard]] virtual int GetMinimum() = 0;
    [[nodiscard]] virtual int GetMaximum() = 0;
    /// Sets the thumb, repainting; the native bar may keep it further in (a page-sized thumb
    /// stops a page before the maximum).
    virtual void SetNativePosition(int position) = 0;
    /// Repainting.
    virtual void SetNativeRange(int minimum, int maximum) = 0;
    /// The page, which is also the thumb's size.
    virtual void SetPageSize(int size) = 0;

    /// SetNativePosition, then the companion caption shows the position read back, in decimal.
    void SetScrollPosition(int position);

    /// A caption or null; not owned, it lives as long as the window.
    void SetCompanionText(QStaticText* caption) { m_companion = caption; }
    [[nodiscard]] QStaticText* GetCompanionText() const { return m_companion; }

private:
    QStaticText* m_companion = nullptr; // not owned
};
