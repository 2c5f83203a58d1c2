/*
 * Writes a whole Pairvection document to an XML result file through a COM writer object. Export
 * checks its input, creates the writer and runs Steps, which makes the writer calls in a fixed
 * order: open, experiment, feature types, spot map group, maps with their spots, spot sets,
 * features, then the closing calls. Identifiers that the writer returns for maps and spots are
 * stored on those objects, and later records refer to them, so the maps must go out first. A call
 * answered with not ok ends Steps with a text in m_error; a failing HRESULT is thrown as
 * WriterFailure and caught in Export.
 */
#include "pairvect/module/CExportXML.h"

#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoHistogram.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoPickRef.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"
#include "pairvect/module/CPairvection.h"
#include "pairvect/module/PairvectPaths.h"
#include "pairvect/xmlwriter/XmlResultWriter.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr DWORD kAllContexts = 23;
constexpr const char* kHeader =
    "Export of Marvent-Vasp Pairvection module V 4.0 data using MarventML format V 1.20";
// The position in this table is the type number sent to AddFeatureType, and the same number is the
// second argument of WriteFeature in Steps: 0 for histograms up to 5 for picking references.
// Reordering the entries would put descriptions on the wrong features.
constexpr const char* kFeatureTypes[6] = {
    "Instances contain histogram data over relative abundance values for all spot pairs in a "
    "comparison between two gel images.",
    "Instance contains all data related to the exclude filter that is associated with the "
    "current Marvent-Vasp workspace. It also holds information about what parts of the filter "
    "that are applied or not",
    "Instance contains the data that identifies what algorithm and version of the algorithm "
    "that has been used to retrieve the current Vasp result.",
    "Instance contains information about what thresholds that are used to determine the "
    "different abundance classes for spots in the Vasp analysis.",
    "Instance contains over all data about number of spots detected and number of excluded "
    "spots, as well as number of decreased, similar and increased spots. This data gives an "
    "over all quality estimate of the analysis.",
    "Instance contains the list of all picking references defined in the current Vasp "
    "workspace with."};

/// A writer call that failed as a COM call: the export's text for it.
struct WriterFailure
{
    std::string text;
};

/// A BSTR of an 8-bit text, freed when it goes.
struct Text
{
    explicit Text(const std::string& text) : b(SysAllocStringUtf8(text)) {}
    ~Text() { SysFreeString(b); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Records handed to the writer borrow this pointer, so the Text must outlive the call that
    // uses the record.
    BSTR b;
};

std::string Format(const char* format, ...)
{
    // Large enough for short texts; longer ones are formatted a second time into a string of the
    // exact size.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0)
        return {};
    // vsnprintf returns the full length without the terminating null, so 511 characters still fit
    // here and 512 do not.
    if (std::size_t(length) < sizeof buffer)
        return std::string(buffer, std::size_t(length));
    // One extra character makes room for the null that vsnprintf writes; the resize below drops
    // it. A text of 600 characters is formatted into 601 and cut back to 600.
    std::string text(std::size_t(length) + 1, '\0');
    // The first pass has used up the argument list, so it must be started again.
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.resize(std::size_t(length));
    return text;
}

/// "%.4f" of value after conversion to single precision.
std::string Four(double value)
{
    // The detour through float can show in the fourth decimal: 123456.789 comes out as
    // 123456.7891, where the double would give 123456.7890.
    return Format("%.4f", double(float(value)));
}

/// ok of a writer call (read after the call); a failing COM result ends the export.
bool Ok(HRESULT hr, const LONG& ok)
{
    // The order in which a caller's arguments are evaluated is not fixed, so ok could be taken
    // before the writer call has set it. As a reference it is read only in this body, when the
    // call is done.
    if (FAILED(hr))
        throw WriterFailure{"Excepton caught while exporting data on XML format: "
                            + HResultText(hr) + "\n"};
    return ok != 0;
}

// One entry of a feature. The defaults for kind and reference let entries that carry only text
// leave both out of their braces.
struct Value
{
    std::string name;
    std::string value;
    std::string extra;
    LONG kind = 0;
    LONG reference = 0;
};

/// BeginFeature, its values in order, EndFeature; true when every call was ok.
bool WriteFeature(IXmlResultWriter& writer, LONG type, const std::string& text,
                  const std::vector<Value>& values)
{
    Text featureText(text);
    XmlFeature feature{type, 0, featureText.b};
    LONG id = 0;
    LONG ok = 0;
    // A refusal here or in the loop returns at once, without EndFeature; the callers in Steps then
    // give up the export.
    if (!Ok(writer.BeginFeature(&feature, &id, &ok), ok))
        return false;
    for (const Value& v : values)
    {
        // Created anew for each value and freed at the end of the round, after the writer has been
        // given the record that points to them.
        Text name(v.name), value(v.value), extra(v.extra);
        XmlFeatureValue record{name.b, value.b, extra.b, v.kind, v.reference};
        if (!Ok(writer.AddFeatureValue(&record, &id, &ok), ok))
            return false;
    }
    return Ok(writer.EndFeature(&ok), ok);
}

/// The document identifier of spot map number, 0 without one.
LONG DocumentId(const CCoSpotMapGroup* group, SHORT number)
{
    // The identifier is the one Steps stored with SetDocumentId when it wrote the map, so this
    // gives a useful answer only after the spot map loop.
    const CCoSpotMap* map = group ? group->GetSpotMap(number) : nullptr;
    return map ? map->GetDocumentId() : 0;
}

} // namespace

