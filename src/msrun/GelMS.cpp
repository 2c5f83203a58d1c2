/*
 * Converts stored values to intensities, keeps grey levels, axes and parameter sets, holds the
 * image and builds the picture for display. Saved parts come in as text from numbered slots and
 * are turned back into text for saving. Axes and grey levels are reached through pointers that
 * lead to the run's own objects or, after ShareBase, to those of another run. Axes and parameter
 * texts that cannot be parsed are kept as they came, so they are still there to be saved. The
 * display steps read the axes and need an open image to know whether it holds spectra.
 */
#include "msrun/GelMS.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStrIterator.h"
#include "base/NString.h"
#include "base/NXMLException.h"
#include "base/QRect.h"
#include "msrun/CNumericScope.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GrayLevelsParam.h"
#include "msrun/Isotope.h"
#include "msrun/MSDataAccess.h"
#include "msrun/PlainXML.h"
#include "msrun/TagParts.h"
#include "numeric/MappingImageToPixmap.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/MSMatchingParameters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr std::int32_t kMSRunKind = 1;
constexpr int kFirstParameterSlot = GelMS::kDetectionSlot;
constexpr int kAxesTextCapacity = 1024;
constexpr char kGrayLevelsRoot[] = "GrayLevels";
constexpr char kDetectionRoot[] = "Detection Parameters";
constexpr char kDeisotopeRoot[] = "Deisotope Parameters";
constexpr char kMatchingRoot[] = "Matching Parameters";
constexpr char kDetectionProperty[] = "Detection";

// Not owned and common to all runs; null means that no mass step is active.
const DisplayMassStep* s_massStep = nullptr;
// Made by the display; user-interface thread only.
GelMS::PaneFactory s_paneFactory = nullptr;

// Rounds, then clamps: 2.5 becomes 3, -4 becomes 0 and 70000 becomes 65535. Without the clamp,
// converting a value outside the 16-bit range would be undefined.
std::uint16_t ToDisplay(double value)
{
    return std::uint16_t(std::clamp(std::round(value), 0.0, 65535.0));
}

/// A new zero-terminated copy of length bytes of text.
std::unique_ptr<char[]> CopyText(const char* text, std::size_t length)
{
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = 0;
    return copy;
}

// Maps the parameter slots, counted from kDetectionSlot, to 0, 1 and 2; another slot gives -1. The
// setters index m_parameterSets with the result unchecked for their fixed slots, so the three slot
// constants have to stay within this range.
int ParameterIndex(int slot)
{
    const int index = slot - kFirstParameterSlot;
    return index >= 0 && index < 3 ? index : -1;
}

/// A set of class T read from text rooted at root; null when the text is no such document.
template <class T> std::unique_ptr<T> ReadParameterSet(const char* text, const char* root)
{
    NInputXML reader;
    if (!reader.OpenText(NStr(text), NTagName(NStr(root)), NStr(root), false))
        return nullptr;
    // From here on a set is returned whatever ReadXML reports; only text that does not open under
    // root gives null.
    auto set = std::make_unique<T>();
    (void)set->ReadXML(reader);
    return set;
}

/// The saved form of set, rooted at root; null without a set.
std::unique_ptr<std::string> ParameterSetText(const UserParameterInformation* set, const char* root)
{
    if (set == nullptr)
        return nullptr;
    NOutputXML writer{NTagName(NStr(root))};
    (void)set->WriteXML(writer);
    NBigString text;
    if (!writer.WriteToString(text))
        return nullptr;
    return std::make_unique<std::string>(text.GetText(), std::size_t(text.GetLength()));
}

/// A run given its image in memory still has the box it was built with: like a run read from
/// its file, it then holds the whole image, which is no selection box.
void BoxTheWholeImageOfANewRun(_BaseGel& gel)
{
    // The corners are inclusive: an image 100 wide and 50 high gets the box (0, 0, 99, 49). A box
    // that differs from the all-zero one stays as it is.
    const GelImageInfo* size = gel.GetImageSize();
    if (size != nullptr && gel.GetSelectionBox() == QRect(0, 0, 0, 0))
        gel.SetSelectionBox(QRect(0, 0, size->width - 1, size->height - 1));
}

} // namespace

