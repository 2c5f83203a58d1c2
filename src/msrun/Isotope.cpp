/*
 * Keeps an isotope peak's position, bounding box and rectangle list in step, derives its values,
 * and moves them to and from text. The shape setters replace box and rectangles together and then
 * report the change through GeometryChanged. When loading, ReadRow has to come before ReadValues,
 * which divides by the area that ReadRow sets. The value functions take any BaseSpot:
 * UpdatePeakValues stores raw results in the spot, while the calibrated and normalized values are
 * worked out anew on each call.
 */
#include "msrun/Isotope.h"

#include "base/NBigString.h"
#include "base/NNumberStr.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <cstdlib>

const NRuntimeInfo Isotope::s_runtimeInfo("Isotope");

std::int32_t PixelArea(const QRect& rect)
{
    if (rect.IsEmpty())
        return 0;
    // Edges are inclusive, so left 2 to right 4 is 3 pixels. The differences are taken in 64 bits
    // because right - left alone can overflow 32; a larger area is cut to INT32_MAX.
    const std::int64_t area =
        (std::int64_t(rect.right) - rect.left + 1) * (std::int64_t(rect.bottom) - rect.top + 1);
    return std::int32_t(std::min<std::int64_t>(area, INT32_MAX));
}

// Adds the volume to total without clearing it, so the caller sets the starting value. The integer
// area must be up to date first: area 6 with mean 2.5 gives volume 15.
void UpdatePeakValues(BaseSpot& spot, float& total)
{
    SpotValue& v = spot.GetValues();
    const float area = float(spot.GetArea());
    v.Set(SpotValue::kArea, area);
    const float a = v.Get(SpotValue::kRawOd);
    const float b = v.Get(SpotValue::kRawMeanOd);
    // No intensity calibration for MS-Runs: the raw values stand.
    v.Set(SpotValue::kIntensity, a);
    v.Set(SpotValue::kVol, area * b);
    total += v.Get(SpotValue::kVol);
}

float CalibratedPeakValue(const BaseSpot& spot, int which)
{
    const Gel* gel = spot.GetGel();
    const double factor = gel != nullptr ? gel->GetIntensityFactor() : 1.0;
    const double offset = gel != nullptr ? gel->GetIntensityOffset() : 0.0;
    const SpotValue& v = spot.GetValues();
    if (which == 0)
        return float(offset + factor * v.Get(SpotValue::kRawOd));
    // The offset applies to each pixel, so it is added before multiplying by the area: factor 2,
    // offset 1, mean 3 and area 4 give (2 x 3 + 1) x 4 = 28.
    return float((factor * v.Get(SpotValue::kRawMeanOd) + offset) * spot.GetArea());
}

float NormalizedPeakValue(const BaseSpot& spot, int kind)
{
    const float measure = CalibratedPeakValue(spot, kind);
    Gel* gel = spot.GetGel();
    const SpotsManager* spots = gel != nullptr ? gel->GetSpotsManager() : nullptr;
    if (spots == nullptr || !spots->IsNormalized())
        return measure;
    float slope;
    float offset;
    spots->GetNormalization(slope, offset);
    return slope * measure + offset;
}

Isotope::~Isotope() = default;

int Isotope::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Isotope::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Isotope::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

BaseSpot* Isotope::Clone(Gel* target) const
{
    auto* copy = new Isotope();
    copy->CopyFrom(target, *this);
    copy->m_box = m_box;
    copy->m_rects = m_rects;
    return copy;
}

void Isotope::SetPosition(int x, int y)
{
    // Only an empty box follows the point. A box with extent stays where it is, and m_rects is
    // left alone; MoveBy shifts all three.
    if (m_box.IsEmpty())
        m_box = QRect(x, y, x, y);
    BaseSpot::SetPosition(x, y);
}

bool Isotope::IsInRegion(const QRect& region, bool byPosition) const
{
    if (byPosition)
        return region.Contains(GetPosition());
    // Tests the box, not the rectangles, so a region lying in a gap between two rectangles still
    // matches.
    return !m_box.IsEmpty() && !QRect::Intersected(m_box, region).IsEmpty();
}

bool Isotope::Contains(const QPoint& point, bool byPosition) const
{
    // Accepts a square of 7 x 7 pixels around the position: for x = 100, 97 to 103. The 64-bit
    // difference cannot overflow for distant points.
    if (byPosition)
        return std::abs(std::int64_t(point.x) - GetX()) <= 3 &&
               std::abs(std::int64_t(point.y) - GetY()) <= 3;
    return m_box.Contains(point);
}

void Isotope::MoveBy(const QPoint& offset)
{
    // SetPosition would not do here: it turns an empty box into the new point, which Translate
    // would then shift a second time.
    SetPositionFields(GetX() + offset.x, GetY() + offset.y);
    m_box.Translate(offset);
    for (QRect& r : m_rects)
        r.Translate(offset);
}

float Isotope::GetCalibratedValue(int which) const
{
    return CalibratedPeakValue(*this, which);
}

float Isotope::GetNormalizedValue(int kind) const
{
    return NormalizedPeakValue(*this, kind);
}

