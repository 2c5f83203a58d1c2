#pragma once

#include "view/XImagePane.h"

class GelPane;

/// An MS-Run pane as the image export, the clipboard and printing take a selected pane.
class GelPaneAdapter : public XImagePane
{
public:
    explicit GelPaneAdapter(GelPane& pane) : m_pane(pane) {}

    [[nodiscard]] NBaseView& GetView() override;
    /// The pane's name (the MS-Run's unless the pane has its own).
    void GetName(NString& out) const override;
    void GetRunFileName(NString& out) const override;
    /// The pane's selection box when it is a proper one.
    [[nodiscard]] bool GetSelectionBox(QRect& box) const override;

private:
    GelPane& m_pane; // not owned; outlives the adapter
};
