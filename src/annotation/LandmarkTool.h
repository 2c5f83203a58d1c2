#pragma once

#include "base/QPoint.h"

#include <vector>

class Annotation;
class GelPane;
class QDrawContext;
class Sheet;

// The landmark tool's helpers: snapping, the annotations near a point, the landmark circles,
// the selection of a landmark's labels, and the wiring into the panes and labels.

/// viewPoint of pane in image coordinates, snapped to the centre of the peak there or to the
/// top-left corner of the first annotation near it.
[[nodiscard]] QPoint SnapLandmarkPoint(const GelPane& pane, const QPoint& viewPoint);
/// The annotations of the pane's MS-Run whose rectangle holds point (image), else the one
/// whose top-left corner is nearest within half the landmark box.
void FindAnnotationsNear(const GelPane& pane, const QPoint& point, std::vector<Annotation*>& out);
/// The first annotation near point that has a "Landmark" label, into found when given.
bool FindLandmarkAnnotationAt(const GelPane& pane, const QPoint& point, Annotation** found);
/// A circle of radius around centre with a pen of colour (colour table) and width, the pen
/// inside the radius; XOR when asked.
void DrawLandmarkCircle(QDrawContext& context, const QPoint& centre, int colour, int radius,
                        int width, bool xorMode);

/// The landmark presses, landmark drawing and warp drawing of the sheets' panes, and the
/// landmark labels' reactions; at start-up.
void InstallLandmarkTool();