// The pointers are initialised from the owners, so the owners have to be declared before them:
// members are initialised in declaration order, not in the order written here.
GelMS::GelMS(const GelID& id)
    : _Gel(id, kMSRunKind), m_ownGrayLevels(std::make_unique<GrayLevels>()),
      m_grayLevels(m_ownGrayLevels.get()), m_ownAxes(std::make_unique<MSImageAxes>()),
      m_axes(m_ownAxes.get())
{
}

GelMS::~GelMS() = default;

// Both isotope kinds share one class. A kind not listed gives null, so the result has to be
// checked; nothing here keeps the new object.
BaseSpot* GelMS::CreateSpot(int kind)
{
    switch (kind)
    {
    case BaseSpot::kCharge:
        return new Charge();
    case BaseSpot::kGroupedIsotope:
    case BaseSpot::kLoneIsotope:
        return new Isotope();
    default:
        return nullptr;
    }
}

// Takes over the pointers base holds at this moment, so a base that shares in turn passes on the
// objects of its own base. Nothing is owned through them, so base must outlive the sharing; null
// leads back to the run's own objects.
void GelMS::ShareBase(GelMS* base)
{
    m_base = base;
    m_axes = base != nullptr ? base->m_axes : m_ownAxes.get();
    m_grayLevels = base != nullptr ? base->m_grayLevels : m_ownGrayLevels.get();
    ShareProperties(base != nullptr ? &base->GetProperties() : nullptr);
}

// Marks the scale as changed, whereas ReadIntensityScaleText clears the mark after a successful
// parse, when the values match the saved text.
void GelMS::SetIntensityScale(float factor, float offset)
{
    m_factor = factor;
    m_offset = offset;
    m_scaleModified = true;
}

// Factor times stored value plus offset, worked out in double: factor 0.5 and offset 10 turn 200
// into 110.
float GelMS::GetIntensity(int stored) const
{
    return float(double(m_factor) * stored + m_offset);
}

float GelMS::GetStoredValue(float intensity) const
{
    if (m_factor == 0.0f)
        return 0.0f;
    return float((double(intensity) - m_offset) / m_factor);
}

std::unique_ptr<char[]> GelMS::GetIntensityScaleText() const
{
    auto text = std::make_unique<char[]>(kIntensityScaleTextSize);
    // The decimal sign must not follow the user's locale, or the text could not be read back
    // elsewhere. Nine significant digits restore a float exactly.
    const CNumericScope cLocale;
    std::snprintf(text.get(), kIntensityScaleTextSize, "%.9g\t%.9g", double(m_factor),
                  double(m_offset));
    return text;
}

bool GelMS::ReadIntensityScaleText(const TagParts& parts)
{
    const char* text = parts.Get(kIntensityScaleSlot);
    // A run without a saved scale uses its stored values as intensities; the modified mark stays
    // as it is.
    if (text == nullptr)
    {
        m_factor = 1.0f;
        m_offset = 0.0f;
        return true;
    }
    // Parsed into locals, so a malformed text leaves the current scale untouched.
    float factor = 0.0f;
    float offset = 0.0f;
    {
        const CNumericScope cLocale;
        if (std::sscanf(text, "%f\t%f", &factor, &offset) != 2)
            return false;
    }
    // The %f conversion also accepts "nan" and "inf", which would spoil every later conversion.
    if (!std::isfinite(factor) || !std::isfinite(offset))
        return false;
    m_factor = factor;
    m_offset = offset;
    m_scaleModified = false;
    return true;
}

// While the run shares a base, this adds to the base's levels.
void GelMS::AddGrayLevel(int level, double intensity)
{
    m_grayLevels->Add(level, intensity);
}

