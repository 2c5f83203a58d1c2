/*
 * Reads a superHirn result file into Feature objects, turns them into charge and isotope peaks on
 * a gel, and pairs the peaks of matched features across runs. Reading is recursive, since a
 * matched feature is stored as a full feature inside its parent. Peaks are first collected in two
 * lists, and AddSuperHirnPeaks then numbers them and puts them on the gel. Feature::peak links the
 * steps: making a peak sets it and pairing reads it, so peaks must be made before they are paired.
 */
#include "results/SuperHirnFeature.h"

#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "match/BasePairTable.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"

#include <cstdlib>
#include <string>

namespace
{
/// The tag names of the result file, made once.
struct Tags
{
    static NTagName Make(const char* name) { return NTagName(NStr(name)); }

    NTagName mz = Make("m_z");
    NTagName rawMz = Make("m_z_Original");
    NTagName charge = Make("charge_state");
    NTagName time = Make("Tr");
    NTagName apexTime = Make("Tr_Apex");
    NTagName startTime = Make("Tr_Start");
    NTagName endTime = Make("Tr_End");
    NTagName featureId = Make("Feature_ID");
    NTagName runId = Make("LC_MS_ID");
    NTagName info = Make("LC_INFO");
    NTagName apex = Make("apex");
    NTagName start = Make("start");
    NTagName end = Make("end");
    NTagName area = Make("AREA");
    NTagName apexIntensity = Make("apex_intensity");
    NTagName profile = Make("LC_ELUTION_PROFILE");
    NTagName monoPeak = Make("mono_peak");
    NTagName matched = Make("MATCHED_FEATURES");
    NTagName feature = Make("MS1_FEATURE");
};

// Built on the first call and then shared, so reading many features doesn't create the same names
// again.
const Tags& GetTags()
{
    static const Tags tags;
    return tags;
}

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

// Copies by length into a std::string, whose terminating zero the number parsing here relies on.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Pairs of numbers, every number followed by ',' except the last; stops at the first
/// incomplete pair.
void ReadProfile(const std::string& text, SuperHirn::Feature& feature)
{
    const char* at = text.c_str();
    while (*at != 0)
    {
        char* end = nullptr;
        const double first = std::strtod(at, &end);
        // strtod leaves end at the start when it finds no number. For "12.5,300,13" the pair
        // (12.5, 300) is kept, and 13 is dropped because no comma follows it.
        if (end == at || *end != ',')
            return;
        at = end + 1;
        const double second = std::strtod(at, &end);
        if (end == at)
            return;
        (void)feature.profileFirst.Add(float(first));
        (void)feature.profileSecond.Add(float(second));
        if (*end != ',')
            return;
        at = end + 1;
    }
}
} // namespace

namespace SuperHirn
{
// A feature owns its matched features, so deleting one frees the whole tree below it. The peak is
// not deleted here, as it is also handed out in the lists of CreateSuperHirnPeak.
Feature::~Feature()
{
    for (Feature* feature : matched)
        delete feature;
}

// The outputs are reset first, so nothing of an earlier file remains. False means that the file or
// one of the required nodes could not be reached; head may then be partly filled. A single bad
// feature doesn't fail the file but is counted in unreadable.
bool ReadSuperHirnResult(const NFilePath& path, bool singleRun, ResultHead& head,
                         std::vector<std::unique_ptr<Feature>>& features, int& unreadable)
{
    head = {};
    features.clear();
    unreadable = 0;
    NInputXML input;
    if (!input.Open(path, Tag("MASTER_RUN_SUMMARY"), false, false) ||
        !input.EnterNode(Tag("LC_MS_RUN"), false))
        return false;
    const XMLNode& run = input.GetNode();
    (void)run.GetAttribute(Tag("name"), head.name);
    if (!run.GetAttributeInt(Tag("number_of_features"), head.featureCount))
        head.featureCount = 0;
    XMLNode children;
    if (!run.FindChild(Tag("CHILD_LC_MS_RUNS"), children))
        return false;
    // A single run skips the list of children, yet the node holding them must still exist.
    if (!singleRun)
    {
        NDynamicArray<XMLNode*> nodes;
        children.GetChildrenNamed(Tag("LC_MS_CHILD"), false, nodes);
        for (XMLNode* child : nodes)
        {
            NString name;
            NString id;
            (void)child->GetAttribute(Tag("name"), name);
            (void)child->GetAttribute(Tag("ID"), id);
            // atoi gives 0 for an ID that doesn't begin with a number.
            head.children.emplace_back(name, std::atoi(Std(id).c_str()));
            // The nodes listed by GetChildrenNamed are freed by the caller, here and in the loops
            // below.
            delete child;
        }
    }
    XMLNode list;
    if (!run.FindChild(Tag("LC_MS_FEATURES"), list))
        return false;
    NDynamicArray<XMLNode*> nodes;
    list.GetChildrenNamed(Tag("MS1_FEATURE"), false, nodes);
    for (XMLNode* node : nodes)
    {
        // The unique_ptr frees a feature that can't be read, along with any matched features it
        // already holds.
        auto feature = std::make_unique<Feature>();
        if (ReadSuperHirnFeature(*node, *feature))
            features.push_back(std::move(feature));
        else
            ++unreadable;
        delete node;
    }
    return true;
}
} // namespace SuperHirn

