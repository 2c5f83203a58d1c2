#include "results/SuperHirnFeature.h"

#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"

#include <cstdlib>
#include <string>

namespace
{
NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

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
Feature::~Feature()
{
    for (Feature* feature : matched)
        delete feature;
}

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
            head.children.emplace_back(name, std::atoi(Std(id).c_str()));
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

bool ReadSuperHirnFeature(const XMLNode& node, SuperHirn::Feature& feature)
{
    if (!node.GetAttributeFloat(Tag("m_z"), feature.mz) ||
        !node.GetAttributeFloat(Tag("m_z_Original"), feature.rawMz) ||
        !node.GetAttributeInt(Tag("charge_state"), feature.chargeState) ||
        !node.GetAttributeFloat(Tag("Tr"), feature.retentionTime) ||
        !node.GetAttributeFloat(Tag("Tr_Apex"), feature.apexTime) ||
        !node.GetAttributeFloat(Tag("Tr_Start"), feature.startTime) ||
        !node.GetAttributeFloat(Tag("Tr_End"), feature.endTime) ||
        !node.GetAttributeInt(Tag("Feature_ID"), feature.featureNumber) ||
        !node.GetAttributeInt(Tag("LC_MS_ID"), feature.runNumber))
        return false;
    XMLNode info;
    if (!node.FindChild(Tag("LC_INFO"), info) ||
        !info.GetAttributeInt(Tag("apex"), feature.apexScan) ||
        !info.GetAttributeInt(Tag("start"), feature.startScan) ||
        !info.GetAttributeInt(Tag("end"), feature.endScan) ||
        !info.GetAttributeFloat(Tag("AREA"), feature.area) ||
        !info.GetAttributeFloat(Tag("apex_intensity"), feature.apexIntensity))
        return false;
    XMLNode profile;
    NString text;
    if (node.FindChild(Tag("LC_ELUTION_PROFILE"), profile) &&
        profile.GetAttribute(Tag("mono_peak"), text))
        ReadProfile(Std(text), feature);
    XMLNode matched;
    if (node.FindChild(Tag("MATCHED_FEATURES"), matched))
    {
        NDynamicArray<XMLNode*> nodes;
        matched.GetChildrenNamed(Tag("MS1_FEATURE"), false, nodes);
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
