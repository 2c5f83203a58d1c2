#pragma once

#include "display/BaseAlignCmd.h"

/// Sets the selection box of the source pane on every pane: the box itself on the source, its
/// mapped corners on the others.
class CreateBoxCmd : public BaseAlignCmd
{
public:
    /// box in the source MS-Run's image pixels.
    CreateBoxCmd(GelPane& sourcePane, const QRect& box, const QPoint& anchor);

    void Apply(GelPane& pane) override;

private:
    QRect m_box;
    QPoint m_anchor;
};
