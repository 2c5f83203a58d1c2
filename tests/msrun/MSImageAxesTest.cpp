/*
 * Checks how the two axes and the row labels of an image turn pixels into values and back, and how
 * they survive being stored as text. Small helpers fill an MSImageAxes and read it back as plain
 * vectors, which the tests compare with worked tables. Write produces two axis blocks followed by
 * the labels, and Read rebuilds the axes from that text together with an ImageInfo, which supplies
 * what the text leaves out. Crop, Clone and BuildFrameMapper derive further axes from those
 * already set. ExampleInfo, FillExample and kExampleText describe the same image, so a change to
 * one needs the same change in the others.
 */
#include "msrun/MSImageAxes.h"

#include "base/NBigString.h"
#include "base/QRect.h"
#include "msrun/MSAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Values go in exactly in the given order, so the same helper makes ascending, descending and
// empty axes.
std::unique_ptr<MSAxis> ArrayAxis(int unit, const std::vector<double>& values)
{
    auto axis = std::make_unique<MSAxis>();
    axis->Reset(unit);
    for (double v : values)
        axis->GetValues().Add(v);
    return axis;
}

void SetLabels(MSImageAxes& axes, const std::vector<std::string>& labels)
{
    // The old labels go first, so a test can call this repeatedly on one object without the lists
    // adding up.
    axes.GetRowLabels().DeleteAll();
    for (const std::string& label : labels)
        axes.GetRowLabels().Add(NStr(label.c_str()));
}

// Copies the label texts, so the result can still be compared after the axes are cropped or read
// again.
std::vector<std::string> Labels(const MSImageAxes& axes)
{
    std::vector<std::string> out;
    for (const NString* label : axes.GetRowLabels())
        out.emplace_back(label->GetText());
    return out;
}

// Goes through GetSize and GetValue, not the value table, so it also works for axes that compute
// their values, such as the m/z axis of a spectra run, whose table is empty.
std::vector<double> Values(const ImageAxes::Axis& axis)
{
    std::vector<double> out;
    for (int i = 0; i < axis.GetSize(); ++i)
        out.push_back(axis.GetValue(i));
    return out;
}

// The image of the example: x origin 400 step 0.5 over 4 columns (regular), 3 rows of unknown
// step (stored value by value).
MSImageAxes::ImageInfo ExampleInfo()
{
    MSImageAxes::ImageInfo info;
    info.width = 4;
    info.height = 3;
    info.xOrigin = 400.0;
    info.xStep = 0.5;
    info.yOrigin = -1.0;
    // Because of this step the Y block of the text carries a count and the values, while the X
    // block holds only two numbers and Read computes 400, 400.5, 401 and 401.5 from origin, step
    // and width.
    info.yStep = -1.0;
    return info;
}

void FillExample(MSImageAxes& axes)
{
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, 4, 400.0, 0.5);
    axes.SetXAxis(std::move(x));
    // Two of these values have more digits than the text keeps: 1.23456789 is written as 1.23457
    // and 10.0000001 as 10. This shows the rounding in the round trip.
    axes.SetYAxis(ArrayAxis(kAxisMinutes, {1.23456789, 2.5, 10.0000001}));
    SetLabels(axes, {"10", "12", "14"});
}

// A block is 0x08, the unit code, a format number, then a count and values if the axis stores
// them, and a closing 0x07; a label is its text and 0x07. The literal is split after the escapes
// because a hex escape swallows all hex digits that follow: "\x08" joined to "8 1" would no longer
// be the byte 0x08 and the digit 8.
const std::string kExampleText = std::string("\x08"
                                             "8 1\x07"
                                             "\x08"
                                             "6 1 3 1.23457 2.5 10\x07"
                                             "10\x07"
                                             "12\x07"
                                             "14\x07");
// Where the second block ends and the labels begin.
const std::size_t kBlocksEnd = kExampleText.find('\x07', kExampleText.find('\x07') + 1) + 1;

} // namespace

