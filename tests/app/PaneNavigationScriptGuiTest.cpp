#include "GuiLoop.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/ActionLists.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/ActionHistory.h"
#include "command/CommandHost.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "native/XRootPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QMouseCapture.h"
#include "view/NMouseEvent.h"
#include "view/QInputDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Mouse navigation saved from the action history as a script: checked from outside (xmllint,
// python3) and replayed on a fresh sheet of the same runs.
using namespace std::chrono_literals;

namespace
{
constexpr int kWidth = 400;
constexpr int kHeight = 300;

Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(kWidth, kHeight), 100.0, 0.5, 0.0, 1.0));
    std::vector<std::int32_t> row(kWidth, 0);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
            row[std::size_t(x)] = (x * 7 + y * 13) % 4000;
        (void)writer.AddRow(row);
    }
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

/// A drag played to the mouse tasks: pointer, button and modifier keys, delivered at once.
class DragScript : public QInputDevice, public QMouseCapture, public NMouseEvent::DoubleClickWaiter
{
public:
    DragScript()
        : m_previousDevice(QInputDevice::Install(this)),
          m_previousCapture(QMouseCapture::Install(this)),
          m_previousWaiter(NMouseEvent::InstallDoubleClickWaiter(this))
    {
    }
    DragScript(const DragScript&) = delete;
    DragScript& operator=(const DragScript&) = delete;
    ~DragScript() override
    {
        NMouseEvent::InstallDoubleClickWaiter(m_previousWaiter);
        QMouseCapture::Install(m_previousCapture);
        QInputDevice::Install(m_previousDevice);
    }

    /// The screen points the pointer passes after the press, released at the last.
    void Set(const QPoint& press, std::vector<QPoint> points, int keys)
    {
        m_current = press;
        m_points = std::move(points);
        m_keys = keys;
        m_down = true;
    }

    bool GetMouseState(QPoint& screen) override
    {
        screen = m_current;
        return m_down;
    }
    int GetModifierKeys() override { return m_keys; }
    bool IsKeyDown(int) override { return false; }
    bool WaitForDoubleClick(const NMouseEvent&, int) override { return false; }

    void Run(Client& client) override
    {
        m_exit = false;
        std::size_t next = 0;
        while (!m_exit)
        {
            if (next < m_points.size())
                m_current = m_points[next++];
            else
                m_down = false;
            client.OnPointer(PointerState{m_current, m_down, m_keys});
        }
    }
    void Exit() override { m_exit = true; }

private:
    QInputDevice* m_previousDevice;
    QMouseCapture* m_previousCapture;
    NMouseEvent::DoubleClickWaiter* m_previousWaiter;
    QPoint m_current;
    std::vector<QPoint> m_points;
    int m_keys = 0;
    bool m_down = false;
    bool m_exit = false;
};

struct View
{
    float zoomX;
    float zoomY;
    QPoint offset;
};

View ViewOf(const GelPane& pane)
{
    return View{pane.GetPaneZoom().x, pane.GetPaneZoom().y, pane.GetOffset()};
}

/// A pane point in the pane's parent, where the records place it.
QPoint InParent(const GelPane& pane, const QPoint& point)
{
    return pane.MapPointTo(point, pane.GetParentView());
}

/// The window point of a pane point, and its screen point.
QPoint InWindow(const GelPane& pane, const QPoint& point)
{
    return pane.MapPointTo(point, nullptr);
}

QPoint OnScreen(GelPane& pane, const QPoint& point)
{
    const QPoint inWindow = InWindow(pane, point);
    wxWindow* window = static_cast<XRootPane*>(pane.GetRootPane()->GetPeer())->GetWindow();
    const wxPoint screen = window->ClientToScreen(wxPoint(inWindow.x, inWindow.y));
    return QPoint(screen.x, screen.y);
}

/// Presses the left button at the pane point and drags through the pane points.
void Drag(GelPane& pane, DragScript& script, const QPoint& press, const std::vector<QPoint>& path,
          int keys = 0)
{
    std::vector<QPoint> screen;
    for (const QPoint& point : path)
        screen.push_back(OnScreen(pane, point));
    script.Set(OnScreen(pane, press), screen, keys);
    EXPECT_TRUE(pane.OnMouseDown(
        NMouseEvent(InWindow(pane, press), keys, &pane, NMouseEvent::kLeft, false)));
}

