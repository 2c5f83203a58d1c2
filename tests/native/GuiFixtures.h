#pragma once

#include "base/NTaskDialogPresenter.h"
#include "native/XCommandIds.h"
#include "native/XMainFrame.h"
#include "ui/QApplication.h"

#include <wx/menu.h>
#include <wx/statusbr.h>

#include <string>
#include <vector>

inline std::string Text(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// The application with its main frame shown: a menu "Analysis" holding an entry for each
/// command number given, and the frame's own status bar.
class ShownApplication
{
public:
    explicit ShownApplication(const std::vector<int>& numbers = {})
        : frame(new XMainFrame("Spexia3", wxPoint(50, 50), wxSize(640, 480)))
    {
        menu = new wxMenu;
        for (const int number : numbers)
            menu->Append(XCommandIds::GetId(number), "Command " + std::to_string(number));
        auto* bar = new wxMenuBar;
        bar->Append(menu, "Analysis");
        frame->SetMenuBar(bar);
        statusBar = frame->CreateStatusBar();
        frame->Show();
    }
    // Deleted at once: a frame left for the idle time would outlive its application.
    ~ShownApplication() { delete frame; }
    ShownApplication(const ShownApplication&) = delete;
    ShownApplication& operator=(const ShownApplication&) = delete;

    QApplication application;
    XMainFrame* frame; // destroyed with the fixture
    wxMenu* menu;      // the frame's
    wxStatusBar* statusBar;
};

/// The message and question boxes shown, answered with the default button; installed while it
/// lives.
class RecordingPresenter : public NTaskDialogPresenter
{
public:
    struct Box
    {
        std::string title;
        std::string mainText;
        std::string content;
        int icon;
    };

    RecordingPresenter() : m_previous(Install(this)) {}
    ~RecordingPresenter() override { Install(m_previous); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int RunTaskDialog(const Dialog& dialog) override
    {
        boxes.push_back({Text(dialog.title), Text(dialog.mainText), Text(dialog.content),
                         dialog.flags & kIconMask});
        Layout layout;
        GetLayout(dialog, layout);
        return layout.defaultButton;
    }

    std::vector<Box> boxes;

private:
    NTaskDialogPresenter* m_previous;
};
