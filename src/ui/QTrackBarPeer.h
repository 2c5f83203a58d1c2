#pragma once

#include "ui/QControlPeer.h"

class QStaticText;

/// The native side of a track bar; the native layer implements it. It may have a caption that
/// shows its value (the track bar writes it).
class QTrackBarPeer : public QControlPeer
{
public:
    [[nodiscard]] virtual int GetThumbPosition() = 0;
    virtual void SetThumbPosition(int position, bool redraw) = 0;
    virtual void SetNativeRange(int minimum, int maximum, bool redraw) = 0;
    virtual void SetPageSize(int size) = 0;
    [[nodiscard]] virtual int GetNativeMinimum() = 0;
    [[nodiscard]] virtual int GetNativeMaximum() = 0;

    /// A caption or null; not owned, it lives as long as the window.
    void SetValueCaption(QStaticText* caption) { m_caption = caption; }
    [[nodiscard]] QStaticText* GetValueCaption() const { return m_caption; }

private:
    QStaticText* m_caption = nullptr; // not owned
};