std::unique_ptr<char[]> GelMS::GetGrayLevelsText() const
{
    // The first parameter of the list takes one item per level, with the level at position 0 and
    // the intensity at position 1. ReadGrayLevelsText relies on the same positions.
    const std::unique_ptr<NParameterList> list = GetGrayLevelsParamList().NewList();
    NParameter& levels = *list->GetAt(0);
    for (const GrayLevel& g : m_grayLevels->GetLevels())
    {
        NParameter& item = *levels.AddNew();
        item.GetAt(0)->SetFloat(float(g.level));
        item.GetAt(1)->SetFloat(float(g.intensity));
    }
    NOutputXML writer{NTagName(NStr(kGrayLevelsRoot))};
    writer.WriteParameters(*list);
    NBigString text(1024);
    if (!writer.WriteToString(text))
        throw NXMLException(NStr("The grey levels of the MS-Run cannot be written as XML."));
    return CopyText(text.GetText(), std::size_t(text.GetLength()));
}

bool GelMS::ReadGrayLevelsText(const TagParts& parts)
{
    // m_grayLevels leads to the base's levels here, so reading would add this run's saved levels
    // to the base.
    if (SharesBase())
        return true;
    const char* text = parts.Get(kGrayLevelsSlot);
    if (text == nullptr)
        return true;
    const NTagName root{NStr(kGrayLevelsRoot)};
    std::unique_ptr<NParameterList> list = GetGrayLevelsParamList().NewList();
    // A text as this program writes it is read without building a document.
    if (!ReadPlainParameters(text, root, *list))
    {
        // The plain reader may have filled part of the list before it gave up, so the XML reader
        // starts with a fresh one.
        list = GetGrayLevelsParamList().NewList();
        NInputXML reader;
        if (!reader.OpenText(NStr(text), root, NStr(GetId().GetPath().GetText()), true) ||
            !reader.ReadParameters(*list))
            return false;
    }
    NParameter& levels = *list->GetAt(0);
    // Items go in from the last to the first, and nothing is cleared beforehand: they join the
    // levels already held.
    for (int i = levels.GetCount() - 1; i >= 0; --i)
    {
        NParameter& item = *levels.GetAt(i);
        AddGrayLevel(int(item.GetAt(0)->GetFloat()), item.GetAt(1)->GetFloat());
    }
    return true;
}

// The string belongs to the run and is valid until the text of that slot is replaced. Null for a
// slot that is no parameter slot or has no text.
const std::string* GelMS::GetParameterSetText(int slot) const
{
    const int index = ParameterIndex(slot);
    return index >= 0 ? m_parameterSets[std::size_t(index)].get() : nullptr;
}

void GelMS::SetParameterSetText(int slot, const char* text)
{
    (void)ReadParameterSetText(slot, text);
}

// Parses text into the typed set of the slot and regenerates the saved text from that set. False
// leaves both the set and its text as they were, which lets ReadParameterSets store the raw text
// instead.
bool GelMS::ReadParameterSetText(int slot, const char* text)
{
    const int index = ParameterIndex(slot);
    if (index < 0 || text == nullptr)
        return false;
    if (slot == kDetectionSlot)
    {
        std::unique_ptr<DetectionParameters> set;
        // The current detector decides the class of the set, so it has to be chosen before the
        // text is read.
        if (GetCurrentDetector() == 0)
            set = ReadParameterSet<MSDetectionParameters>(text, kDetectionRoot);
        else
            set = ReadParameterSet<MSDetectionParameters2>(text, kDetectionRoot);
        if (set == nullptr)
            return false;
        SetDetectionParameters(std::move(set));
    }
    else if (slot == kDeisotopeSlot)
    {
        auto set = ReadParameterSet<DeisotopeParameters>(text, kDeisotopeRoot);
        if (set == nullptr)
            return false;
        SetDeisotopeParameters(std::move(set));
    }
    else
        return ReadMatchingParameters(text);
    return true;
}

// Keeps a copy, so the caller may go on changing its set. An undefined set is held as an object
// but has no saved text.
void GelMS::SetMatchingParameters(const MSMatchingParameters& set)
{
    m_matching = set.Clone();
    m_parameterSets[std::size_t(ParameterIndex(kMatchingSlot))] =
        m_matching->IsDefined() ? ParameterSetText(m_matching.get(), kMatchingRoot) : nullptr;
}