// The time source is a member, and Steps asks it for the time stamp of the experiment record.
CExportXML::CExportXML() : m_clock([] { return std::time(nullptr); }) {}

CExportXML::~CExportXML()
{
    if (m_writer)
        m_writer->Release();
}

bool CExportXML::CreateWriter()
{
    // Holds the object only until the wanted interface has been queried. That query gives m_writer
    // a reference of its own, so this one can be released on success and on failure alike.
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_XmlResultWriter, nullptr, kAllContexts, IID_IUnknown,
                                  reinterpret_cast<void**>(&unknown));
    // Each step runs only if the one before succeeded, so hr ends up as the first failure, and
    // OleRun never sees a null object.
    if (SUCCEEDED(hr))
        hr = OleRun(unknown);
    if (SUCCEEDED(hr))
        hr = unknown->QueryInterface(IID_IXmlResultWriter, reinterpret_cast<void**>(&m_writer));
    if (unknown)
        unknown->Release();
    if (FAILED(hr))
        m_writer = nullptr;
    return m_writer != nullptr;
}

// Returns true only when every step went through. The reason for a failure is left in m_error and,
// with report set, also sent to the document as progress text.
bool CExportXML::Export(CPairvection* document, const std::string& resultPath, bool report)
{
    m_error.clear();
    m_document = document;
    bool ok = true;
    // Has to return here, since the failure report at the end calls into the document.
    if (!document)
    {
        m_error = "No document available for export.";
        return false;
    }
    if (resultPath.empty())
    {
        m_error = "Invalid file name. Cannot export data.";
        ok = false;
    }
    else
    {
        m_resultPath = resultPath;
        if (!CreateWriter())
            ok = false; // with an empty text
        else
        {
            try
            {
                // Steps sets m_error itself when it returns false; a WriterFailure leaves it from
                // any depth and brings its own text.
                ok = Steps(*document, report);
            }
            catch (const WriterFailure& failure)
            {
                m_error = failure.text;
                ok = false;
            }
        }
    }
    if (!ok && report)
        document->ReportProgress("Failed to export the Vasp document to XML format!\n" + m_error);
    return ok;
}