void Isotope::UpdateValue(float& total)
{
    UpdatePeakValues(*this, total);
}

void Isotope::WriteRow(NBigString& text) const
{
    // ReadRow starts at the id, so whoever reads the row must take this code off the text first.
    AppendSpotField(text, GetParent() != nullptr ? 3 : 4);
    AppendSpotField(text, GetId());
    AppendSpotField(text, GetX());
    AppendSpotField(text, GetY());
    AppendSpotField(text, std::int64_t(m_rects.size()));
    for (const QRect& r : m_rects)
    {
        AppendSpotField(text, r.left);
        AppendSpotField(text, r.top);
        AppendSpotField(text, r.right);
        AppendSpotField(text, r.bottom);
    }
    WriteStatus(text);
    text.AppendChar('\n');
}

bool Isotope::ReadRow(SpotTextReader& text, std::unique_ptr<NDynamicArray<int>>& memberIds)
{
    memberIds.reset();
    std::int32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t count = 0;
    if (!text.ReadInt(id) || !text.ReadInt(x) || !text.ReadInt(y) || !text.ReadInt(count))
        return false;
    // Four numbers per rectangle: a count the rest of the text cannot hold is damage.
    if (count < 0 || count > text.GetRemainingNumberRoom() / 4)
        return false;
    // Rectangles are collected locally, so a row that breaks off among its numbers leaves the
    // peak's geometry unchanged.
    std::vector<QRect> rects;
    rects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        QRect r;
        if (!text.ReadInt(r.left) || !text.ReadInt(r.top) || !text.ReadInt(r.right) ||
            !text.ReadInt(r.bottom))
            return false;
        // Reversed edges are put in order, 9 .. 4 becoming 4 .. 9, since a rectangle with right
        // below left would count as empty.
        if (r.right < r.left)
            std::swap(r.left, r.right);
        if (r.bottom < r.top)
            std::swap(r.top, r.bottom);
        rects.push_back(r);
    }
    // A peak stored without rectangles is its position's pixel.
    if (rects.empty())
        rects.push_back(QRect(x, y, x, y));
    SetId(id);
    // Comes before SetPosition, so that the box is already filled and SetPosition leaves it as it
    // is.
    SetRects(rects);
    SetArea(PixelArea(rects.front()));
    GetValues().Set(SpotValue::kArea, float(GetArea()));
    SetPosition(x, y);
    return ReadStatus(text);
}

void Isotope::WriteValues(NBigString& text) const
{
    const SpotValue& v = GetValues();
    NNumberStr id;
    id.SetInt(GetId(), 0);
    // Nine significant digits bring each float back unchanged when the text is read.
    constexpr int kDigits = 9;
    text.Append(id, NStr("\t"), NNumberStr(v.Get(SpotValue::kIntensity), kDigits, 3), NStr("\t"));
    text.Append(NNumberStr(double(v.Get(SpotValue::kRawMeanOd)) * GetArea(), kDigits, 3),
                NStr("\t"), NNumberStr(v.Get(SpotValue::kRawBackgroundOd), kDigits, 3), NStr("\n"));
}

// Expects the id that WriteValues puts first to have been read already. The second number is a
// volume, turned back into a mean: 15 over area 6 gives 2.5. Nothing is stored unless all three
// numbers read.
bool Isotope::ReadValues(SpotTextReader& text, int)
{
    double intensity = 0.0;
    double volume = 0.0;
    double background = 0.0;
    if (!text.ReadReal(intensity) || !text.ReadReal(volume) || !text.ReadReal(background))
        return false;
    // An area of 0 has no mean: 0 stands rather than a division by zero.
    const double mean = GetArea() != 0 ? volume / GetArea() : 0.0;
    SetMeasures(float(intensity), float(mean), float(background), 0.0f);
    return true;
}

int Isotope::GetKind() const
{
    return GetParent() != nullptr ? kGroupedIsotope : kLoneIsotope;
}

void Isotope::SetBox(const QRect& box)
{
    m_box = box;
    m_rects.assign(1, box);
    GeometryChanged();
}

void Isotope::SetPositionAndBox(const QPoint& point, const QRect& box)
{
    // The position goes first: a box that SetPosition makes from the point is then replaced by the
    // given one.
    SetPosition(point.x, point.y);
    SetBox(box);
    SetArea(PixelArea(box));
    GetValues().Set(SpotValue::kArea, float(GetArea()));
}

void Isotope::SetRectsFrom(std::span<const QRect> rects)
{
    if (rects.empty())
    {
        m_box = QRect(GetX(), GetY(), GetX(), GetY());
        m_rects.assign(1, m_box);
    }
    else
    {
        // assign cannot take its own elements; given them whole, they are kept.
        if (rects.data() != m_rects.data() || rects.size() != m_rects.size())
            m_rects.assign(rects.begin(), rects.end());
        // Starting from the empty rectangle drops the old extent, so the box can shrink too. (0,
        // 0, 1, 1) and (4, 2, 5, 3) give (0, 0, 5, 3).
        m_box = kEmptyRect;
        for (const QRect& r : rects)
            m_box.Unite(r);
    }
    GeometryChanged();
}