bool GelMS::ReadMatchingParameters(const char* text)
{
    if (text == nullptr)
        return false;
    NInputXML reader;
    if (!reader.OpenText(NStr(text), NTagName(NStr(kMatchingRoot)), NStr(kMatchingRoot), false))
        return false;
    auto set = std::make_unique<MSMatchingParameters>();
    // Here a failure of ReadXML counts, unlike in ReadParameterSet, and the previous matching
    // parameters stay.
    if (!set->ReadXML(reader))
        return false;
    m_matching = std::move(set);
    m_parameterSets[std::size_t(ParameterIndex(kMatchingSlot))] =
        ParameterSetText(m_matching.get(), kMatchingRoot);
    return true;
}

void GelMS::SetDetectionParameters(std::unique_ptr<DetectionParameters> set)
{
    m_detection = std::move(set);
    m_parameterSets[std::size_t(ParameterIndex(kDetectionSlot))] =
        ParameterSetText(m_detection.get(), kDetectionRoot);
    // Dropping the set removes its saved text but leaves the property that describes it.
    if (m_detection == nullptr)
        return;
    NString description;
    m_detection->AppendText(description);
    // The same description again is no change of the properties (a load reads it so).
    const NString* current = GetProperties().FindValue(NStr(kDetectionProperty));
    if (!description.IsEmpty() && (current == nullptr || !current->IsEqual(description)))
        (void)SetProperty(NStr(kDetectionProperty), description);
}

void GelMS::SetDeisotopeParameters(std::unique_ptr<DeisotopeParameters> set)
{
    m_deisotope = std::move(set);
    m_parameterSets[std::size_t(ParameterIndex(kDeisotopeSlot))] =
        ParameterSetText(m_deisotope.get(), kDeisotopeRoot);
}

void GelMS::ReadParameterSets(const TagParts& parts)
{
    for (int slot : {kDetectionSlot, kDeisotopeSlot, kMatchingSlot})
    {
        const char* text = parts.Get(slot);
        // Text that does not parse is stored word for word, so GetParameterSetText still returns
        // it. A slot without text is skipped and keeps what it held.
        if (text != nullptr && !ReadParameterSetText(slot, text))
            m_parameterSets[std::size_t(ParameterIndex(slot))] =
                std::make_unique<std::string>(text);
    }
}

std::unique_ptr<char[]> GelMS::GetDeisotopeParametersText() const
{
    const std::string* text = GetParameterSetText(kDeisotopeSlot);
    if (text == nullptr)
        return nullptr;
    return CopyText(text->c_str(), text->size());
}

bool GelMS::ReadDeisotopeParameters(const char* text)
{
    // Cleared first, so a failed read leaves no deisotope parameters from before, and a set found
    // afterwards proves that the text was read.
    SetDeisotopeParameters(nullptr);
    if (text == nullptr)
        return false;
    SetParameterSetText(kDeisotopeSlot, text);
    return m_deisotope != nullptr;
}

// Points the run at its own axes even if it used those of a base. The kept text has to go, because
// GetAxesText prefers it and would save the old axes instead of these.
void GelMS::SetAxes(std::unique_ptr<MSImageAxes> axes)
{
    m_ownAxes = std::move(axes);
    m_axes = m_ownAxes.get();
    m_keptAxesText.reset();
}

// What the axes learn about the image depends on whether it is open: without a data access they
// are read and written with a default ImageInfo.
MSImageAxes::ImageInfo GelMS::GetAxesImageInfo() const
{
    const MSDataAccess* access = GetDataAccess();
    return access != nullptr ? MSImageAxes::ImageInfo::FromAccess(*access)
                             : MSImageAxes::ImageInfo();
}

std::unique_ptr<char[]> GelMS::GetAxesText() const
{
    // Axes that could not be read are saved again exactly as they came.
    if (m_keptAxesText != nullptr)
        return CopyText(m_keptAxesText->c_str(), m_keptAxesText->size());
    if (m_axes == nullptr)
        return nullptr;
    NBigString text(kAxesTextCapacity);
    m_axes->Write(GetAxesImageInfo(), text);
    if (text.GetLength() == 0)
        return nullptr;
    return CopyText(text.GetText(), std::size_t(text.GetLength()));
}