bool CExportXML::Steps(CPairvection& document, bool report)
{
    // Export calls this only after CreateWriter succeeded, so the pointer is not null.
    IXmlResultWriter& writer = *m_writer;
    // Both variables are reused by all the writer calls below. An identifier that is needed later
    // must be stored before id is passed to the next call.
    LONG id = 0;
    LONG ok = 0;
    // Lets every failure be written as a single return statement that also records its text.
    const auto fail = [this](std::string text) {
        m_error = std::move(text);
        return false;
    };
    const auto progress = [&](const char* text) {
        if (report)
            document.ReportProgress(text);
    };
    {
        // The braces around each step end the life of its BSTRs as soon as the step is done.
        Text path(m_resultPath), header(kHeader);
        if (!Ok(writer.Open(path.b, header.b, &ok), ok))
            return fail(Format("Cannot initialise writing to file: %s", m_resultPath.c_str()));
    }
    progress("Saving general experiment data.");
    {
        // Starts out empty, so the experiment gets an empty time text if the local time cannot be
        // determined.
        char stamp[128] = "";
        const std::time_t now = m_clock();
        std::tm local{};
        if (localtime_r(&now, &local))
            std::strftime(stamp, sizeof stamp, "%m-%d-%Y, %H:%M:%S", &local);
        Text version(document.GetVersionText()), path(m_resultPath),
            name(PathTitle(m_resultPath)), empty(""), time(stamp);
        XmlExperiment experiment{version.b, 0, path.b, name.b, empty.b, time.b};
        if (!Ok(writer.WriteExperiment(&experiment, &id, &ok), ok))
            return fail("Cannot write experimet data to file.");
    }
    {
        bool all = true;
        for (LONG number = 0; number < 6 && all; ++number)
        {
            Text version(document.GetVersionText()), description(kFeatureTypes[number]);
            XmlFeatureType type{version.b, number, description.b};
            // The loop condition stops at the first refusal, and EndFeatureTypes is then not
            // called.
            all = Ok(writer.AddFeatureType(&type, &id, &ok), ok);
        }
        if (!all || !Ok(writer.EndFeatureTypes(&ok), ok))
            return fail("Cannot write feature types to file.");
    }
    CCoSpotMapGroup* group = document.GetSpotMapGroup();
    {
        // The record is built even without a group, with an empty name and zero; the test for
        // group below then fails the step before the writer is called. From there on group is
        // known to be set.
        Text name(group ? group->GetName() : std::string());
        XmlSpotMapGroup record{name.b, group ? group->GetChemType() : 0, 0, 0};
        if (!group || !Ok(writer.WriteSpotMapGroup(&record, &id, &ok), ok))
            return fail("Cannot write spot map group data to file.");
    }
    const SHORT maps = group->GetSpotMapCount();
    // Numbers must run from 1 without a gap. With maps stored under 1 and 3 the count is 2, number
    // 2 is missing and the export fails.
    for (SHORT m = 1; m <= maps; ++m)
    {
        CCoSpotMap* map = group->GetSpotMap(m);
        if (!map)
            return fail(Format("Cannot write spot map data for spot map %d to file.", int(m)));
        {
            Text name(map->GetName()), comment(map->GetComment());
            XmlSpotMap record{name.b,
                              comment.b,
                              {map->GetLongValue(1), map->GetLongValue(2), map->GetLongValue(3),
                               map->GetLongValue(4)},
                              map->GetShortValue(),
                              map->GetMeanIncludedVolume(),
                              map->GetDye()};
            if (!Ok(writer.WriteSpotMap(&record, &id, &ok), ok))
                return fail(Format("Cannot write spot map data for spot map %d to file.", int(m)));
            // Kept for the histogram and threshold features, which refer to maps through
            // DocumentId.
            map->SetDocumentId(id);
        }
        const CCoImage* image = map->GetImage();
        {
            Text path(image ? image->GetPath() : std::string()),
                relative(image ? image->GetRelativePath(m_resultPath) : std::string());
            XmlGelImage record{path.b,
                               relative.b,
                               image ? image->GetHeight() : 0,
                               image ? image->GetWidth() : 0,
                               image ? image->GetContrast() : 0.0f,
                               image ? image->GetBrightness() : 0.0f,
                               image ? image->GetMaxDynamics() : 0,
                               image ? image->GetMinDynamics() : 0};
            if (!image || !Ok(writer.WriteGelImage(&record, &id, &ok), ok))
                return fail(Format("Cannot write gel image data for spot map %d to file.", int(m)));
        }
        const std::string spotFailure =
            Format("Cannot write spot data for spot map %d to file.", int(m));
        // The divisor for the normalised volumes of this map's spots.
        const float mean = map->GetMeanIncludedVolume();
        for (SHORT k = 0; k < map->GetSpotCount(); ++k)
        {
            CCoSpot* spot = map->GetSpot(k);
            // Spot k of a map belongs to spot set k. The set is needed here because inclusion is
            // recorded on it and not on the spot.
            const CCoSpotSet* set = group->GetSpotSet(k);
            if (!spot || !set)
                return fail(spotFailure);
            // The third field is the volume relative to the map's mean: 5000 with a mean of 2000
            // gives 2.5. Spots of excluded sets get 0, and so do all spots when the mean is not
            // positive, which also avoids a division by zero.
            Spot record{spot->GetVolume(), spot->GetPeakHeight(),
                        set->IsIncluded() && mean > 0.0f ? float(spot->GetVolume()) / mean : 0.0f,
                        spot->GetSlope()};
            if (!Ok(writer.WriteSpot(&record, &id, &ok), ok))
                return fail(spotFailure);
            // Kept because the ratios and spot references of the sets, written further down, name
            // spots by this identifier.
            spot->SetIdentifier(id);
        }
        if (!Ok(writer.EndSpots(&ok), ok))
            return fail(spotFailure);
    }
    progress("Spot map data saved.");
    const LONG sets = group->GetSpotSetCount();
    for (LONG k = 0; k < sets; ++k)
    {
        CCoSpotSet* set = group->GetSpotSet(k);
        if (!set)
            return fail("Cannot write spot set data to file.");
        {
            // Called for its effect: it sets the pI status to calculated, which FillRecord then
            // copies into the record.
            set->GetPIStatus();
            SpotSet40 record{};
            set->FillRecord(&record);
            const bool written = Ok(writer.WriteSpotSet(&record, &id, &ok), ok);
            // FillRecord leaves these five texts to its caller. They are freed before the test
            // below, which can return.
            for (BSTR text : {record.sTemplComment, record.sTemplID, record.sTemplAC,
                              record.sTemplName, record.sMatchComment})
                SysFreeString(text);
            if (!written)
                return fail("Cannot write spot set data to file.");
        }
        {
            // A contour is required for every set; a single set without one fails the export.
            const CCoContour* contour = set->GetContour();
            if (!contour)
                return fail("Cannot write spot contour to file.");
            Text code(contour->GetCode());
            Contour record{contour->GetStartX(), contour->GetStartY(), code.b};
            if (!Ok(writer.WriteContour(&record, &id, &ok), ok))
                return fail("Cannot write spot contour to file.");
        }
        // Every ratio write counts: the first that is not ok fails the step.
        for (int slot = 0; slot < set->GetRatioCount(); ++slot)
        {
            const CCoSpotRatio* ratio = set->GetRatio(slot);
            // Slots may be empty, for instance after RemoveRatio, and are passed over without an
            // error.
            if (!ratio)
                continue;
            const CCoSpot* primary = ratio->GetPrimarySpot();
            const CCoSpot* secondary = ratio->GetSecondarySpot();
            // The stored ratio is converted to a fold value for the file. A spot that is none is
            // written with identifier 0.
            XmlSpotRatio record{UnitScaleToFold(ratio->GetRatio()), ratio->GetQuality(),
                                ratio->GetType(), primary ? primary->GetIdentifier() : 0,
                                secondary ? secondary->GetIdentifier() : 0};
            if (!Ok(writer.WriteSpotRatio(&record, &id, &ok), ok))
                return fail("Cannot write spot ratio data to file.");
        }
        // Called for sets without ratios as well, so that the list is ended once per set.
        if (!Ok(writer.EndSpotRatios(&ok), ok))
            return fail("Cannot write spot ratio data to file.");
        for (SHORT m = 1; m <= set->GetSpotCount(); ++m)
        {
            // Spots are looked up by spot-map number, starting at 1. Unlike an empty ratio slot, a
            // missing number fails the export.
            const CCoSpot* spot = set->GetSpot(m);
            if (!spot || !Ok(writer.WriteSpotRef(spot->GetIdentifier(), &ok), ok))
                return fail("Cannot write spot ref data to file.");
        }
        if (!Ok(writer.EndSpotRefs(&ok), ok))
            return fail("Cannot write spot ref data to file.");
    }
    progress("Closing the spot map group.");
    // The spot set list lies inside the group, so it is closed first. The features that follow are
    // written after the group has ended.
    if (!Ok(writer.CloseSpotSetList(&ok), ok))
        return fail("Cannot close the list of spot sets in the XML file.");
    if (!Ok(writer.CloseSpotMapGroup(&ok), ok))
        return fail("Cannot close spot map group node of the XML file.");

    // 0: the ratio histograms.
    const auto& histograms = document.GetHistograms();
    for (const auto& histogram : histograms)
    {
        if (!histogram)
            continue;
        static constexpr const char* kKinds[] = {"VOLUME", "INTENSITY", "REGRESSION"};
        const LONG kind = histogram->type;
        // Taken from data alone and written beside all three number lists.
        const std::string count = Format("%d", int(histogram->data.size()));
        std::string x, data, model;
        // Every number is followed by a space, the last one too: 0.5 and 1 become "0.50 1.00 "
        // with the trailing space.
        for (double value : histogram->xAxis)
            x += Format("%.2f ", value);
        // The fraction is cut off and not rounded, so 12.9 is written as 12.
        for (double value : histogram->data)
            data += Format("%d ", int(SHORT(int(value))));
        for (double value : histogram->model)
            model += Format("%.2f ", value);
        // A kind outside 0 to 2 is written as UNKNOWN, which also keeps the index inside kKinds.
        if (!WriteFeature(writer, 0, kind >= 0 && kind <= 2 ? kKinds[kind] : "UNKNOWN",
                          {{"SpotMapRef", "", "SPOTMAP_1", 5,
                            DocumentId(group, histogram->primaryNumber)},
                           {"SpotMapRef", "", "SPOTMAP_2", 5,
                            DocumentId(group, histogram->secondaryNumber)},
                           {"Xdata", x, count},
                           {"HistData", data, count},
                           {"ModelData", model, count},
                           {"DataSigma", "", Four(histogram->dataSD)},
                           {"ModelSigma", "", Four(histogram->modelSigma)},
                           {"ModelCenter", "", Four(histogram->modelCenter)},
                           {"NormalFactor", "", Four(histogram->modelCenter)}}))
            return fail("Cannot write histogram data to file.");
    }
    // 1: the exclude filter.
    {
        const CCoExcludeFilter& filter = document.GetExcludeFilter();
        const auto active = [](bool on) { return std::string(on ? "ACTIVE" : "INACTIVE"); };
        // One active criterion is enough, and so is a single picking reference with all criteria
        // switched off.
        const bool applied = filter.GetIncludeArea() || filter.GetUseAreaOfInterest()
                             || filter.GetIncludeHiMass() || filter.GetIncludeLowMass()
                             || filter.GetIncludePeakHeight() || filter.GetIncludeVolume()
                             || filter.GetPickRefCount() > 0;
        const FilterRect area = filter.GetAreaOfInterest();
        // Limits are written even when their criterion is off; the third text tells whether they
        // count. Both peak height limits share one switch and so always show the same state.
        if (!WriteFeature(
                writer, 1, applied ? "APPLIED" : "NOT_APPLIED",
                {{"SpotMapGroupRef", "", "", 4, 0},
                 {"VolumeLimit", Four(filter.GetVolumeLimit()), active(filter.GetIncludeVolume())},
                 {"PeakHeightUpperLimit", Four(filter.GetPeakHeightUpperLimit()),
                  active(filter.GetIncludePeakHeight())},
                 {"PeakHeightLowerLimit", Four(filter.GetPeakHeightLowerLimit()),
                  active(filter.GetIncludePeakHeight())},
                 {"AreaLimit", Four(filter.GetAreaLimit()), active(filter.GetIncludeArea())},
                 {"LowMassSlopeLimit", Four(filter.GetSlopeLowMassLimit()),
                  active(filter.GetIncludeLowMass())},
                 {"HighMassSlopeLimit", Four(filter.GetSlopeHighMassLimit()),
                  active(filter.GetIncludeHiMass())},
                 {"AreaOfInterest",
                  Format("%d %d %d %d", area.left, area.top, area.right, area.bottom),
                  filter.GetUseAreaOfInterest() ? "DEFINED" : "UNDEFINED"}}))
            return fail("Cannot write histogram data to file.");
    }
    // 2: the detection algorithm.
    if (!WriteFeature(writer, 2, sets > 0 ? "APPLIED" : "NOT_APPLIED",
                      {{"SpotMapGroupRef", "", "", 4, 0},
                       {"AlgName", document.GetAlgorithmNameText(), ""},
                       {"AlgVersion", document.GetVersionText(), ""},
                       {"EstimatedNoOfSpots", "", Format("%d", int(document.GetEstNoOfSpots()))}}))
        return fail("Cannot write detection algorithm info to file.");
    // Thresholds and statistics compare two images, so features 3 and 4 are left out for any other
    // number of images.
    const bool pair = document.GetNoOfGelImages() == 2;
    const float threshold = document.GetThresholdFold();
    // 3: the abundance thresholds.
    if (pair)
    {
        // Preferred is the first histogram for maps 1 and 2 whose type is the current abundance
        // mode. Failing that, the search from the end takes the last entry that is not empty, and
        // if there is none the step fails.
        const CCoHistogram* chosen = nullptr;
        for (const auto& histogram : histograms)
            if (histogram && !chosen && histogram->primaryNumber == 1
                && histogram->secondaryNumber == 2
                && histogram->type == document.GetAbundanceMode())
                chosen = histogram.get();
        for (auto it = histograms.rbegin(); !chosen && it != histograms.rend(); ++it)
            chosen = it->get();
        // Used as an index into the mode names and also written as ModeIndex.
        const SHORT mode = document.GetThresholdMode();
        if (!chosen
            || !WriteFeature(
                writer, 3, document.GetThresholdModeNames()[std::size_t(mode)],
                {{"SpotMapRef", "", "SPOTMAP_1", 5, DocumentId(group, chosen->primaryNumber)},
                 {"SpotMapRef", "", "SPOTMAP_2", 5, DocumentId(group, chosen->secondaryNumber)},
                 {"ModeIndex", "", Format("%d", int(mode))},
                 {"ThresholdValue", "", Four(threshold)},
                 {"SDlevel", "",
                  Four((UnitScaleToFold(chosen->dataSD) - 1.0f) * 2.0f + 1.0f)}}))
            return fail("Cannot write histogram threshold data to file.");
    }
    // 4: the spot statistics.
    if (pair)
    {
        const int mode = document.GetAbundanceMode();
        // The mode serves as the ratio type for the search below, so a value other than 0, 1 or 2
        // ends the export before anything is counted.
        if (mode < 0 || mode > 2)
            return fail("Cannot write spot statistics data to file.");
        int decreased = 0, similar = 0, increased = 0;
        for (LONG k = 0; k < sets; ++k)
        {
            const CCoSpotSet* set = group->GetSpotSet(k);
            // Only the ratio from map 1 to map 2 is considered. Excluded sets and sets without
            // such a ratio are in none of the three classes.
            const CCoSpotRatio* ratio = set && set->IsIncluded() ? set->FindRatio(1, 2, mode)
                                                                 : nullptr;
            if (!ratio)
                continue;
            const float rho = ratio->GetRatio();
            // The test on the absolute value comes first and takes everything inside the
            // threshold; the sign then separates the rest. With a threshold of 2, a fold of 1.5 is
            // similar, -2.5 is decreased and 2.5 is increased.
            if (UnitScaleToFold(std::fabs(rho)) < threshold)
                ++similar;
            else if (UnitScaleToFold(rho) < -threshold)
                ++decreased;
            else if (UnitScaleToFold(rho) > threshold)
                ++increased;
        }
        const int counted = decreased + similar + increased;
        // Shares refer to the counted sets and not to all sets, so excluded ones do not lower
        // them. With nothing counted the result is 0.0 and no division takes place.
        const auto percent = [counted](int count) {
            return Format("%.1f", counted > 0 ? double(float(count) / float(counted) * 100.0f)
                                              : 0.0);
        };
        // The sets that fell in no class. With 200 sets of which 30 are decreased, 150 similar and
        // 10 increased, 190 are counted, 10 are excluded and the shares are 15.8, 78.9 and 5.3.
        // When nothing was counted this is 0 and not the number of sets.
        const int excluded = counted > 0 ? int(sets) - counted : 0;
        // The spot maps are named by the literals 0 and 1, as clients read them.
        if (!WriteFeature(writer, 4, "",
                          {{"SpotMapRef", "", "SPOTMAP_1", 5, 0},
                           {"SpotMapRef", "", "SPOTMAP_2", 5, 1},
                           {"DECREASED", Format("%d", decreased), percent(decreased)},
                           {"SIMILAR", Format("%d", similar), percent(similar)},
                           {"INCREASED", Format("%d", increased), percent(increased)},
                           {"INCLUDED", Format("%d", counted), ""},
                           {"EXCLUDED", Format("%d", excluded), ""}}))
            return fail("Cannot write spot statistics data to file.");
    }
    // 5: the picking references.
    {
        const CCoExcludeFilter& filter = document.GetExcludeFilter();
        std::vector<Value> values;
        // Entries that are none are skipped, so the feature may hold fewer values than
        // GetPickRefCount reports.
        for (SHORT i = 0; i < filter.GetPickRefCount(); ++i)
            if (const CCoPickRef* reference = filter.GetPickRef(i))
                values.push_back({"PickRef",
                                  Format("%d %d", int(reference->GetX()), int(reference->GetY())),
                                  Format("%d", int(reference->GetRadius())), 4, 0});
        // Without any reference the feature is left out of the file, and that is not an error.
        if (!values.empty() && !WriteFeature(writer, 5, "", values))
            return fail("Cannot write picking reference data to file.");
    }
    // The feature list is closed before the experiment that contains it.
    if (!Ok(writer.CloseFeatureList(&ok), ok))
        return fail("Cannot close experimental features list in the XML file.");
    if (!Ok(writer.CloseExperiment(&ok), ok))
        return fail("Cannot close the experiment node of the XML file.");
    return true;
}
