#pragma once

#include "command/NParameterList.h"

class QPoint;

/// A zoom of an MS-Run image: an unnamed list with the nested "Move" list and the factors
/// "Zoom X", "Zoom Y" (1/1024 to 1024). Recorded under "Zoom Image", read back when a script
/// replays it.
class ZoomGelParam : public NParameterList::Def
{
public:
    ZoomGelParam();
    [[nodiscard]] static const ZoomGelParam& Instance();

    /// The script's values while a script gives them; false, outputs untouched, otherwise.
    [[nodiscard]] static bool GetFromScript(QPoint& image, QPoint& screen, float& zoomX,
                                            float& zoomY);
    /// Records the zoom with the command being recorded.
    static void Record(const QPoint& image, const QPoint& screen, float zoomX, float zoomY);
};
