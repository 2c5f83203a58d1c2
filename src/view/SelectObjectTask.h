#pragma once

#include "base/QRect.h"
#include "view/QMouseTrack.h"

/// The rubber band of the selectable objects: a rectangle from the press point to the pointer,
/// kept inside bounds and drawn with the default XOR pen.
class SelectObjectTask : public QMouseTrack
{
public:
    /// Hold period of the task, in seconds.
    static constexpr double kRepeatPeriod = 0.25;

    /// view: the root pane the band is drawn in; bounds in its coordinates.
    SelectObjectTask(NView* view, const QRect& bounds);

    /// The last rubber band; the empty rectangle before the first.
    [[nodiscard]] const QRect& GetRectangle() const { return m_rectangle; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    QRect m_bounds;
    QRect m_rectangle = kEmptyRect;
};
