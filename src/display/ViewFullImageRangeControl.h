#pragma once

#include "view/NView.h"

class GelPane;

/// The square in the corner between a cell's scroll bars: a press fits the pane to its whole
/// image as a "Fit in Screen" and brings its followers (on a double click every other pane of
/// the sheet) to its centre. User-interface thread only.
class ViewFullImageRangeControl : public NView
{
public:
    using RuntimeClass = TRuntimeClass<ViewFullImageRangeControl, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The command a press records.
    static constexpr int kFitInScreenCommand = 40625;

    /// pane is not owned and may be null.
    ViewFullImageRangeControl(NBaseView* parent, GelPane* pane, const QPoint& position,
                              const QPoint& size);

    /// Fills the bounds with (140, 140, 255).
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// Always handled.
    bool OnMouseDown(const NMouseEvent& event) override;

private:
    GelPane* m_pane; // not owned
};
