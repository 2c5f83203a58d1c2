#pragma once

#include "base/QRect.h"

class NBaseView;
class NString;

/// What exporting and printing need of a selected image pane.
class XImagePane
{
public:
    virtual ~XImagePane() = default;

    [[nodiscard]] virtual NBaseView& GetView() = 0;
    /// The pane's display name.
    virtual void GetName(NString& out) const = 0;
    /// The file name, without folder, of the pane's MS-Run file.
    virtual void GetRunFileName(NString& out) const = 0;
    /// The drawn selection box in model coordinates; false when none is drawn.
    [[nodiscard]] virtual bool GetSelectionBox(QRect& box) const = 0;
};
