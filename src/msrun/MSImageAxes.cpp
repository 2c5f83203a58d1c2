/*
 * Keeps the two axes and row labels of an MS-Run image and turns them into text and back. The text
 * carries axis values only where the image info has no positive step; otherwise the axis is
 * rebuilt from the info. Writing and reading must therefore be given matching info. Labels follow
 * the two axis blocks and supply the scan numbers for the row lookups. For display, the axes are
 * sampled into a mapper holding one value per frame pixel.
 */
#include "msrun/MSImageAxes.h"

#include "base/NBigString.h"
#include "base/NNumberStr.h"
#include "base/NStrIterator.h"
#include "base/QRect.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/ScansFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr char kBlockStart = 0x08;
// Ends the axis blocks and also each row label, so a label must not contain this character.
constexpr char kBlockEnd = 0x07;
constexpr int kFormat = 1;
constexpr int kValueDigits = 6;
constexpr int kValueMode = 3;

// Gives the start character, the unit, a space and the format number, then, with values, the count
// and the values each after a space, and last the end character. ReadBlock takes the fields in
// this same order.
void WriteBlock(const ImageAxes::Axis& axis, bool withValues, NBigString& text)
{
    text.AppendChar(kBlockStart);
    text.Append(NNumberStr(axis.GetUnit(), 0));
    text.AppendChar(' ');
    text.Append(NNumberStr(kFormat, 0));
    if (withValues)
    {
        const int count = axis.GetSize();
        text.AppendChar(' ');
        text.Append(NNumberStr(count, 0));
        for (int i = 0; i < count; ++i)
        {
            text.AppendChar(' ');
            text.Append(NNumberStr(axis.GetValue(i), kValueDigits, kValueMode));
        }
    }
    text.AppendChar(kBlockEnd);
}

/// One block at the cursor: the unit, and when values is given, at most maxCount values.
bool ReadBlock(NStrIterator& cursor, int& unit, NDynamicArray<double>* values, int maxCount)
{
    const char start[] = {kBlockStart, 0};
    const char end[] = {kBlockEnd, 0};
    int format = 0;
    if (!cursor.SkipIfMatch(start) || !cursor.ReadInt(unit) || !cursor.ReadInt(format))
        return false;
    if (values != nullptr)
    {
        int count = 0;
        // A count beyond the image cannot belong to it.
        if (!cursor.ReadInt(count) || count < 0 || count > maxCount ||
            !values->SetCount(count, false))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (!cursor.ReadDouble((*values)[i]))
                return false;
        }
    }
    return cursor.SkipIfMatch(end);
}

/// The axis of one direction read from its block: regular from the info when step is positive,
/// else the values of the block.
std::unique_ptr<ImageAxes::Axis> ReadAxis(NStrIterator& cursor, int count, double origin,
                                          double step, const MSImageAxes::ImageInfo* spectra)
{
    auto axis = std::make_unique<MSAxis>();
    int unit = 0;
    // The sign of the step alone tells whether the block has values, since nothing in the block
    // marks it. Write makes the same test.
    if (step > 0)
    {
        if (!ReadBlock(cursor, unit, nullptr, 0))
            return nullptr;
        // The block is still read, to move the cursor to the Y block, but its unit is dropped: the
        // axis comes from the mass scale and is always m/z.
        if (spectra != nullptr)
            return std::make_unique<MzAxis>(spectra->scale, spectra->binCount, kAxisMz);
        axis->SetRegular(unit, count, origin, step);
        return axis;
    }
    // The block may hold fewer values than the image has pixels, but not more. A negative count is
    // taken as 0, so that only an empty list passes.
    if (!ReadBlock(cursor, unit, &axis->GetValues(), std::max(count, 0)))
        return nullptr;
    axis->SetUnit(unit);
    return axis;
}