TEST(MSImageAxes, UnitNamesAreBoundedToTheTable)
{
    // Code 0 has the same name as a code outside the table, so the name alone does not tell the
    // two apart.
    const std::pair<int, const char*> cases[] = {
        {0, "Undefined"},      {6, "mn"},         {8, "m/z"},
        {11, "Intensity"},     {12, "Undefined"}, {-1, "Undefined"},
        {1 << 30, "Undefined"}};
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(GetAxisUnitName(code).GetText(), name) << code;
}

TEST(MSImageAxes, ArrayAxisGetIndexFindsTheNearestSample)
{
    struct Case
    {
        std::vector<double> values;
        double value;
        int index;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both sort orders must give the same nearest value, not the same index. For 150 the tie
    // between 100 and 200 goes to 200, which is index 1 either way, but for 250 the winner 300 is
    // index 2 ascending and index 0 descending. Past the ends only a tiny excess is accepted:
    // 300.0000005 still finds 300, while 300.5 finds nothing.
    const Case cases[] = {
        {{100, 200, 300}, 150, 1}, // tie: the larger value
        {{100, 200, 300}, 149.9, 0},
        {{100, 200, 300}, 250, 2},
        {{100, 200, 300}, 300.0000005, 2}, // end tolerance
        {{100, 200, 300}, 99.9999995, 0},
        {{100, 200, 300}, 301, kNoPixel},
        {{100, 200, 300}, 99, kNoPixel},
        {{100, 200, 300}, nan, kNoPixel},
        {{300, 200, 100}, 150, 1}, // tie: the larger value
        {{300, 200, 100}, 120, 2},
        {{300, 200, 100}, 280, 0},
        {{300, 200, 100}, 250, 0},
        {{300, 200, 100}, 99, kNoPixel},
        {{300, 200, 100}, 300.5, kNoPixel},
        {{}, 1, kNoPixel},
        {{5}, 5, 0},
        {{5}, 6, kNoPixel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrayAxis(0, c.values)->GetIndex(c.value), c.index)
            << c.values.size() << " values, " << c.value;
}

TEST(MSImageAxes, PixelToValueAndBackHonourRangeAndTransposition)
{
    MSImageAxes axes;
    FillExample(axes);
    struct Case
    {
        int x;
        int y;
        double v0;
        double v1;
    };
    // The two coordinates are judged separately: at pixel (-1, 0) the x value is kNoValue while
    // the y value is still delivered. The comparison by equality relies on kNoValue being an
    // ordinary number, since NaN never equals itself.
    const Case cases[] = {
        {0, 0, 400.0, 1.23456789}, {-1, 0, kNoValue, 1.23456789}, {3, 2, 401.5, 10.0000001},
        {4, 1, kNoValue, 2.5},     {2, 3, 401.0, kNoValue},       {1, -1, 400.5, kNoValue},
    };
    for (const Case& c : cases)
    {
        const int pixel[2] = {c.x, c.y};
        double value[2] = {};
        axes.PixelToValue(pixel, value);
        EXPECT_EQ(value[0], c.v0) << c.x << "," << c.y;
        EXPECT_EQ(value[1], c.v1) << c.x << "," << c.y;
    }
    // On the regular axis 401.2 lies (401.2 - 400) / 0.5 = 2.4 steps in and rounds to column 2; on
    // the stored axis 2.4 is nearest to 2.5, which is row 1.
    const double value[2] = {401.2, 2.4};
    int pixel[2] = {};
    axes.ValueToPixel(value, pixel);
    EXPECT_EQ(pixel[0], 2);
    EXPECT_EQ(pixel[1], 1);

    // A transposed mapper swaps pixel x and y.
    LocalToGlobalCoordinateMapper mapper(true);
    // Only the pixel side is swapped. The second axis has two values, so the image is 2 wide and 1
    // high, and pixel (1, 0) picks index 1 of the second axis and index 0 of the first. The value
    // pair keeps its order, first axis then second.
    mapper.GetFirst().GetValues().Add(1.0);
    mapper.GetSecond().GetValues().Add(10.0);
    mapper.GetSecond().GetValues().Add(20.0);
    int size[2] = {};
    mapper.GetImageSize(size);
    EXPECT_EQ(size[0], 2);
    EXPECT_EQ(size[1], 1);
    const int p[2] = {1, 0};
    double v[2] = {};
    mapper.PixelToValue(p, v);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 20.0);
    const double back[2] = {1.0, 20.0};
    int q[2] = {};
    mapper.ValueToPixel(back, q);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1], 0);
}

