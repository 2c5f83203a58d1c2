/*
 * Checks the numbers behind the cumulative histogram by asking the plotter directly. PlotWorld
 * gives a cell's plotter a size and then values, and the tests read bins, counts, curve values and
 * texts back. Expected results come from numpy, run through the shell, or from small tables worked
 * out for the values 1 to 5 over 401 pixels, where a bin is 0.01 wide. The mode is shared by all
 * plotters, so PlotWorld saves it and puts it back.
 */
#include "reports/CumulativeHistogramPlotter.h"

#include "base/NStr.h"
#include "reports/CumulativeHistogramReport.h"
#include "view/NGridCell.h"

// Inside the next header TestPane becomes ViewTestPane. The #undef straight after keeps the
// headers that follow from being renamed too.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeWindowPeer.h"
#include "ShellRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The cumulative histogram of a table column: measures and bins against numpy, the curves of
// the four modes, the information sentences, values outside the bins and the dragged range.
namespace
{
using Plotter = CumulativeHistogramPlotter;

/// numbers, written so that Python reads them back exactly.
std::string PythonList(const std::vector<double>& numbers)
{
    std::ostringstream out;
    // Seventeen significant digits bring any finite double back unchanged. The default of six
    // would turn 1234567 into 1.23457e+06.
    out.precision(17);
    out << "[";
    // Python accepts the comma left after the last number, and an empty vector gives a valid empty
    // list.
    for (const double v : numbers)
        out << v << ",";
    out << "]";
    return out.str();
}

/// What Debian's python3 with numpy prints for script; fails the test when it cannot run.
std::string Numpy(const std::string& script)
{
    std::string output;
    // The shell gets the script in single quotes, so the script itself must contain none; the
    // callers use double quotes for Python strings. The import ends with a line break, so the
    // script starts on its own line.
    const int status = RunShell("/usr/bin/python3 -c 'import numpy\n" + script + "'", output);
    EXPECT_EQ(status, 0) << output;
    return output;
}

/// A plotter of a cell, its value axis `pixels` long, holding values; the shared mode restored
/// afterwards.
class PlotWorld
{
public:
    // The shared mode is copied before the plotter is touched, so the destructor puts back what
    // the test found.
    explicit PlotWorld(const std::vector<double>& values, int pixels = 401)
        : m_savedMode(Plotter::Shared())
    {
        plotter = m_cell.GetPlotter();
        // The room left of the axis is added so that the axis itself gets exactly the asked number
        // of pixels. The size comes before the values because the bins depend on it: 401 pixels
        // give 401 bins.
        plotter->SetSize(QPoint(pixels + Plotter::kLeftRoom, 200));
        plotter->SetValues(values, nullptr, nullptr);
    }
    // A copy would put the mode back twice, and its plotter pointer would lead into the other
    // object's cell.
    PlotWorld(const PlotWorld&) = delete;
    PlotWorld& operator=(const PlotWorld&) = delete;
    ~PlotWorld() { Plotter::Shared() = m_savedMode; }

    void SetMode(int mode)
    {
        // Writing the shared mode does not touch this plotter, so its vertical axes are set up
        // again for the new curve.
        Plotter::Shared().mode = mode;
        plotter->SetupVerticalAxes();
    }

    Plotter* plotter = nullptr; // owned by the cell

private:
    // Declared before the cell and so initialised before it, which means that the saved mode is
    // the one from before the cell existed.
    Plotter::SharedState m_savedMode;
    CumulativeHistogramCell m_cell;
};

} // namespace

TEST(CumulativeHistogram, MeanAndMedianEqualNumpys)
{
    // One even and one odd count, both unsorted. For 4, 1, 3, 2 the median is the mean of the
    // middle two, 2.5; for 3, 1, 2 it is the middle value, 2.
    for (const std::vector<double>& values : {std::vector<double>{4, 1, 3, 2},
                                              std::vector<double>{3, 1, 2}})
    {
        SCOPED_TRACE(PythonList(values));
        PlotWorld world(values);
        // float() and repr() print bare digits that read back exactly, without numpy's type name
        // around them. The two numbers are separated by a space, as the stream extraction below
        // expects.
        std::istringstream expected(Numpy("v = " + PythonList(values) +
                                          "\nprint(repr(float(numpy.median(v))), "
                                          "repr(float(numpy.mean(v))))"));
        double median = 0;
        double mean = 0;
        expected >> median >> mean;
        EXPECT_DOUBLE_EQ(world.plotter->GetMedian(), median);
        EXPECT_DOUBLE_EQ(world.plotter->GetMean(), mean);
    }
}

