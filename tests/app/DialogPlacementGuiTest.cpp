#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QRect.h"
#include "detection/DetectPeptideDialog2.h"
#include "native/XWindowPeer.h"
#include "platform/SystemServices.h"
#include "project/CreateProjectDlg.h"
#include "project/ProjectOpenListDialog.h"
#include "resources/ResourceRegistry.h"
#include "ui/QApplication.h"
#include "ui/QDialog.h"
#include "ui/QResource.h"
#include "ui/QWindowPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Dialogs open where the user sees them whole, also on a small screen (the display tests run it
// on 1024 x 768 too).
namespace
{
std::string Describe(const QRect& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
           std::to_string(rect.GetSize().x) + "x" + std::to_string(rect.GetSize().y);
}

/// The native window's place on the screen as the toolkit has it.
QRect NativeRect(const QBaseWindow& window)
{
    wxWindow* native = XWindowPeer::GetNativeWindow(&window);
    if (native == nullptr)
        return QRect();
    const wxRect rect = native->GetScreenRect();
    return QRect(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
}

/// A main window hanging over the lower right corner of the work area: a window centred on it
/// reaches past the screen's edge unless it is kept inside.
wxRect OverhangingFrame(const QRect& area)
{
    return wxRect(area.left + area.GetSize().x / 2, area.top + area.GetSize().y / 3, 900, 650);
}
} // namespace

TEST(DialogPlacement, EveryDialogOpensCentredOnTheMainWindowAndWhollyInsideTheWorkArea)
{
    TempFolder home;
    const QRect area = GetWorkArea();
    // The main window hangs over the lower right corner: centred on it, a tall dialog would
    // reach past the screen's edge.
    const wxRect frameRect = OverhangingFrame(area);
    ShellWindow window(home.Path(), [&](XMainFrame& frame) { frame.SetSize(frameRect); });
    ASSERT_TRUE(RunLoopUntil([&] { return window.frame->IsShown(); }));
    RunLoopFor(std::chrono::milliseconds(100));
    QPoint framePosition;
    QPoint frameSize;
    QApplication::Get()->GetMainWindowRect(framePosition, frameSize);

    int checked = 0;
    for (const DialogTemplate* resource : ResourceRegistry::AllDialogs())
    {
        SCOPED_TRACE(std::to_string(resource->id) + " \"" +
                     (resource->caption != nullptr ? resource->caption : "") + "\"");
        QDialog dialog(QWindowResource(resource->id), nullptr, QApplication::Get(), false, {});
        ASSERT_NE(dialog.GetPeer(), nullptr);
        const QRect rect = dialog.GetPeer()->GetRect(false);
        const QPoint size = rect.GetSize();
        if (size.x > area.GetSize().x || size.y > area.GetSize().y)
            continue; // larger than the screen: shrunk, checked by the window layer's tests
        EXPECT_GE(rect.left, area.left) << Describe(rect);
        EXPECT_GE(rect.top, area.top) << Describe(rect);
        EXPECT_LE(rect.right, area.right) << Describe(rect);
        EXPECT_LE(rect.bottom, area.bottom) << Describe(rect);
        // Centred on the main window as far as the work area lets it.
        QRect centred(framePosition.x + (frameSize.x - size.x) / 2,
                      framePosition.y + (frameSize.y - size.y) / 2, 0, 0);
        centred.right = centred.left + size.x - 1;
        centred.bottom = centred.top + size.y - 1;
        centred.MoveInto(area);
        EXPECT_EQ(Describe(rect), Describe(centred));
        // The native window is where the window layer put it.
        if (wxWindow* native = XWindowPeer::GetNativeWindow(&dialog))
        {
            EXPECT_EQ(native->GetScreenRect().GetTopLeft(), wxPoint(rect.left, rect.top));
        }
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// Windows that are no modal dialog of a template alone: a tool window built from a dialog
// resource (shown without a remembered place), a dialog that sets a size larger than the screen,
// and one resized after it was made. Each lies wholly inside the work area once shown.
TEST(DialogPlacement, ToolWindowsAndResizedDialogsOpenInsideTheWorkArea)
{
    TempFolder home;
    const QRect area = GetWorkArea();
    const wxRect frameRect = OverhangingFrame(area);
    ShellWindow window(home.Path(), [&](XMainFrame& frame) { frame.SetSize(frameRect); });
    ASSERT_TRUE(RunLoopUntil([&] { return window.frame->IsShown(); }));
    RunLoopFor(std::chrono::milliseconds(100));

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<QBaseWindow>()> make;
    };
    const Case cases[] = {
        {"Detect Peaks", [] { return std::make_unique<DetectPeptideDialog2>(); }},
        {"Open Projects",
         [] { return std::make_unique<ProjectOpenListDialog>(NStr("Open Projects"), NStr("Open"),
                                                             true); }},
        {"New Project",
         [&]
         {
             NFilePath folder;
             folder.Set(NFilePath::Empty(), NString(home.Path().c_str()));
             return std::make_unique<CreateProjectDlg>(NStr("New Project"),
                                                       NFolder(folder, NStr("")));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QBaseWindow> shown = c.make();
        ASSERT_NE(shown->GetPeer(), nullptr);
        shown->Show();
        ASSERT_TRUE(
            RunLoopUntil([&] { return XWindowPeer::GetNativeWindow(shown.get())->IsShown(); }));
        RunLoopFor(std::chrono::milliseconds(100));
        const QRect rect = NativeRect(*shown);
        EXPECT_GE(rect.left, area.left) << Describe(rect);
        EXPECT_GE(rect.top, area.top) << Describe(rect);
        EXPECT_LE(rect.right, area.right) << Describe(rect);
        EXPECT_LE(rect.bottom, area.bottom) << Describe(rect);
        // Not left in a corner: the middle of the window is nearer the frame's middle than any
        // corner of the work area would put it.
        const QPoint size = rect.GetSize();
        if (size.x < area.GetSize().x && size.y < area.GetSize().y)
        {
            QRect centred(frameRect.x + (frameRect.width - size.x) / 2,
                          frameRect.y + (frameRect.height - size.y) / 2, 0, 0);
            centred.right = centred.left + size.x - 1;
            centred.bottom = centred.top + size.y - 1;
            centred.MoveInto(area);
            EXPECT_EQ(Describe(rect), Describe(centred));
        }
        shown->Hide();
    }
}