TEST(MSImageAxes, WritesTheExampleTextByteForByteAndReadsItBack)
{
    MSImageAxes axes;
    FillExample(axes);
    NBigString text;
    axes.Write(ExampleInfo(), text);
    EXPECT_EQ(std::string(text.GetText(), text.GetLength()), kExampleText);

    MSImageAxes read;
    int end = 0;
    ASSERT_TRUE(read.Read(ExampleInfo(), kExampleText.c_str(), &end));
    // The end position is the offset just behind the last byte used, here the full length of the
    // text.
    EXPECT_EQ(end, int(kExampleText.size()));
    EXPECT_EQ(read.GetXUnit(), kAxisMz);
    EXPECT_EQ(read.GetYUnit(), kAxisMinutes);
    EXPECT_EQ(Values(*read.GetXAxis()), (std::vector<double>{400, 400.5, 401, 401.5}));
    // The values come back as rounded by the text, not as set. Rounding them again changes
    // nothing, which is why the second Write below gives identical bytes.
    EXPECT_EQ(Values(*read.GetYAxis()), (std::vector<double>{1.23457, 2.5, 10}));
    EXPECT_EQ(Labels(read), (std::vector<std::string>{"10", "12", "14"}));

    // The read text writes the same bytes again.
    NBigString again;
    read.Write(ExampleInfo(), again);
    EXPECT_EQ(std::string(again.GetText(), again.GetLength()), kExampleText);
}

TEST(MSImageAxes, ACutTextFailsInItsBlocksAndKeepsWholeLabelsBeforeTheCut)
{
    // Tries each proper prefix of the text. The blocks take 27 bytes and the labels 9 more, so
    // cuts 0 to 26 must fail and cuts 27 to 35 must succeed with fewer labels.
    for (std::size_t cut = 0; cut < kExampleText.size(); ++cut)
    {
        MSImageAxes axes;
        FillExample(axes);
        // An X axis unlike the one in the text makes a partial update visible. From cut 5 on the
        // first block is complete, yet the old axis must stay until the second block has been read
        // too.
        axes.SetXAxis(ArrayAxis(kAxisSeconds, {7, 8}));
        const std::string text = kExampleText.substr(0, cut);
        int end = 0;
        const bool ok = axes.Read(ExampleInfo(), text.c_str(), &end);
        if (cut < kBlocksEnd)
        {
            EXPECT_FALSE(ok) << cut;
            EXPECT_EQ(end, -1) << cut;
            // The previous axes stay.
            EXPECT_EQ(axes.GetXUnit(), kAxisSeconds) << cut;
            EXPECT_EQ(Values(*axes.GetXAxis()), (std::vector<double>{7, 8})) << cut;
            EXPECT_EQ(Labels(axes), (std::vector<std::string>{"10", "12", "14"})) << cut;
            continue;
        }
        ASSERT_TRUE(ok) << cut;
        // A label without its closing 0x07 is dropped and the end position stays in front of it.
        // At cut 35 the division gives 8 / 3 = 2 labels, and the end is 27 + 6 = 33 although "14"
        // is already there.
        const std::size_t whole = (cut - kBlocksEnd) / 3; // each label is 2 digits and 0x07
        const std::vector<std::string> all = {"10", "12", "14"};
        EXPECT_EQ(Labels(axes), std::vector<std::string>(all.begin(), all.begin() + whole)) << cut;
        EXPECT_EQ(end, int(kBlocksEnd + 3 * whole)) << cut;
    }
    MSImageAxes axes;
    // A null text is refused like a malformed one, and the end pointer is optional.
    EXPECT_FALSE(axes.Read(ExampleInfo(), nullptr, nullptr));
}

