/*
 * Moves the user's preferences between the members, an XML document and several process-wide
 * stores. The constructor fixes the file path and then resets, so an object is complete before
 * anything is read. Write and Read go through the groups one after another: most are turned into a
 * parameter list made by a schema and addressed by item position, while the grid, database,
 * templates, LC-MS and docking parts exchange themselves. Display colours, shared categories and
 * the docking layout live outside the object, so a reset, a read or a write also touches those
 * global stores. Both detectors' parameter sets travel together, told apart by an attribute.
 */
#include "prefs/NUserPreferences.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/Vocabulary.h"
#include "platform/SystemServices.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/ParameterExchange.h"
#include "prefs/PreferenceSchemas.h"
#include "prefs/SharedCategoryData.h"
#include "ui/QDockingManager.h"
#include "view/GlobalColorTable.h"

namespace
{
// "User Preferences" items.
constexpr int kShapeItem = 0;
// These positions follow the order in which the NUserParam constructor adds its items. An item
// inserted there without renumbering here would make ExchangeUserParameters pair members with the
// wrong items.
constexpr int kValueTypeItem = 1;
constexpr int kUnitItem = 2;
constexpr int kDualColorItem = 3;
constexpr int kOutlinerItem = 4;
constexpr int kUpdateItem = 5;
constexpr int kVisibilityItem = 6;

// Paired by index with the first five of kDisplayColorEntries, so entry 3 defaults to {255, 230,
// 0}. The sixth entry, 64, has no constant here because its default is looked up at run time.
constexpr QColor kDisplayColorDefaults[5] = {
    {255, 0, 0}, {255, 230, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 255}};

/// The element and attribute names of this file that are no schema's.
struct Tags
{
    NTagName version{NStr("Version")};
    NTagName detection{NStr("Detection")};
    NTagName otherDetection{NStr("Other Detection")};
    NTagName deisotope{NStr("Deisotope")};
    NTagName detector{NStr("Detector")};
};

// The names are built at the first call, so they do not depend on the initialization order of
// statics in other source files.
const Tags& GetTags()
{
    static const Tags tags;
    return tags;
}

/// The last child element of node; empty when it has none.
XMLNode LastChildElement(const XMLNode& node)
{
    XMLNode last;
    XMLNode child;
    if (!node.GetFirstChild(child))
        return last;
    while (!child.IsEmpty())
    {
        // Nodes that are not elements, such as text between tags, are passed over, so they cannot
        // hide the last element.
        if (child.IsElement())
            last = child;
        // The sibling goes into a fresh node, and the loop ends when that node comes back empty.
        XMLNode next;
        child.GetNextSibling(next);
        child = next;
    }
    return last;
}

/// The "Detector" attribute of the cursor's child named tag: fallback when the attribute is
/// absent, -1 when the element is.
int DetectorOf(const NInputXML& reader, const NTagName& tag, int fallback)
{
    XMLNode element;
    if (!reader.GetNode().FindChild(tag, element))
        return -1;
    int detector = fallback;
    // The fallback is returned explicitly here, so the result does not depend on what a failed
    // attribute read leaves in detector.
    if (!element.GetAttributeInt(GetTags().detector, detector))
        return fallback;
    return detector;
}
} // namespace

// Without an application-data folder the file is placed in the program folder. No file is read
// here: the object starts from its defaults, and a caller that wants the stored values must run
// Read afterwards.
NUserPreferences::NUserPreferences(const ApplicationPreferences& application)
    : m_application(application)
{
    digeValueType.Set(3, NString::Empty());
    NFilePath folder;
    if (!GetAppDataFolder(GetProductName(), folder))
        folder = application.GetProgramFolder();
    SetFilePath(NFilePath(folder, NString(GetUserFolderName(), NStr(".xml"))));
    ResetToDefaults();
}

