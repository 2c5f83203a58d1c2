#pragma once

#include "base/QRect.h"

class QDrawContext;

/// The grid ruler of an MS-Run pane as the pane calls it; the pane holds none until the grid
/// can be shown.
class GelPaneGridRuler
{
public:
    GelPaneGridRuler() = default;
    GelPaneGridRuler(const GelPaneGridRuler&) = delete;
    GelPaneGridRuler& operator=(const GelPaneGridRuler&) = delete;
    virtual ~GelPaneGridRuler() = default;

    virtual void Draw(QDrawContext& context, const QRect& rect) = 0;
};