TEST(MSImageAxes, ReadRefusesMalformedBlocks)
{
    const std::string cases[] = {
        // a value count beyond the image height
        std::string("\x08") + "8 1\x07\x08" + "6 1 4 1 2 3 4\x07",
        std::string("\x08") + "8 1\x07\x08" + "6 1 -1\x07",
        // a missing format number, a blank before the block start, a missing value
        std::string("\x08") + "8\x07\x08" + "6 1 3 1 2 3\x07",
        std::string(" \x08") + "8 1\x07\x08" + "6 1 3 1 2 3\x07",
        std::string("\x08") + "8 1\x07\x08" + "6 1 3 1 2\x07",
        // values where the regular X axis has none
        std::string("\x08") + "8 1 4 1 2 3 4\x07\x08" + "6 1 3 1 2 3\x07",
    };
    for (const std::string& text : cases)
    {
        MSImageAxes axes;
        EXPECT_FALSE(axes.Read(ExampleInfo(), text.c_str(), nullptr)) << text;
    }
}

TEST(MSImageAxes, RowLabelsScansAndTheRowOfAScan)
{
    MSImageAxes axes;
    FillExample(axes);
    SetLabels(axes, {"10", "12"}); // fewer labels than rows
    NString label;
    // A row inside the image but without a label shows its own index, so row 2 gives "2"; a row
    // outside the image gives "-".
    const std::pair<int, const char*> labels[] = {
        {0, "10"}, {1, "12"}, {2, "2"}, {3, "-"}, {-1, "-"}};
    for (const auto& [row, text] : labels)
    {
        axes.GetRowLabel(row, label);
        EXPECT_STREQ(label.GetText(), text) << row;
    }
    EXPECT_EQ(axes.GetRowScan(1), 12);
    EXPECT_EQ(axes.GetRowScan(3), kNoPixel);

    // The scan is the number a label starts with, after blanks and with a sign. A label that holds
    // no number gives 0, unlike a row outside the image, which gives kNoPixel.
    SetLabels(axes, {" -5", "x", "14"});
    EXPECT_EQ(axes.GetRowScan(0), -5);
    EXPECT_EQ(axes.GetRowScan(1), 0);

    struct Case
    {
        std::vector<std::string> labels;
        int scan;
        int row;
    };
    // Scan 13 lies midway between 12 and 14 and takes the earlier row; scans beyond either end
    // take the end row. With no labels the row index serves as the scan, so 5 ends at the last
    // row, 2. Labels without a number are passed over, and if no other label is left the answer is
    // kNoPixel.
    const Case cases[] = {
        {{"10", "12", "14"}, 13, 1},
        {{"10", "12", "14"}, 14, 2},
        {{"10", "12", "14"}, 9, 0},
        {{"10", "12", "14"}, 99, 2},
        {{}, 5, 2},
        {{}, 1, 1},
        {{"x", "12", "14"}, 9, 1},
        {{"x", "y", "z"}, 9, kNoPixel},
    };
    for (const Case& c : cases)
    {
        SetLabels(axes, c.labels);
        EXPECT_EQ(axes.FindRowOfScan(c.scan), c.row) << c.labels.size() << " labels, " << c.scan;
    }
}