TEST(CumulativeHistogram, BinCountsEqualNumpysHistogramAroundThePixelColumns)
{
    // The fixed seed makes the values the same on every run with the same standard library.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> uniform(0.5, 99.5);
    // The ends fix the axis, whatever the values between them.
    std::vector<double> values{0.0, 100.0};
    // The two ends count as well, so 998 random values are added.
    while (values.size() < 1000)
        values.push_back(uniform(random));
    // This first plot just tells where the bins lie. From 0 to 100 over 300 columns the step is
    // 100 / 299, about 0.334.
    PlotWorld world(values, 300);
    const Plotter& plotter = *world.plotter;
    ASSERT_EQ(plotter.GetBinCount(), 300);
    const double step = plotter.GetStep();
    // Values on an edge would be rounded by the plot and cut by numpy differently.
    for (double& v : values)
    {
        // Measured in steps from the first bin's centre: whole numbers are centres and a fraction
        // of one half is an edge. A value at 10.5004 is within 0.001 of an edge and moves a
        // quarter step to 10.7504, well inside bin 11. The ends 0 and 100 sit on centres and stay
        // put, so the axis and step remain valid for the second plot.
        const double position = (v - plotter.GetBinPositions().front()) / step;
        if (std::fabs(position - std::floor(position) - 0.5) < 1e-3)
            v += step / 4;
    }
    PlotWorld shifted(values, 300);
    const std::vector<double>& x = shifted.plotter->GetBinPositions();
    std::vector<double> edges;
    for (const double position : x)
        edges.push_back(position - step / 2);
    // One edge more than there are bins: 300 lower edges and this last upper one.
    edges.push_back(x.back() + step / 2);
    std::istringstream expected(Numpy("c, e = numpy.histogram(" + PythonList(values) + ", " +
                                      PythonList(edges) + ")\nprint(\" \".join(map(str, c)))"));
    std::vector<int> counts;
    // Reading stops at the end of the output, and the size check after it catches a list that came
    // out too short or too long.
    for (int c = 0; expected >> c;)
        counts.push_back(c);
    ASSERT_EQ(counts.size(), 300U);
    EXPECT_EQ(shifted.plotter->GetBinCounts(), counts);
    // The last cumulative count equals the number of values, so none fell outside the bins.
    EXPECT_DOUBLE_EQ(shifted.plotter->GetCumulativeCounts().back(), 1000.0);
}

TEST(CumulativeHistogram, CurveOfEachMode)
{
    // Over 401 pixels from 1 to 5 each pixel column is 0.01 wide: the values fall in bins
    // 0, 100, 200, 300 and 400; the median 3 in bin 200.
    PlotWorld world({1, 2, 3, 4, 5});
    Plotter& plotter = *world.plotter;
    ASSERT_EQ(plotter.GetBinCount(), 401);
    ASSERT_DOUBLE_EQ(plotter.GetBinPositions().front(), 1.0);
    ASSERT_DOUBLE_EQ(plotter.GetBinPositions().back(), 5.0);
    ASSERT_EQ(plotter.GetMedianBin(), 200);
    // Mode 0 counts the values in the bin, mode 1 those up to and including it, mode 2 those after
    // it. Mode 3 follows mode 1 before the median's bin and mode 2 from that bin on: at bin 199 it
    // gives 2, for the values 1 and 2, and at bin 200 again 2, for 4 and 5.
    const struct
    {
        const char* name;
        int mode;
        int bin;
        double f;
    } cases[] = {
        {"HistogramOnAValue", 0, 100, 1},     {"HistogramBetween", 0, 150, 0},
        {"CumulativeFirst", 1, 0, 1},         {"CumulativeBeforeMedian", 1, 199, 2},
        {"CumulativeLast", 1, 400, 5},        {"InverseFirst", 2, 0, 4},
        {"InverseLast", 2, 400, 0},           {"SymmetricRising", 3, 199, 2},
        {"SymmetricAtMedian", 3, 200, 2},     {"SymmetricFalling", 3, 300, 1},
        {"SymmetricFirst", 3, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.SetMode(c.mode);
        EXPECT_DOUBLE_EQ(plotter.CurveValue(c.bin), c.f);
    }
}

TEST(CumulativeHistogram, InformationSentenceOfEachMode)
{
    PlotWorld world({1, 2, 3, 4, 5});
    // The level is a percentage of the five values, so 40 stands for 2 of them, and the limit in
    // the text is x plus the half width 0.005. Over the median the level belongs to the greater
    // values, and the rest, 100 - 40 = 60, gives the 3 smaller ones. The texts are compared
    // exactly, leading space included.
    const struct
    {
        const char* name;
        int mode;
        double x;
        double level;
        const char* text;
    } cases[] = {
        {"Histogram", 0, 2, 20, " 1 values (20%) are between to 1.995 and 2.005"},
        {"Cumulative", 1, 2, 40, " 2 values (40%) are smaller than 2.005"},
        {"Inverse", 2, 2, 60, " 3 values (60%) are greater than 2.005"},
        {"SymmetricLeftOfMedian", 3, 2, 40, " 2 values (40%) are smaller than 2.005"},
        {"SymmetricRightOfMedian", 3, 4, 20, " 1 values (20%) are greater than 4.005"},
        {"SymmetricOverTheMedian", 3, 3, 40,
         " 2 values (40%) are greater than 3.005 and 3 values (60%) are smaller than 3.005"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.SetMode(c.mode);
        EXPECT_EQ(Std(world.plotter->InformationText(c.x, c.level, 0.005)), c.text);
    }
}

TEST(CumulativeHistogram, SelectedAndCurrentValuesOutsideTheBinsAreSkipped)
{
    PlotWorld world({1, 2, 3, 4, 5});
    Plotter& plotter = *world.plotter;
    // Just 3 and 5 lie on the axis from 1 to 5. The value 1e300 is far beyond any int, so the
    // range has to be checked before a bin number is formed.
    plotter.SetSelectedValues({-1e9, 0.5, 3, 5, 99, 1e300});
    int total = 0;
    for (const int s : plotter.GetSelectedCounts())
        total += s;
    EXPECT_EQ(total, 2);
    EXPECT_EQ(plotter.GetSelectedCounts()[200], 1);
    EXPECT_EQ(plotter.GetSelectedCounts()[400], 1);
    plotter.SetCurrentValue(99);
    EXPECT_EQ(plotter.GetCurrentBin(), Plotter::kNone);
    // (4 - 1) / 0.01 gives bin 300. Having a real current bin here is what makes the reset by
    // kNoValue visible.
    plotter.SetCurrentValue(4);
    EXPECT_EQ(plotter.GetCurrentBin(), 300);
    plotter.SetCurrentValue(Plotter::kNoValue);
    EXPECT_EQ(plotter.GetCurrentBin(), Plotter::kNone);
}

TEST(CumulativeHistogram, WithoutBinsThereIsNoCrosshair)
{
    // No values at all, and equal values whose range is zero and cannot be divided into steps.
    // Both leave the plotter with no bins.
    for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{7, 7, 7}})
    {
        SCOPED_TRACE(values.size());
        PlotWorld world(values);
        EXPECT_EQ(world.plotter->GetBinCount(), 0);
        QPoint snapped;
        double x = 0;
        double level = 0;
        double h = 0;
        EXPECT_FALSE(world.plotter->SnapToCurve(QPoint(100, 50), snapped, x, level, h));
        // Without bins there is nowhere to put these values, even though 7 occurs in the second
        // list; both calls must cope with that.
        world.plotter->SetSelectedValues({7});
        world.plotter->SetCurrentValue(7);
        EXPECT_EQ(world.plotter->GetCurrentBin(), Plotter::kNone);
    }
}