// The attributes and the info node are required, while the profile and the matched features are
// optional. On false the feature may be half filled, so both callers discard it.
bool ReadSuperHirnFeature(const XMLNode& node, SuperHirn::Feature& feature)
{
    const Tags& tag = GetTags();
    if (!node.GetAttributeFloat(tag.mz, feature.mz) ||
        !node.GetAttributeFloat(tag.rawMz, feature.rawMz) ||
        !node.GetAttributeInt(tag.charge, feature.chargeState) ||
        !node.GetAttributeFloat(tag.time, feature.retentionTime) ||
        !node.GetAttributeFloat(tag.apexTime, feature.apexTime) ||
        !node.GetAttributeFloat(tag.startTime, feature.startTime) ||
        !node.GetAttributeFloat(tag.endTime, feature.endTime) ||
        !node.GetAttributeInt(tag.featureId, feature.featureNumber) ||
        !node.GetAttributeInt(tag.runId, feature.runNumber))
        return false;
    XMLNode info;
    if (!node.FindChild(tag.info, info) || !info.GetAttributeInt(tag.apex, feature.apexScan) ||
        !info.GetAttributeInt(tag.start, feature.startScan) ||
        !info.GetAttributeInt(tag.end, feature.endScan) ||
        !info.GetAttributeFloat(tag.area, feature.area) ||
        !info.GetAttributeFloat(tag.apexIntensity, feature.apexIntensity))
        return false;
    XMLNode profile;
    NString text;
    if (node.FindChild(tag.profile, profile) && profile.GetAttribute(tag.monoPeak, text))
        ReadProfile(Std(text), feature);
    XMLNode matched;
    if (node.FindChild(tag.matched, matched))
    {
        NDynamicArray<XMLNode*> nodes;
        matched.GetChildrenNamed(tag.feature, false, nodes);
        // Each matched feature goes through this same function and may have matches of its own.
        // One that can't be read is dropped without being counted, and its parent stays valid.
        for (XMLNode* child : nodes)
        {
            auto* other = new SuperHirn::Feature;
            if (ReadSuperHirnFeature(*child, *other))
                (void)feature.matched.Add(other);
            else
                delete other;
            delete child;
        }
    }
    return true;
}

// Works out where a feature lies on the gel without changing the gel. On false, apex and box must
// not be used, since apex may already have been written.
bool PlaceSuperHirnPeak(Gel& gel, const SuperHirn::Feature& feature, QPoint& apex, QRect& box)
{
    const MSImageAxes* axes = gel.GetAxes();
    // A charge state of zero or less is refused here because the m/z width below divides by it.
    if (axes == nullptr || feature.chargeState <= 0)
        return false;
    // Feature times are minutes; the axis takes seconds unless it is in minutes itself.
    const double scale = axes->GetYUnit() == kAxisMinutes ? 1.0 : 60.0;
    // When the time has no pixel, the row is looked up by scan number instead. The m/z has no such
    // fallback, so a feature outside the m/z range fails.
    const auto pixel = [&](double mz, double time, int scan, QPoint& out) {
        const double values[2] = {mz, time * scale};
        out = gel.ValueToPixel(values);
        if (out.y == kNoPixel)
            out.y = axes->FindRowOfScan(scan);
        return out.x != kNoPixel && out.y != kNoPixel;
    };
    QPoint start;
    QPoint end;
    // The box runs from the start time at the feature's m/z to the end time one isotope spacing
    // higher. For m/z 500 and charge 2 that is 500 + 1/2 = 500.5.
    if (!pixel(feature.mz, feature.apexTime, feature.apexScan, apex) ||
        !pixel(feature.mz, feature.startTime, feature.startScan, start) ||
        !pixel(double(feature.mz) + 1.0 / feature.chargeState, feature.endTime, feature.endScan,
               end))
        return false;
    // Three extra pixels on each side in m/z: start and end at x 100 and 110 give 97 and 113.
    box.SetFromPoints(QPoint(start.x - 3, start.y), QPoint(end.x + 3, end.y));
    NDynamicArray<BaseSpot*> inside;
    // A box in which the gel already has spots is refused. Peaks still waiting in the lists don't
    // count, as the spots manager doesn't have them yet.
    return !gel.GetSpotsManager()->GetSpotsInRegion(box, true, inside);
}