/// n image indices spread evenly over a .. b, rounded half away from zero.
template <class ValueOf>
void FillFrameArray(NDynamicArray<double>& out, int n, int a, int b, ValueOf valueOf)
{
    if (!out.SetCount(std::max(n, 0), false))
        return;
    // For n = 3 over 10 .. 15 the step is 2.5 and the indices are 10, 13 and 15. With more pixels
    // than indices some repeat: n = 5 over 0 .. 2 gives 0, 1, 1, 2, 2. A single pixel shows a.
    const double step = n > 1 ? double(b - a) / double(n - 1) : 0.0;
    double t = a;
    for (int k = 0; k < n; ++k)
    {
        out[k] = valueOf(int(std::round(t)));
        t += step;
    }
}

} // namespace

MSImageAxes::ImageInfo MSImageAxes::ImageInfo::FromAccess(const MSDataAccess& access)
{
    ImageInfo info;
    info.width = access.GetWidth();
    info.height = access.GetHeight();
    info.xOrigin = access.GetXOrigin();
    info.xStep = access.GetXStep();
    info.yOrigin = access.GetYOrigin();
    info.yStep = access.GetYStep();
    if (const MSFile::SpectraFile* spectra = access.GetSpectraFile())
    {
        info.spectra = true;
        info.scale = spectra->GetMassScale().GetParams();
        info.binCount = spectra->GetBinCount();
    }
    return info;
}

MSImageAxes::MSImageAxes()
    : ImageAxes(false), m_x(std::make_unique<MSAxis>()), m_y(std::make_unique<MSAxis>())
{
}

MSImageAxes::~MSImageAxes() = default;

// The axis must not be null: Write, Clone and Crop use it unchecked.
void MSImageAxes::SetXAxis(std::unique_ptr<Axis> axis)
{
    m_x = std::move(axis);
}

void MSImageAxes::SetYAxis(std::unique_ptr<Axis> axis)
{
    m_y = std::move(axis);
}

void MSImageAxes::Write(const ImageInfo& info, NBigString& text) const
{
    // Written as a negation so that a step that is not a number also gets its values, matching the
    // test in ReadAxis.
    WriteBlock(*m_x, !(info.xStep > 0), text);
    WriteBlock(*m_y, !(info.yStep > 0), text);
    for (const NString* label : m_labels)
    {
        text.Append(*label);
        text.AppendChar(kBlockEnd);
    }
}

bool MSImageAxes::Read(const ImageInfo& info, const char* text, int* end)
{
    if (end != nullptr)
        *end = -1;
    if (text == nullptr)
        return false;
    const NStr whole(text);
    NStrIterator cursor(whole);
    // Both axes are read before either replaces the present ones.
    std::unique_ptr<Axis> x =
        ReadAxis(cursor, info.width, info.xOrigin, info.xStep, info.spectra ? &info : nullptr);
    if (!x)
        return false;
    std::unique_ptr<Axis> y = ReadAxis(cursor, info.height, info.yOrigin, info.yStep, nullptr);
    if (!y)
        return false;
    // Every failing return lies above, so a failed read leaves the axes and labels as they were.
    m_x = std::move(x);
    m_y = std::move(y);

    m_labels.DeleteAll();
    (void)m_labels.ClearAndReserve(std::max(info.height, 0));
    int position = cursor.GetPosition();
    for (int row = 0; row < info.height; ++row)
    {
        // A label "17" at position 40 has its end character at 42, so its length is 2 and the next
        // label starts at 43. Without a further end character the remaining rows stay unlabelled
        // and GetRowLabel answers their row numbers.
        const char* stop = std::strchr(text + position, kBlockEnd);
        if (stop == nullptr)
            break;
        const int length = int(stop - (text + position));
        m_labels.Add(NStr(text + position, length));
        position += length + 1;
    }
    if (end != nullptr)
        *end = position;
    return true;
}

std::unique_ptr<MSImageAxes> MSImageAxes::Clone() const
{
    auto copy = std::make_unique<MSImageAxes>();
    copy->m_x = m_x->Clone();
    copy->m_y = m_y->Clone();
    copy->m_labels.Assign(m_labels);
    return copy;
}