TEST(CumulativeHistogram, CrosshairSitsOnTheCurve)
{
    PlotWorld world({1, 2, 3, 4, 5});
    Plotter& plotter = *world.plotter;
    world.SetMode(Plotter::kCumulative);
    // Over the value 3, high above the curve: the crosshair moves along the curve to the bin
    // whose cumulative count is nearest the level.
    const QPoint over = plotter.ValueToPoint(3.0, 95.0);
    QPoint snapped;
    double x = 0;
    double level = 0;
    double h = 0;
    ASSERT_TRUE(plotter.SnapToCurve(over, snapped, x, level, h));
    // Half the bin width of 0.01.
    EXPECT_NEAR(h, 0.005, 1e-9);
    EXPECT_DOUBLE_EQ(level, 100.0);
    EXPECT_DOUBLE_EQ(x, 5.0);
    // Under the curve it stays at the pointer's column.
    ASSERT_TRUE(plotter.SnapToCurve(plotter.ValueToPoint(3.0, 10.0), snapped, x, level, h));
    // At the value 3 the curve stands at 60, since 3 of 5 values are counted there. The pointer's
    // level of 10 is below that, so the column is kept and the level is read from the curve.
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(level, 60.0);
}

TEST(CumulativeHistogram, DraggedRangeAndItsOutside)
{
    // The ends may come in either order and are widened by the half width: 3 and 2 give 1.995 to
    // 3.005. For the outside the bounds change places, so low is 3.005 and high 1.995. An end on
    // the first or last value stays as it is and is marked inactive, because no value lies beyond
    // it.
    const struct
    {
        const char* name;
        double a;
        double b;
        bool outside;
        Plotter::Range expected;
    } cases[] = {
        {"Inside", 3, 2, false, {1.995, 3.005, true, true}},
        {"Outside", 2, 3, true, {3.005, 1.995, true, true}},
        {"FromTheFirstValue", 1, 2, false, {1, 2.005, false, true}},
        {"OutsideToTheLast", 4, 5, true, {5, 3.995, false, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The 1 and 5 are the first and last values of the data, against which the ends of the
        // drag are compared.
        const Plotter::Range range = Plotter::DragRange(c.a, c.b, 0.005, 1, 5, c.outside);
        EXPECT_DOUBLE_EQ(range.low, c.expected.low);
        EXPECT_DOUBLE_EQ(range.high, c.expected.high);
        EXPECT_EQ(range.lowActive, c.expected.lowActive);
        EXPECT_EQ(range.highActive, c.expected.highActive);
    }
}