void CreateSuperHirnPeak(SuperHirn::Feature& feature, const QPoint& apex, const QRect& box,
                         NDynamicArray<BaseSpot*>& charges, NDynamicArray<BaseSpot*>& isotopes)
{
    // The number passed to CreateSpot must fit the cast, which is unchecked: 1 for a charge, 2 for
    // an isotope.
    auto* charge = static_cast<Charge*>(GelMS::CreateSpot(1));
    charge->SetCharge(feature.chargeState);
    charge->SetMeasures(feature.apexIntensity, 0, 0, 0);
    // The cast drops the fraction, so 1234.9 becomes 1234; the isotope below gets the area uncut.
    charge->SetArea(std::int32_t(feature.area));
    charge->SetPosition(apex.x + 3, apex.y);
    // A provisional number: AddSuperHirnPeaks replaces it when existing peaks are kept.
    charge->SetId(feature.featureNumber);
    auto* isotope = static_cast<Isotope*>(GelMS::CreateSpot(2));
    isotope->SetPositionAndBox(apex, box);
    isotope->SetMeasures(feature.apexIntensity, feature.area, 0, 0);
    charge->AddChild(isotope);
    // Must follow AddChild, and the isotope's position and measures must be set by then, because
    // the charge is updated from its isotopes.
    charge->UpdateFromIsotopes();
    feature.peak = charge;
    (void)charges.Add(charge);
    (void)isotopes.Add(isotope);
}

bool MakeSuperHirnPeak(Gel& gel, SuperHirn::Feature& feature, NDynamicArray<BaseSpot*>& charges,
                       NDynamicArray<BaseSpot*>& isotopes)
{
    // Cleared first, so a feature that can't be placed keeps a null peak, which PairSuperHirnPeaks
    // skips.
    feature.peak = nullptr;
    QPoint apex;
    QRect box;
    if (!PlaceSuperHirnPeak(gel, feature, apex, box))
        return false;
    CreateSuperHirnPeak(feature, apex, box, charges, isotopes);
    return true;
}

// Builds one group per feature that has matches and a peak: its own peak first, then those of its
// matches. Features and matches are both walked from last to first, which sets the order
// PairPeakGroups receives.
void PairSuperHirnPeaks(const std::vector<std::unique_ptr<SuperHirn::Feature>>& features,
                        const std::vector<Gel*>& runsByNumber, BasePairTable& table)
{
    std::vector<std::vector<BaseSpot*>> groups;
    groups.reserve(features.size());
    for (auto it = features.rbegin(); it != features.rend(); ++it)
    {
        const SuperHirn::Feature& feature = **it;
        if (feature.matched.GetCount() == 0 || feature.peak == nullptr)
            continue;
        std::vector<BaseSpot*> peaks(1, feature.peak);
        for (int m = feature.matched.GetCount() - 1; m >= 0; --m)
        {
            const SuperHirn::Feature& other = *feature.matched[m];
            // The run number comes from the file and serves as an index, so it is range-checked
            // first. Matches from runs without a gel, or without a peak, are left out.
            if (other.runNumber >= 0 && std::size_t(other.runNumber) < runsByNumber.size() &&
                runsByNumber[std::size_t(other.runNumber)] != nullptr && other.peak != nullptr)
                peaks.push_back(other.peak);
        }
        // A peak left alone has nothing to pair with. With three matches of which one has no peak,
        // the group holds 1 + 2 = 3 peaks.
        if (peaks.size() > 1)
            groups.push_back(std::move(peaks));
    }
    table.PairPeakGroups(groups);
    (void)table.UpdateAllMatches(false);
}

void AddSuperHirnPeaks(Gel& gel, const NDynamicArray<BaseSpot*>& charges,
                       const NDynamicArray<BaseSpot*>& isotopes, bool replaceExisting)
{
    SpotsManager& spots = *gel.GetSpotsManager();
    if (replaceExisting)
    {
        // In this branch the charges keep their feature numbers as identifiers, and the gel's next
        // identifier is updated from them before the isotopes are numbered.
        gel.ReplaceSpots(charges, true);
        gel.UpdateNextIdentifier(charges, true);
    }
    else
    {
        // Pair tables name peaks by identifier: new peaks never take one in use.
        gel.UpdateNextIdentifier(spots.GetSpots(), false);
        for (BaseSpot* charge : charges)
            charge->SetId(gel.NextPeakIdentifier());
        spots.AddSpots(charges, true);
    }
    // Isotopes are numbered after the charges in both cases, so they draw from the same updated
    // counter, and they get their identifiers before they join the gel.
    for (BaseSpot* isotope : isotopes)
        isotope->SetId(gel.NextPeakIdentifier());
    spots.AddSpots(isotopes, true);
}