bool GelMS::ReadAxesText(const TagParts& parts)
{
    if (SharesBase())
        return true;
    const char* text = parts.Get(kAxesSlot);
    if (text == nullptr)
        return true;
    auto axes = std::make_unique<MSImageAxes>();
    // Read into a new object, so a failure leaves the current axes in use. The text is then kept
    // for GetAxesText and the answer is still true: unreadable axes do not stop a load.
    if (axes->Read(GetAxesImageInfo(), text, nullptr))
        SetAxes(std::move(axes));
    else
        m_keptAxesText = std::make_unique<std::string>(text);
    return true;
}

// The row methods need axes to be present; GetAxesText and GetMzStepPerPixel also work without
// them.
void GelMS::GetRowLabel(int row, NString& out) const
{
    m_axes->GetRowLabel(row, out);
}

int GelMS::GetRowScan(int row) const
{
    return m_axes->GetRowScan(row);
}

int GelMS::FindRowOfScan(int scan) const
{
    return m_axes->FindRowOfScan(scan);
}

double GelMS::GetMzStepPerPixel() const
{
    return m_axes != nullptr ? m_axes->GetMzStepPerPixel() : 0.0;
}

// Null without an image holder and for a holder without an access. The access belongs to the
// holder, so the pointer must not be kept across a change of image.
MSDataAccess* GelMS::GetDataAccess() const
{
    const GelImage_big* image = GetImageHolder();
    return image != nullptr ? image->GetDataAccess() : nullptr;
}

bool GelMS::HasSpectraFile() const
{
    const MSDataAccess* access = GetDataAccess();
    return access != nullptr && access->IsSpectraFile();
}

void GelMS::SetImage(std::unique_ptr<GelImage_big> image, const MappingImageToPixmap* mapping)
{
    ReplaceImageHolder(std::move(image));
    // The box is taken from the size of the new image, so the holder has to be replaced first.
    BoxTheWholeImageOfANewRun(*this);
    if (mapping != nullptr)
        GetOwnContrast().Assign(*mapping);
    else
        ResetContrastMapping();
}

// Opens the image at the first call and returns at once when a holder exists. After a failure the
// run still has no image, and the next call tries again.
bool GelMS::EnsureImage()
{
    if (GetImageHolder() != nullptr)
        return true;
    std::int32_t maximum = 0;
    std::unique_ptr<GelImage_big> image = OpenImageHolder(GetBaseId().GetPath(), maximum);
    if (image == nullptr)
        return false;
    ReplaceImageHolder(std::move(image));
    BoxTheWholeImageOfANewRun(*this);
    ResetContrastMapping();
    return true;
}

std::unique_ptr<GelImage_big> GelMS::OpenImageHolder(const NFilePath& path, std::int32_t& maximum)
{
    auto access = std::make_unique<MSDataAccess>();
    if (!access->Open(path))
        return nullptr;
    auto image = std::make_unique<GelImage_big>();
    // SetDataAccess copies size and intensity range at once, so the access has to be open by now.
    // On failure maximum keeps the caller's value.
    maximum = image->SetDataAccess(std::move(access)).maximum;
    return image;
}

bool GelMS::ReopenImage(const NFilePath& path)
{
    std::int32_t maximum = 0;
    std::unique_ptr<GelImage_big> image = OpenImageHolder(path, maximum);
    if (image == nullptr)
        return false;
    // The mapping is built from 0 and a tenth of the highest intensity: a maximum of 20000 gives
    // 2000.
    GetOwnContrast().Assign(MappingImageToPixmap(0, std::int32_t(0.1 * maximum)));
    ReplaceImageHolder(std::move(image));
    return true;
}

// Keeps the contrast mapping, unlike ReopenImage. The file at path is opened before the old holder
// is let go, so a failure leaves the current image in use.
bool GelMS::MoveImageTo(const NFilePath& path)
{
    std::int32_t maximum = 0;
    std::unique_ptr<GelImage_big> image = OpenImageHolder(path, maximum);
    if (image == nullptr)
        return false;
    ReplaceImageHolder(std::move(image));
    return true;
}

// Returns the previous factory so that a caller can put it back. While it is null, CreatePane
// gives null.
GelMS::PaneFactory GelMS::SetPaneFactory(PaneFactory factory)
{
    const PaneFactory previous = s_paneFactory;
    s_paneFactory = factory;
    return previous;
}