void NUserPreferences::ResetToDefaults()
{
    // A fresh list carries the schema's defaults, so the same exchange that serves Read also
    // performs the reset. The temporary list lives until the end of this statement, long enough
    // for the reference passed in.
    ExchangeUserParameters(*NUserParam::Instance().NewList(), false);
    ResetDisplayColors();
    lcms.ResetToDefaults();
    // These four values agree with the defaults in NUserParam (0, 1, 1 and 1) and are assigned
    // after them. A changed default must therefore be changed in both places, or the value here
    // wins.
    displayedUnit = 0;
    dualColor = 1;
    selectionOutliner = true;
    checkUpdateAtStartup = true;
    m_application.GetDefaultWorkspacePath(lastWorkspace);
    templates.Reset();
    categories.DeleteAll();
    gelCategories.DeleteAll();
    // They exist from the first start on, not only once a file has been read.
    AddPermanentGelCategories();
    version = kVersion;
    lastOpenFolder = NFolder();
    lastFileType = kResetFileType;
    // Linked files are the user's documents, never inside the program's own folder.
    NFilePath documents;
    if (GetSpecialFolder(NString::Empty(), SpecialFolder::Documents, documents))
        annotationLinkFolder = NFilePath(documents, NStr("Spexia/Annotations"));
    else
        annotationLinkFolder = NFilePath(m_application.GetProgramFolder(), NStr("Annotations"));
    database.Reset();
    grid.SetDefaults();
    areaInMm = true;
    ResetParameterSets();
}

// Not const, because WriteCategories rebuilds the categories member from the shared ones. Each
// list is filled by position, so the indexes used here must match the order of items in the
// schema's constructor.
void NUserPreferences::Write(NOutputXML& writer)
{
    writer.WriteInt(GetTags().version, version);
    WriteDisplayColors(writer);

    const std::unique_ptr<NParameterList> workspace = LastOpenWorkspaceParam::Instance().NewList();
    workspace->GetAt(0)->SetString(lastWorkspace.GetString());
    writer.WriteParameters(*workspace);

    const std::unique_ptr<NParameterList> folder = LastOpenFolderParam::Instance().NewList();
    folder->GetAt(0)->SetString(lastOpenFolder.GetString());
    folder->GetAt(1)->SetInt(lastFileType);
    writer.WriteParameters(*folder);

    lcms.Write(writer);
    // The window layout has no member here; it is taken from the docking manager at the moment of
    // writing.
    QDockingManager::GetDockingManager().WriteDockingState(writer);

    const std::unique_ptr<NParameterList> user = NUserParam::Instance().NewList();
    ExchangeUserParameters(*user, true);
    writer.WriteParameters(*user);

    // Written, unlike the first layout of the file, so that the flag survives a restart.
    const std::unique_ptr<NParameterList> area = NQuantificationAreaParam::Instance().NewList();
    area->GetAt(0)->SetInt(areaInMm ? 1 : 0);
    writer.WriteParameters(*area);

    const std::unique_ptr<NParameterList> annotation =
        NAnnotationPreferenceParam::Instance().NewList();
    annotation->GetAt(0)->SetString(annotationLinkFolder.GetString());
    writer.WriteParameters(*annotation);

    grid.Write(writer);
    database.Write(writer);
    templates.WriteReports(writer);
    WriteCategories(writer);

    const std::unique_ptr<NParameterList> gel = GelCategoriesParam::Instance().NewList();
    gelCategories.Write(*gel);
    writer.WriteParameters(*gel);

    templates.WriteStatistics(writer);
    WriteParameterSets(writer);
}