void MSImageAxes::Crop(const QRect& rect)
{
    m_x->Crop(rect.left, rect.right);
    m_y->Crop(rect.top, rect.bottom);
    // There may be fewer labels than rows, so the range is clipped to the labels present. With 10
    // labels, rows 2 .. 20 keep labels 2 .. 9, and the old row 2 becomes row 0.
    const int first = std::max(rect.top, 0);
    const int last = std::min(rect.bottom, m_labels.GetCount() - 1);
    NStringArray kept;
    for (int row = first; row <= last; ++row)
        kept.Add(*m_labels[row]);
    m_labels.Assign(kept);
}

void MSImageAxes::GetRowLabel(int row, NString& out) const
{
    if (row >= 0 && row < m_labels.GetCount())
        out = *m_labels[row];
    else if (row >= 0 && row < m_y->GetSize())
        out = NNumberStr(row, 0);
    else
        out = "-";
}

// Goes through the label, so an unlabelled row 5 inside the Y axis gives 5. A label that does not
// read as a number gives 0, and "-" gives kNoPixel.
int MSImageAxes::GetRowScan(int row) const
{
    NString label;
    GetRowLabel(row, label);
    if (std::strcmp(label.GetText(), "-") == 0)
        return kNoPixel;
    int scan = 0;
    return label.ToInt(0, scan) ? scan : 0;
}

int MSImageAxes::FindRowOfScan(int scan) const
{
    int result = kNoPixel;
    NString label;
    for (int row = m_y->GetSize() - 1; row >= 0; --row)
    {
        GetRowLabel(row, label);
        int s = 0;
        if (!label.ToInt(0, s))
            continue;
        // Recorded before the comparison, so a scan below all others gives the topmost row with a
        // numeric label. For scans 10, 20, 30, scan 25 finds row 1 and scan 5 finds row 0.
        // kNoPixel remains only when no label reads as a number.
        result = row;
        if (s <= scan)
            break;
    }
    return result;
}

void MSImageAxes::BuildFrameMapper(const ImageInfo& info, const QRect& rect, int width, int height,
                                   bool transposed,
                                   std::unique_ptr<LocalToGlobalCoordinateMapper>& slot) const
{
    slot.reset();
    auto mapper = std::make_unique<LocalToGlobalCoordinateMapper>(transposed);
    const Axis& x = *m_x;
    const Axis& y = *m_y;
    // For spectra the values come straight from the mass scale in info, set up once for the whole
    // row of pixels, and m_x is not consulted. Indices outside the image give kNoValue in either
    // case.
    if (info.spectra)
    {
        MSFile::MassScale scale;
        (void)scale.SetUpFromParams(info.scale);
        FillFrameArray(mapper->GetFirst().GetValues(), width, rect.left, rect.right,
                       [&](int i)
                       { return i >= 0 && i < info.binCount ? scale.FromBin(i) : kNoValue; });
    }
    else
    {
        FillFrameArray(mapper->GetFirst().GetValues(), width, rect.left, rect.right,
                       [&](int i) { return i >= 0 && i < x.GetSize() ? x.GetValue(i) : kNoValue; });
    }
    FillFrameArray(mapper->GetSecond().GetValues(), height, rect.top, rect.bottom,
                   [&](int i) { return i >= 0 && i < y.GetSize() ? y.GetValue(i) : kNoValue; });
    slot = std::move(mapper);
}

double MSImageAxes::GetMzStepPerPixel() const
{
    int size[2] = {};
    GetImageSize(size);
    if (size[0] <= 0 || size[1] <= 0)
        return 0.0;
    const int firstPixel[2] = {0, 0};
    const int lastPixel[2] = {size[0] - 1, size[1] - 1};
    double first[2] = {};
    double last[2] = {};
    PixelToValue(firstPixel, first);
    PixelToValue(lastPixel, last);
    // The mean step between the first and last pixel: 1001 columns from 400 to 500 give 100 / 1000
    // = 0.1. The divisor is at least 1, so a single column does not divide by zero. X is preferred
    // when both axes are m/z.
    if (GetXUnit() == kAxisMz)
        return (last[0] - first[0]) / std::max(size[0] - 1, 1);
    if (GetYUnit() == kAxisMz)
        return (last[1] - first[1]) / std::max(size[1] - 1, 1);
    return 0.0;
}