// The cast to Gel is unchecked: a GelMS object that is not part of a Gel would make it undefined.
GelPane* GelMS::CreatePane(Sheet* sheet)
{
    // Every GelMS is the MS layer of a Gel.
    return s_paneFactory != nullptr ? s_paneFactory(static_cast<Gel&>(*this), sheet) : nullptr;
}

// Only the pointer is kept, so source must stay alive until another source or null is set.
void GelMS::SetDisplayMassStep(const DisplayMassStep* source)
{
    s_massStep = source;
}

double GelMS::GetActiveDisplayMassStep()
{
    return s_massStep != nullptr ? s_massStep->GetActiveMassStep() : 0.0;
}

// Numbers the mass step that holds a column, counted from the step of column 0. With step 1, a
// value of 400.3 at column 0 and 402.1 at this column, the answer is 402 - 400 = 2. A column
// outside the axis gives kNoPixel, as does a step that is zero, negative or not a number.
int GelMS::GetMassStepColumn(int column, double step) const
{
    const ImageAxes::Axis& x = *m_axes->GetXAxis();
    if (column < 0 || column >= x.GetSize() || !(step > 0))
        return kNoPixel;
    return int(std::floor(x.GetValue(column) / step) - std::floor(x.GetValue(0) / step));
}

// The way back from GetMassStepColumn: the columns that lie in step d. With step 1 and 400.3 at
// column 0, d = 2 covers the values from 402 up to 403. The step must be positive. Each end found
// on the axis is checked and moved by one column if it falls into a neighbouring step.
void GelMS::GetMassStepColumnRange(int d, double step, int& first, int& middle, int& last) const
{
    const ImageAxes::Axis& x = *m_axes->GetXAxis();
    const int size = x.GetSize();
    const double base = std::floor(x.GetValue(0) / step);
    first = x.GetIndex((base + d) * step);
    // The step of column 0 can begin below the axis, as 400 does before 400.3, and then no column
    // is found for its start.
    if (first == kNoPixel)
        first = 0;
    else if (GetMassStepColumn(first, step) != d)
        ++first;
    last = x.GetIndex((base + d + 1) * step);
    if (last == kNoPixel)
    {
        last = size - 1;
    }
    else if (GetMassStepColumn(last, step) != d)
    {
        // The nearest column to the next step's start may still lie in this step.
        --last;
    }
    middle = (first + last) / 2;
}