TEST(MSImageAxes, CropKeepsTheRectangleOnEveryAxisAndTheLabels)
{
    MSImageAxes axes;
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, 8, 100.0, 1.0);
    axes.SetXAxis(std::move(x));
    axes.SetYAxis(ArrayAxis(kAxisMinutes, {1, 2, 3, 4, 5}));
    SetLabels(axes, {"a", "b", "c", "d", "e"});
    // QRect takes left, top, right and bottom, with the last two included: columns 2 to 5 and rows
    // 1 to 3 remain, and the labels are cut with the rows.
    axes.Crop(QRect(2, 1, 5, 3));
    EXPECT_EQ(Values(*axes.GetXAxis()), (std::vector<double>{102, 103, 104, 105}));
    EXPECT_EQ(Values(*axes.GetYAxis()), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(Labels(axes), (std::vector<std::string>{"b", "c", "d"}));

    // Cut to the axes; an empty range leaves nothing.
    axes.Crop(QRect(-3, 2, 9, 9));
    EXPECT_EQ(axes.GetXAxis()->GetSize(), 4);
    EXPECT_EQ(Values(*axes.GetYAxis()), (std::vector<double>{4}));
    EXPECT_EQ(Labels(axes), (std::vector<std::string>{"d"}));
    axes.Crop(QRect(3, 2, 1, 0));
    EXPECT_EQ(axes.GetXAxis()->GetSize(), 0);
    EXPECT_EQ(axes.GetYAxis()->GetSize(), 0);
    EXPECT_TRUE(Labels(axes).empty());

    // A clone is independent of its source.
    MSImageAxes source;
    FillExample(source);
    std::unique_ptr<MSImageAxes> clone = source.Clone();
    // Since both ends are included, this rectangle is one pixel, not an empty one. The source
    // shrinks to a single column and row while the clone must keep its 4 by 3 entries.
    source.Crop(QRect(0, 0, 0, 0));
    EXPECT_EQ(Values(*clone->GetXAxis()), (std::vector<double>{400, 400.5, 401, 401.5}));
    EXPECT_EQ(Labels(*clone), (std::vector<std::string>{"10", "12", "14"}));
}

TEST(MSImageAxes, FrameMapperSpreadsTheImageIndicesOverTheFrame)
{
    MSImageAxes axes;
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, 10, 0.0, 10.0);
    axes.SetXAxis(std::move(x));
    axes.SetYAxis(ArrayAxis(kAxisMinutes, {1, 2, 3, 4, 5}));
    MSImageAxes::ImageInfo info;
    info.width = 10;
    info.height = 5;
    struct Case
    {
        QRect rect;
        int width;
        int height;
        std::vector<double> first;
        std::vector<double> second;
    };
    // The first and last frame pixels fall on the edges of the rectangle and the others are spaced
    // evenly between them: columns 0 to 9 over 4 pixels step by 9 / 3 = 3, giving 0, 3, 6, 9. A
    // frame one pixel wide or high takes the first index. Columns 10 and 11 in the last case lie
    // outside the image and give kNoValue.
    const Case cases[] = {
        {QRect(0, 0, 9, 4), 4, 2, {0, 30, 60, 90}, {1, 5}},
        {QRect(0, 1, 9, 3), 1, 3, {0}, {2, 3, 4}},
        {QRect(2, 0, 3, 4), 3, 5, {20, 30, 30}, {1, 2, 3, 4, 5}}, // 2, 2.5 -> 3, 3
        {QRect(8, 3, 11, 4), 4, 1, {80, 90, kNoValue, kNoValue}, {4}},
    };
    // The slot is shared by the cases, so a mapper of another size is already there from the
    // second call on and none of its values may remain.
    std::unique_ptr<LocalToGlobalCoordinateMapper> slot;
    for (const Case& c : cases)
    {
        axes.BuildFrameMapper(info, c.rect, c.width, c.height, false, slot);
        ASSERT_TRUE(slot);
        EXPECT_EQ(Values(*slot->GetXAxis()), c.first) << c.width;
        EXPECT_EQ(Values(*slot->GetYAxis()), c.second) << c.width;
    }
}

TEST(MSImageAxes, MzStepPerPixelFollowsTheMzAxis)
{
    struct Case
    {
        int xUnit;
        int xCount;
        int yUnit;
        double step;
    };
    // The step comes from whichever axis has the m/z unit: 0.5 from X, 2.0 from Y. It is 0 if
    // neither axis has that unit or if the m/z axis has fewer than two entries, as no distance
    // exists then.
    const Case cases[] = {{kAxisMz, 5, kAxisMinutes, 0.5},
                          {kAxisMz, 1, kAxisMinutes, 0.0},
                          {kAxisMinutes, 3, kAxisMz, 2.0},
                          {kAxisMinutes, 3, kAxisSeconds, 0.0},
                          {kAxisMz, 0, kAxisMinutes, 0.0}};
    for (const Case& c : cases)
    {
        MSImageAxes axes;
        auto x = std::make_unique<MSAxis>();
        x->SetRegular(c.xUnit, c.xCount, 400.0, 0.5);
        axes.SetXAxis(std::move(x));
        auto y = std::make_unique<MSAxis>();
        y->SetRegular(c.yUnit, 3, 10.0, 2.0);
        axes.SetYAxis(std::move(y));
        EXPECT_DOUBLE_EQ(axes.GetMzStepPerPixel(), c.step) << c.xUnit << " " << c.xCount;
    }
}