// A group that fails does not stop the reading: the remaining groups are still tried and the
// result turns false. Failures of the docking state, the LC-MS group, the display colours, the gel
// categories and the parameter sets do not lower the result. Callers can thus get false together
// with many members already replaced.
bool NUserPreferences::Read(NInputXML& reader)
{
    bool result = true;
    // Starting at -1 makes a document from which no version is read skip the docking and LC-MS
    // parts below, which need a version above 0.
    version = -1;
    (void)reader.ReadInt(GetTags().version, version, false);
    if (version > 0)
    {
        QDockingManager::GetDockingManager().ReadDockingState(reader);
        if (LCMSPreferencesParam::Instance().IsPresentIn(reader))
            (void)lcms.Read(reader);
    }
    // From here on the member means the version to be written, so the next Write stamps kVersion,
    // 10, whatever number the document carried.
    version = kVersion;

    const std::unique_ptr<NParameterList> workspace = LastOpenWorkspaceParam::Instance().NewList();
    if (reader.ReadParameters(*workspace))
        lastWorkspace.SetStoredText(workspace->GetAt(0)->GetString());
    else
        result = false;

    const std::unique_ptr<NParameterList> folder = LastOpenFolderParam::Instance().NewList();
    if (reader.ReadParameters(*folder))
    {
        lastOpenFolder = NFolder();
        lastOpenFolder.SetStoredText(folder->GetAt(0)->GetString());
        // A fresh list holds 49 for this item, not the 51 of a reset, so an item the reader leaves
        // untouched gives 49.
        lastFileType = folder->GetAt(1)->GetInt();
    }
    else
        result = false;

    // Without this group the colour table keeps its present colours; no reset happens here.
    if (DisplayColorsParam::Instance().IsPresentIn(reader))
        ReadDisplayColors(reader);

    const std::unique_ptr<NParameterList> user = NUserParam::Instance().NewList();
    if (reader.ReadParameters(*user))
        ExchangeUserParameters(*user, false);
    else
        result = false;

    // Unlike the groups that keep their member when nothing is read, an absent group sets the flag
    // to true, which matches the schema's default of 1. A group that is present but fails to read
    // leaves the flag as it was.
    const NQuantificationAreaParam& areaDef = NQuantificationAreaParam::Instance();
    if (areaDef.IsPresentIn(reader))
    {
        const std::unique_ptr<NParameterList> area = areaDef.NewList();
        if (reader.ReadParameters(*area))
            areaInMm = area->GetAt(0)->GetInt() >= 1;
        else
            result = false;
    }
    else
        areaInMm = true;

    const std::unique_ptr<NParameterList> annotation =
        NAnnotationPreferenceParam::Instance().NewList();
    if (reader.ReadParameters(*annotation))
    {
        if (!annotationLinkFolder.IsEmpty())
            annotationLinkFolder.SetStoredText(annotation->GetAt(0)->GetString());
    }
    else
        result = false;

    // The call stands to the left of && so that it runs even when result is already false. Written
    // the other way round, one earlier failure would skip the reading of this and the following
    // groups.
    result = grid.Read(reader) && result;
    result = database.Read(reader) && result;
    result = templates.ReadReports(reader) && result;
    result = ReadCategories(reader) && result;
    ReadGelCategories(reader);
    result = templates.ReadStatistics(reader) && result;
    ReadParameterSets(reader);
    return result;
}

// Existence is tested at each call, and lastWorkspace is left unchanged when the file is missing.
// A workspace on a drive that is absent for the moment is therefore offered again once it is back.
void NUserPreferences::GetStartupWorkspacePath(NFilePath& out) const
{
    if (!lastWorkspace.IsEmpty() && lastWorkspace.Exists())
        out = lastWorkspace;
    else
        m_application.GetDefaultWorkspacePath(out);
}

// Only emptiness is tested, not existence, so the folder returned may no longer be there.
void NUserPreferences::GetLastFolder(NFolder& out) const
{
    if (!lastOpenFolder.IsEmpty())
        out = lastOpenFolder;
    else
        m_application.GetDataFolder(out);
}

void NUserPreferences::GetLastOpenFolder(const int* types, int typeCount, int& index,
                                         NFolder& folder, int& fileType) const
{
    GetLastFolder(folder);
    fileType = lastFileType;
    index = 0;
    // Searching from the end makes the last of several equal types win: with types 49, 51, 51 and
    // file type 51 the index is 2. An index of 0 can mean the first position or no match, and it
    // is also the answer for a typeCount of 0.
    for (int i = typeCount - 1; i >= 0; --i)
        if (types[i] == fileType)
        {
            index = i;
            break;
        }
}

void NUserPreferences::ResetDisplayColors()
{
    for (int i = 0; i < 6; ++i)
        GlobalColorTable::Set(kDisplayColorEntries[i],
                              GetDefaultDisplayColor(kDisplayColorEntries[i]));
}

// An entry that is not among the first five takes the present colour of entry 0. For example,
// entry 4 stands at index 2 and gives {0, 255, 0}, while 64 falls through to the table. Entry 0 is
// not one of the six, so ResetDisplayColors does not alter the colour it copies.
QColor NUserPreferences::GetDefaultDisplayColor(int entry)
{
    for (int i = 0; i < 5; ++i)
        if (kDisplayColorEntries[i] == entry)
            return kDisplayColorDefaults[i];
    return GlobalColorTable::Get(0);
}

