#include "DesktopShapeScript.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// The desktop state kept by one process and restored by another: the driver writes a workspace
// with a raw-data sheet and the image pool, then opens it again in a second run.
namespace
{
/// One pane of a driver's line: its name, zoom, origin and cell width.
struct PaneView
{
    std::string name;
    double zoomX = 0.0;
    double zoomY = 0.0;
    int x = 0;
    int y = 0;
    int cellWidth = 0;
};

/// Every "name@zx,zy(x,y)/w" of the driver's output in order.
std::vector<PaneView> Panes(const std::string& output)
{
    std::vector<PaneView> panes;
    std::istringstream words(output);
    for (std::string word; words >> word;)
    {
        const std::size_t at = word.find('@');
        if (at == std::string::npos)
            continue;
        PaneView pane;
        pane.name = word.substr(0, at);
        char comma = 0;
        char open = 0;
        char close = 0;
        char slash = 0;
        std::istringstream view(word.substr(at + 1));
        view >> pane.zoomX >> comma >> pane.zoomY >> open >> pane.x >> comma >> pane.y >> close >>
            slash >> pane.cellWidth;
        if (view)
            panes.push_back(pane);
    }
    return panes;
}

std::string Driver(const std::string& mode, const TempFolder& home, int& status)
{
    std::string output;
    status = RunShell("'" SPX_DESKTOP_STATE_DRIVER "' " + mode + " '" + home.Path() + "'", output);
    return output;
}
} // namespace

TEST(DesktopStateProcess, ASecondProcessRestoresTheSheetsStacksAndViews)
{
    TempFolder home;
    int status = 0;
    const std::string written = Driver("write", home, status);
    ASSERT_EQ(status, 0) << written;
    // The raw sheet is current, laid out (2, 1), with both stacks; the pool keeps its folders.
    ASSERT_EQ(written.substr(0, written.find(" [")), "*Raw(0) 2x1") << written;
    EXPECT_NE(written.find("\nImage Pool(3) 1x0 [Files 1x0: single@"), std::string::npos)
        << written;
    ASSERT_EQ(Panes(written).size(), 6u) << written;

    // The same sheets, kinds, order, current sheet, stacks, pane order, zooms and origins.
    const std::string read = Driver("read", home, status);
    ASSERT_EQ(status, 0) << read;
    EXPECT_EQ(read, written);

    // Restored into cells twice as wide, each pane shows the same part of its image: the zoom
    // grows with the cell, and the image point at the cell's corner stays.
    const std::string wide = Driver("read-double", home, status);
    ASSERT_EQ(status, 0) << wide;
    const std::vector<PaneView> before = Panes(written);
    const std::vector<PaneView> after = Panes(wide);
    ASSERT_EQ(after.size(), before.size()) << wide;
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].name, before[i].name);
        const double widthRatio = double(after[i].cellWidth) / before[i].cellWidth;
        EXPECT_NEAR(widthRatio, 2.0, 0.05);
        EXPECT_NEAR(after[i].zoomX / before[i].zoomX, widthRatio, 0.01);
        EXPECT_NEAR(after[i].x / after[i].zoomX, before[i].x / before[i].zoomX, 0.5);
        EXPECT_NEAR(after[i].y / after[i].zoomY, before[i].y / before[i].zoomY, 0.5);
    }

    // An outside reader finds the state's elements under "Workspace", and every "Id" parses.
    const std::string workspace = home / "Spexia/Projects/Experiment3.mws";
    const std::string script = home / "shape.py";
    TempFolder::WriteBytes(script, kDesktopShapeScript);
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + workspace + "'", output), 0)
        << output;
    // Two sheets, four stacks, six panes with three identifiers each; the workspace's own "Id"
    // is counted (and checked) too.
    EXPECT_EQ(output, "ok 2 4 6 19\n") << TempFolder::ReadBytes(workspace);
}