TEST(MSImageAxes, SpectraRunGetsAnMzAxisOverTheScale)
{
    const MSFile::MassScaleParams params{4, 2, 100};
    MSImageAxes::ImageInfo info;
    info.width = 50;
    info.height = 2;
    info.xOrigin = 0.0;
    info.xStep = 1.0;
    info.spectra = true;
    info.scale = params;
    info.binCount = 50;
    const std::string text = std::string("\x08") + "2 1\x07\x08" + "6 1 2 0.5 1\x07" + "3\x07";
    MSImageAxes axes;
    ASSERT_TRUE(axes.Read(info, text.c_str(), nullptr));
    const auto* mz = dynamic_cast<const MzAxis*>(axes.GetXAxis());
    // Stops the test here if the axis has another type, because the lines below dereference the
    // pointer.
    ASSERT_NE(mz, nullptr);
    EXPECT_EQ(axes.GetXUnit(), kAxisMz); // the unit of the text is dropped
    EXPECT_EQ(mz->GetSize(), 50);
    EXPECT_TRUE(mz->GetValues().GetCount() == 0); // no value table

    MSFile::MassScale scale;
    ASSERT_TRUE(scale.SetUpFromParams(params));
    for (int bin : {0, 1, 25, 49})
    {
        // Exact equality is meant: the axis must give the same number as the scale built from the
        // same parameters, and GetIndex must lead back to the same bin.
        EXPECT_EQ(mz->GetValue(bin), scale.FromBin(bin)) << bin;
        EXPECT_EQ(mz->GetIndex(scale.FromBin(bin)), bin) << bin;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bins -1 and 50 are the first ones outside the 50 bins on either side.
    for (double mass : {scale.FromBin(50), scale.FromBin(-1), -1.0, nan})
        EXPECT_EQ(mz->GetIndex(mass), kNoPixel) << mass;

    // The frame mapper reads the spectra file's scale.
    std::unique_ptr<LocalToGlobalCoordinateMapper> slot;
    axes.BuildFrameMapper(info, QRect(10, 0, 20, 1), 2, 2, false, slot);
    EXPECT_EQ(Values(*slot->GetXAxis()),
              (std::vector<double>{scale.FromBin(10), scale.FromBin(20)}));

    // A crop keeps the bins of the rectangle, bin 10 becoming index 0; a clone keeps the cut.
    axes.Crop(QRect(10, 0, 19, 1));
    // The index of the cropped axis is offset by the first bin kept, so bin 19 is index 9, and bin
    // 20 is now out of range although the scale itself still covers it.
    EXPECT_EQ(axes.GetXAxis()->GetSize(), 10);
    EXPECT_EQ(axes.GetXAxis()->GetValue(0), scale.FromBin(10));
    EXPECT_EQ(axes.GetXAxis()->GetIndex(scale.FromBin(19)), 9);
    EXPECT_EQ(axes.GetXAxis()->GetIndex(scale.FromBin(20)), kNoPixel);
    std::unique_ptr<MSImageAxes> clone = axes.Clone();
    EXPECT_EQ(clone->GetXAxis()->GetSize(), 10);
    EXPECT_EQ(clone->GetXAxis()->GetValue(9), scale.FromBin(19));

    // Written back, the m/z axis is stored by its unit alone.
    NBigString written;
    axes.Write(info, written);
    EXPECT_EQ(std::string(written.GetText(), written.GetLength()).substr(0, 5),
              std::string("\x08") + "8 1\x07");
}