void NUserPreferences::ExchangeUserParameters(NParameter& list, bool toList)
{
    ExchangeInt(*list.GetAt(kShapeItem), defaultPeakShape, toList);
    // This item is handled apart because one string stands for two things, the type and its text.
    // Writing stores the name, and reading looks the type up from it.
    NParameter& valueType = *list.GetAt(kValueTypeItem);
    if (toList)
        valueType.SetString(defaultValueType.GetName());
    else
    {
        // A name that is no type's is a user-defined value named by it; its text is kept.
        const NString& name = valueType.GetString();
        defaultValueType.Set(GetValueTypeFromName(name), name);
    }
    ExchangeInt(*list.GetAt(kUnitItem), displayedUnit, toList);
    ExchangeInt(*list.GetAt(kDualColorItem), dualColor, toList);
    ExchangeBool(*list.GetAt(kOutlinerItem), selectionOutliner, toList);
    ExchangeBool(*list.GetAt(kUpdateItem), checkUpdateAtStartup, toList);
    ExchangeBool(*list.GetAt(kVisibilityItem), defaultPeakVisible, toList);
}

void NUserPreferences::WriteDisplayColors(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = DisplayColorsParam::Instance().NewList();
    // The index serves both as position in kDisplayColorEntries and as item position in
    // DisplayColorsParam, so the two orders must stay the same.
    for (int i = 0; i < 6; ++i)
        SetColorParameters(GlobalColorTable::Get(kDisplayColorEntries[i]), *list->GetAt(i));
    writer.WriteParameters(*list);
}

void NUserPreferences::ReadDisplayColors(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = DisplayColorsParam::Instance().NewList();
    // The table is changed only after the whole list has been read, so a failure leaves all six
    // colours as they were.
    if (!reader.ReadParameters(*list))
        return;
    for (int i = 0; i < 6; ++i)
    {
        QColor color;
        GetColorFromParameters(*list->GetAt(i), color);
        GlobalColorTable::Set(kDisplayColorEntries[i], color);
    }
}

// The persistent shared categories are copied from last to first and written from last to first,
// so the two reversals cancel. With A, B, C shared and Add appending, the member holds C, B, A and
// the document gets A, B, C. Clearing first keeps entries of an earlier read or write from being
// written twice.
void NUserPreferences::WriteCategories(NOutputXML& writer)
{
    categories.DeleteAll();
    const auto& shared = SharedCategoryData::GetAll();
    for (auto it = shared.rbegin(); it != shared.rend(); ++it)
        if ((*it)->IsPersistent())
            categories.Add(std::make_unique<CategoryData>(**it));
    const std::unique_ptr<NParameterList> list = CategoriesParam::Instance().NewList();
    NParameter& elements = *list->GetAt(0);
    for (int i = categories.GetCount() - 1; i >= 0; --i)
        categories[i].Write(*elements.AddNew());
    writer.WriteParameters(*list);
}

bool NUserPreferences::ReadCategories(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = CategoriesParam::Instance().NewList();
    // Leaving here keeps the shared categories untouched, since they are changed only by the two
    // loops below.
    if (!categories.Read(reader, *list))
        return false;
    // Missing definitions are made in the file's order, which is the order they were written
    // from: made from the last they would come back reversed at every start.
    for (int i = 0; i < categories.GetCount(); ++i)
        (void)FindOrCreateSharedCategory(categories[i].GetName());
    // By now the shared category of each name exists, so going backwards creates nothing and does
    // not affect their order. Should two entries lead to the same shared category, the one with
    // the lower index is assigned last and prevails.
    for (int i = categories.GetCount() - 1; i >= 0; --i)
    {
        // Set before the assignment so that the shared category is assigned from an entry that
        // already carries the flag.
        categories[i].engineFromSettings = true;
        FindOrCreateSharedCategory(categories[i].GetName()).AssignKeepingAttributes(categories[i]);
    }
    return true;
}

void NUserPreferences::ReadGelCategories(NInputXML& reader)
{
    const GelCategoriesParam& def = GelCategoriesParam::Instance();
    if (def.IsPresentIn(reader))
    {
        const std::unique_ptr<NParameterList> list = def.NewList();
        (void)gelCategories.Read(reader, *list);
    }
    // Runs whether the group was present, absent or unreadable, so the permanent categories exist
    // after any read.
    AddPermanentGelCategories();
}

