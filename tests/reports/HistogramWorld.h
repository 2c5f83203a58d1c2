#pragma once

// Report windows whose fake native windows hold the placeholders of the histogram windows'
// resource (the plots' 1200 and the label table's 1082), with tool bars that keep their lists.

#include "reports/HistogramsReport.h"
#include "reports/PaneWithGrid.h"
#include "ui/QControl.h"
#include "ui/QWindow.h"

#include "AnalysisSheetWorld.h"
#include "FakeControlPeer.h"

#include <memory>

namespace histogram_world
{
using analysis_world::ChoiceBarPeer;

/// A report window whose resource gives the plots' placeholder and the label table's.
class PlaceholderBarPeer : public ChoiceBarPeer
{
public:
    PlaceholderBarPeer(FakePeerFactory& factory, QBaseWindow& window)
        : ChoiceBarPeer(factory), m_window(window)
    {
    }
    std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() override
    {
        if (auto* window = dynamic_cast<QWindow*>(&m_window))
            for (int id : {PaneWithGrid::kPlaceholderId, HistogramsReport::kLabelTableId})
            {
                auto* placeholder = new FakeControlPeer();
                placeholder->size = QPoint(400, 600);
                (void)new QControl(window, QControl::kCaption, id, placeholder);
            }
        return ChoiceBarPeer::CreateToolBar();
    }

private:
    QBaseWindow& m_window;
};

class PlaceholderBarFactory : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource&,
                                        QBaseWindow*) override
    {
        auto peer = std::make_unique<PlaceholderBarPeer>(*this, window);
        peer->rect = initialRect;
        return peer;
    }
};

} // namespace histogram_world