/// Reads the recorded moves and zooms of a script file, one line each.
const char* const kReadScript = R"(import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def values(element):
    return dict((child.tag, child.text) for child in element.iter() if len(child) == 0)
for action in root:
    if action.tag in ('Move_Image', 'Zoom_Image'):
        v = values(action)
        line = [action.tag, v['Image_X'], v['Image_Y'], v['Screen_X'], v['Screen_Y']]
        if action.tag == 'Zoom_Image':
            line += ['%g' % float(v['Zoom_X']), '%g' % float(v['Zoom_Y'])]
        print(' '.join(line))
)";

class PaneNavigationScriptGuiTest : public ::testing::Test
{
protected:
    PaneNavigationScriptGuiTest() : window(home.Path())
    {
        sheets = window.App().GetSheetsManager();
        for (const char* name : {"a", "b", "c"})
            runs.push_back(WriteRun(home / (std::string(name) + ".ims")));
    }

    /// A sheet of the image-pool kind: a and b in the stack "S", c in "T", all at zoom 1 at
    /// the top left, the frames ready.
    Sheet* MakeSheet(const char* title, std::vector<GelPane*>& panes)
    {
        Sheet* sheet = sheets->CreateSheet(NStr(title), SheetsManager::kImagePoolSheet);
        EXPECT_NE(sheet, nullptr);
        if (sheet == nullptr)
            return nullptr;
        panes = {sheet->AddPane(*runs[0], NStr("S"), 0), sheet->AddPane(*runs[1], NStr("S"), 0),
                 sheet->AddPane(*runs[2], NStr("T"), 0)};
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                NCommandManager::Instance().UpdateContext();
                if (sheets->GetCurrentSheet() != sheet)
                    return false;
                for (GelPane* pane : panes)
                    if (pane == nullptr || pane->GetSize().x <= 0 ||
                        pane->IsFrameExtractionPending())
                        return false;
                return true;
            },
            10s));
        for (GelPane* pane : panes)
            pane->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        RunLoopFor(200ms);
        return sheet;
    }

    TempFolder home;
    FirstButton answers; // "Run Script" asks before running
    ShellWindow window;
    SheetsManager* sheets = nullptr;
    std::vector<Ptr<Gel>> runs;
};
} // namespace

