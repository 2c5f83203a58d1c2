#pragma once

// Fake window peers whose plot report windows get the plot pane's placeholder, as the window
// resource gives it to real windows.

#include "AnalysisSheetWorld.h"
#include "FakeControlPeer.h"
#include "reports/PaneWithGrid.h"
#include "ui/QControl.h"

#include <memory>

class PlotWindowFactory : public analysis_world::ChoiceBarFactory
{
public:
    /// The plot reports' window resource.
    static constexpr int kPlotResource = 10040;

    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        std::unique_ptr<QWindowPeer> peer = ChoiceBarFactory::Create(window, resource, parent);
        if (resource.GetIdentifier() == kPlotResource)
        {
            auto* placeholder = new FakeControlPeer();
            placeholder->size = QPoint(400, 320);
            (void)new QControl(&window, QControl::kCaption, PaneWithGrid::kPlaceholderId,
                               placeholder);
        }
        return peer;
    }
};