// Paints, for each frame row, the highest value of each run of neighbouring columns that lie in
// one mass step. With perFramePixel the maximum is repeated over the whole run and the width
// stays; otherwise each step gets one column. False makes BuildDisplayImage copy the frame
// instead.
bool GelMS::BuildMassStepImage(const ImageAxes& axes, double step, const QRect& rect,
                               const NImage<int>& frame, bool perFramePixel, bool transposed,
                               NImage<std::uint16_t>& out)
{
    const ImageAxes::Axis& x = *axes.GetXAxis();
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    const int imageWidth = x.GetSize();
    const auto mz = [&](int column)
    { return column >= 0 && column < imageWidth ? x.GetValue(column) : kNoValue; };
    if (!(step > 0) || w <= 0 || h <= 0 || rect.left < 0 || rect.right >= imageWidth)
        return false;
    // Steps are counted from column 0 of the whole image and not from rect, so their limits do not
    // shift when the visible part moves.
    const double origin = std::floor(mz(0) / step);
    const auto column = [&](int c) { return std::floor(mz(c) / step) - origin; };
    const double cLeft = column(rect.left);
    const double cRight = column(rect.right);
    int outWidth = w;
    if (!perFramePixel)
    {
        // One output column per step: steps 10 to 14 need 5. When the steps outnumber the frame's
        // columns, they cannot all be filled.
        const double covered = cRight - cLeft + 1;
        if (covered > w)
            return false;
        outWidth = int(covered);
    }
    // Keeps step numbers within the range of int. A last value of 2000 with step 0.001 gives
    // 2000000 and passes.
    const double last = mz(std::min(rect.left + w - 1, imageWidth - 1));
    if (!(last > 0) || double(INT_MAX) / last < 1.0 / step)
        return false;

    const QPoint size = transposed ? QPoint(h, outWidth) : QPoint(outWidth, h);
    if (!out.Allocate(size, out.GetMargin(), false))
        return false;
    // With one column per step, unevenly spaced columns can skip a step, whose output column then
    // stays 0.
    out.Fill(0, false);
    const auto put = [&](int col, int row, double value)
    {
        if (transposed)
            out.At(row, col) = ToDisplay(value);
        else
            out.At(col, row) = ToDisplay(value);
    };
    const int rectWidth = rect.right - rect.left + 1;
    std::vector<double> columns(std::size_t(w), 0.0);
    for (int i = 0; i < w; ++i)
    {
        // Spreads the frame's columns evenly over the rectangle, both edges included: 5 columns
        // over image columns 100 to 108 stand for 100, 102, 104, 106 and 108. A frame one column
        // wide takes the left edge, as the division would otherwise be by zero.
        const int image =
            w > 1 ? int(double(i) * (rectWidth - 1) / (w - 1) + rect.left) : rect.left;
        columns[std::size_t(i)] = column(image);
    }
    for (int y = 0; y < h; ++y)
    {
        const int* row = frame[y];
        int runStart = 0;
        double runValue = 0.0;
        // Runs one past the last column so that the final run is closed by the same code. Row
        // values 3, 7, 5 in steps 0, 0, 1 paint 7 for step 0 and 5 for step 1.
        for (int i = 0; i <= w; ++i)
        {
            const bool ends = i == w || (i > runStart &&
                                         columns[std::size_t(i)] != columns[std::size_t(runStart)]);
            if (ends)
            {
                if (perFramePixel)
                {
                    for (int k = runStart; k < i; ++k)
                        put(k, y, runValue);
                }
                else
                {
                    // As outWidth is span + 1 here, the scaling keeps the distance: a step 3 after
                    // the leftmost goes to column 3. A single step has span 0 and goes to column
                    // 0.
                    const double span = cRight - cLeft;
                    const double c = columns[std::size_t(runStart)];
                    const int target =
                        span > 0 ? int(std::round((c - cLeft) * (outWidth - 1) / span)) : 0;
                    if (target >= 0 && target < outWidth)
                        put(target, y, runValue);
                }
                runStart = i;
                // Each run starts at 0, so one that holds only negative values is painted as 0.
                runValue = 0.0;
            }
            if (i < w)
                runValue = std::max(runValue, double(row[i]));
        }
    }
    return true;
}

void GelMS::BuildDisplayImage(const QRect& rect, const NImage<int>& frame, bool perFramePixel,
                              bool transposed, NImage<std::uint16_t>& out) const
{
    const double step = s_massStep != nullptr ? s_massStep->GetActiveMassStep() : 0.0;
    // Mass steps apply to spectra files with an active step; if that picture cannot be built, the
    // plain copy below replaces it.
    if (HasSpectraFile() && step > 0 &&
        BuildMassStepImage(*m_axes, step, rect, frame, perFramePixel, transposed, out))
        return;
    NImage<int>::CopyTransposed(frame, out, transposed);
}

// Sums the absolute differences, each divided by its weight, so a larger weight makes a difference
// count less; a zero weight leaves its term out. Differences 2, 3 and 4 with weights 1, 1 and 2
// give (2 + 3 + 2) / 9 = 7/9.
long double PeakDistance(const PeakDistanceRecord& a, const PeakDistanceRecord& b,
                         long double wv, long double wx, long double wy)
{
    const auto term = [](long double difference, long double weight)
    { return weight == 0 ? 0.0L : std::fabs(difference) / weight; };
    const float dv = a.value - b.value;
    return (term(dv, wv) + term((long double)a.x - b.x, wx) + term((long double)a.y - b.y, wy)) /
           9;
}

void GelMS::RemoveMSMSAnnotations()
{
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    // The manager is asked for only when annotation texts exist; without either of them nothing is
    // removed.
    AnnotationManager* manager = annotations != nullptr ? GetAnnotationManager() : nullptr;
    if (manager != nullptr)
        annotations->clearCategory(*manager, "MS/MS");
}