TEST_F(PaneNavigationScriptGuiTest, GesturesSavedAsAScriptReplayOnAFreshSheet)
{
    ASSERT_NE(sheets, nullptr);
    std::vector<GelPane*> panes;
    Sheet* sheet = MakeSheet("Gestures", panes);
    ASSERT_NE(sheet, nullptr);
    GelPane& a = *panes[0];
    GelPane& b = *panes[1];
    GelPane& c = *panes[2];
    NDynamicArray<GelPane*> followers;
    a.GetFollowers(followers, 0, false);
    ASSERT_EQ(followers.GetCount(), 1) << "b follows a in their stack";
    NUndoList::GetGlobal().Clear();

    DragScript script;
    // A scroll drag on a: its stack follows, c stays.
    CommandHost::Get().SetMouseMode(20001, 0);
    Drag(a, script, QPoint(60, 50), {QPoint(50, 45), QPoint(40, 40), QPoint(30, 35)});
    EXPECT_EQ(a.GetOffset(), QPoint(-30, -15));
    EXPECT_EQ(b.GetOffset(), QPoint(-30, -15));
    EXPECT_EQ(c.GetOffset(), QPoint(0, 0));
    // A wheel notch away from the user over a's point (50, 40): zoom 2 about it.
    const QPoint wheelAt(50, 40);
    const QPoint wheelImage = a.ViewToModelPoint(wheelAt);
    const QPoint wheelInParent = InParent(a, wheelAt);
    EXPECT_TRUE(a.OnMouseWheel(NMouseEvent::Wheel(InWindow(a, wheelAt), 0, &a, 1)));
    EXPECT_EQ(a.GetPaneZoom().x, 2.0f);
    EXPECT_EQ(b.GetPaneZoom().x, 2.0f);
    // A zone of 40 x 30 pixels in "Zoom".
    CommandHost::Get().SetMouseMode(20005, 1);
    Drag(a, script, QPoint(20, 20), {QPoint(40, 30), QPoint(60, 50)});
    const float zoneZoom = a.GetPaneZoom().x;
    EXPECT_GT(zoneZoom, 2.0f);
    // b is brought to a's view once the drawing catches up.
    ASSERT_TRUE(RunLoopUntil([&] { return b.GetPaneZoom().x == zoneZoom; }, 5s));
    RunLoopFor(100ms);
    // A drag on the follower b: a follows it.
    CommandHost::Get().SetMouseMode(20001, 0);
    const View beforeFollowerDrag = ViewOf(a);
    const QPoint followerPress = InParent(b, QPoint(30, 30));
    Drag(b, script, QPoint(30, 30), {QPoint(40, 35), QPoint(50, 40)});
    EXPECT_EQ(a.GetOffset(), beforeFollowerDrag.offset + QPoint(20, 10));
    RunLoopFor(200ms);
    std::map<std::string, View> after;
    after["a"] = ViewOf(a);
    after["b"] = ViewOf(b);
    after["c"] = ViewOf(c);
    EXPECT_EQ(after["c"].offset, QPoint(0, 0));

    // The history as a script, oldest first.
    NDynamicArray<GelPane*> listed;
    for (GelPane* pane : panes)
        (void)listed.Add(pane);
    std::vector<const NAction*> actions;
    {
        const ActionHistory history(false, sheet, listed, true, true);
        ListHistoryActions(
            history.GetGroupCount(),
            [&history](int index) -> const NDynamicArray<NAction*>&
            { return history.GetGroup(index); },
            kFilterAll, actions);
        NBigString text(1024);
        ASSERT_TRUE(WriteActionList(NStr("Script"), actions, text));
        std::ofstream(home / "navigation.srt") << text.GetText();
    }
    const std::string path = home / "navigation.srt";
    EXPECT_EQ(RunXmllint(path), 0);
    std::ofstream(home / "read.py") << kReadScript;
    std::string output;
    ASSERT_EQ(
        RunShell("/usr/bin/python3 '" + std::string(home / "read.py") + "' '" + path + "'", output),
        0)
        << output;
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        records.emplace_back();
        for (std::string word; words >> word;)
            records.back().push_back(word);
    }
    ASSERT_EQ(records.size(), 4u) << output;
    // The moves at their press points, the wheel at its point and zoom, the zone at its zoom
    // (points in the panes' parents).
    EXPECT_EQ(records[0][0], "Move_Image");
    EXPECT_EQ(records[0][3] + " " + records[0][4], "60 50");
    EXPECT_EQ(records[1][0], "Zoom_Image");
    EXPECT_EQ(records[1][1] + " " + records[1][2],
              std::to_string(wheelImage.x) + " " + std::to_string(wheelImage.y));
    EXPECT_EQ(records[1][3] + " " + records[1][4],
              std::to_string(wheelInParent.x) + " " + std::to_string(wheelInParent.y));
    EXPECT_EQ(records[1][5] + " " + records[1][6], "2 2");
    EXPECT_EQ(records[2][0], "Zoom_Image");
    EXPECT_NEAR(std::stof(records[2][5]), zoneZoom, 1e-4f);
    EXPECT_EQ(records[3][0], "Move_Image");
    EXPECT_EQ(records[3][3] + " " + records[3][4],
              std::to_string(followerPress.x) + " " + std::to_string(followerPress.y));

    // Replayed on a fresh sheet of the same runs with a and b selected.
    std::vector<GelPane*> fresh;
    Sheet* replay = MakeSheet("Replay", fresh);
    ASSERT_NE(replay, nullptr);
    NDynamicArray<GelPane*> selected;
    (void)selected.Add(fresh[0]);
    (void)selected.Add(fresh[1]);
    replay->SelectPanes(selected, true);
    NCommandManager::Instance().UpdateContext();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    NCommandManager::Instance().RunScript(NStr("Replay"), NStr(text.c_str()));
    RunLoopFor(200ms);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        const View& wanted = after[names[i]];
        const View got = ViewOf(*fresh[std::size_t(i)]);
        // Zooms are written with six significant digits.
        EXPECT_NEAR(got.zoomX, wanted.zoomX, 1e-5f * wanted.zoomX);
        EXPECT_NEAR(got.zoomY, wanted.zoomY, 1e-5f * wanted.zoomY);
        // A recorded point is a whole pixel: its centre is placed, so the origin may differ by
        // up to half a zoomed pixel.
        const float slack = std::max(1.0f, wanted.zoomX / 2.0f);
        EXPECT_LE(std::abs(got.offset.x - wanted.offset.x), slack);
        EXPECT_LE(std::abs(got.offset.y - wanted.offset.y), std::max(1.0f, wanted.zoomY / 2.0f));
    }
}
