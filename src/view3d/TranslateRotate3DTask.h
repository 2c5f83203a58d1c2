#pragma once

#include "view/QMouseTrack.h"

class Gel3DPane;

/// The drag of the rotation and translation tools: turns the view or moves the target runs'
/// focus by each step of the pointer.
class TranslateRotate3DTask : public QMouseTrack
{
public:
    explicit TranslateRotate3DTask(Gel3DPane& pane);

    // The steps, public so that scripted pointer steps can drive them.
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;

private:
    Gel3DPane& m_pane;
    QPoint m_last{0, 0};
    bool m_rotating;
};