void NUserPreferences::AddPermanentGelCategories()
{
    for (const char* name : {"Comment", "Instrument"})
    {
        // The new object is handed over to the manager by unique_ptr, so the pointer is fetched
        // again from the manager. The line that marks it persistent relies on this second search
        // finding the entry just added.
        CategoryDataBase* category = gelCategories.Find(NStr(name));
        if (category == nullptr)
        {
            gelCategories.Add(std::make_unique<GelCategoryData>(NStr(name)));
            category = gelCategories.Find(NStr(name));
        }
        // Applied to entries found in the list as well, so a stored "Is Persistent" of 0 does not
        // last for these two names.
        category->SetPersistent(true);
    }
}

void NUserPreferences::ResetParameterSets()
{
    detection.values = MSDetectionValues();
    InitDetection2Record(detection2.values);
    InitDeisotopeRecord(deisotope.values);
    // The casts give the three pointers one common type, without which the braced list could not
    // be deduced. Marking and stamping come after the values are in place, so the stamp belongs to
    // the new values.
    for (UserParameterInformation* set :
         {static_cast<UserParameterInformation*>(&detection),
          static_cast<UserParameterInformation*>(&detection2),
          static_cast<UserParameterInformation*>(&deisotope)})
    {
        set->SetDefined(true);
        set->Stamp();
    }
}

void NUserPreferences::WriteParameterSets(NOutputXML& writer) const
{
    // Both detectors' sets are kept: the current one as "Detection", the other as "Other
    // Detection", each marked with its detector so that the right reader takes it back.
    const auto writeDetection = [&](int detector, const NTagName& tag)
    {
        // Detector 0 takes its values from detection, and another number takes them from
        // detection2.
        const bool written =
            detector == 0 ? WriteDetectionRecord(detection.values, writer, tag)
                          : WriteDetection2Record(detection2.values, writer, tag);
        // The attribute goes on the last child element of the writer's node, which is the record
        // just written. If nothing was written, that element would be an earlier group, hence the
        // test.
        if (written)
            LastChildElement(writer.GetNode())
                .SetAttributeInt(GetTags().detector, detector);
    };
    // With detector 0 current, "Detection" holds detection's values marked 0 and "Other Detection"
    // holds detection2's marked 1. With detector 1 current the two swap places.
    const int current = GetCurrentDetector();
    writeDetection(current, GetTags().detection);
    (void)WriteDeisotopeRecord(deisotope.values, writer, GetTags().deisotope);
    writeDetection(current == 0 ? 1 : 0, GetTags().otherDetection);
}

void NUserPreferences::ReadParameterSets(NInputXML& reader)
{
    const auto readDetection = [&](const NTagName& tag, int fallback)
    {
        // The attribute, not the element name, decides which member is filled, so a document
        // written under one current detector reads correctly under the other. A number other than
        // 0 and 1 is ignored.
        const int detector = DetectorOf(reader, tag, fallback);
        if (detector == 0)
        {
            // Read into a local copy, so a record that fails halfway leaves the member's values
            // whole.
            MSDetectionValues values;
            if (ReadDetectionRecord(values, reader, tag))
                detection.values = values;
        }
        else if (detector == 1)
        {
            MSDetectionValues2 values;
            if (ReadDetection2Record(values, reader, tag))
                detection2.values = values;
        }
    };
    // A "Detection" element without the attribute is taken to belong to the current detector.
    // "Other Detection" gets -1 instead, so without the attribute it is skipped rather than
    // guessed.
    readDetection(GetTags().detection, GetCurrentDetector());
    readDetection(GetTags().otherDetection, -1);
    DeisotopeValues values;
    if (ReadDeisotopeRecord(values, reader, GetTags().deisotope))
        deisotope.values = values;
    // All three sets are marked defined and stamped even when no record was read, in which case
    // they keep the values they had.
    for (UserParameterInformation* set :
         {static_cast<UserParameterInformation*>(&detection),
          static_cast<UserParameterInformation*>(&detection2),
          static_cast<UserParameterInformation*>(&deisotope)})
    {
        set->SetDefined(true);
        set->Stamp();
    }
}
