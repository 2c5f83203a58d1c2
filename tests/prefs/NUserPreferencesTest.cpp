/*
 * Checks that the user's preferences survive being written to XML and read by a new object, and
 * what is kept when parts of the file are missing or wrong. Some state lives outside the object,
 * in the shared categories, the colour table and the current detector, so tests clear or change it
 * between writing and reading to prove that a value came from the file. The damaged cases edit a
 * freshly written default file by text replacement and share one parameterised test that compares
 * the result, the message boxes and the members.
 */
#include "prefs/NUserPreferences.h"

#include "PreferencesFixture.h"
#include "RunXmllint.h"
#include "base/NInputXML.h"
#include "ui/QDockingManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/// Sets every member of the preferences, and the state they write, to a value that is not its
/// default.
void FillNonDefault(NUserPreferences& p)
{
    p.defaultPeakShape = 5;
    p.defaultPeakVisible = false;
    p.defaultValueType.Set(kUserDefinedValueType, NStr("Corrected Vol"));
    p.lastWorkspace = Path("/data/lab/Week 12.mws");
    p.lastOpenFolder = NFolder(Path("/data/runs"), NString::Empty());
    p.lastFileType = 17;
    NLCMSPreferences& l = p.lcms;
    l.axisInverted = true;
    l.endImportMessage = false;
    l.msInputFolder = Path("/data/in");
    l.msOutputFolder = Path("/data/out");
    l.precisionMode = 0;
    // Fractions such as 0.25 and 0.125 have exact float forms, so rounding on the way through text
    // cannot disturb the comparison of the whole group.
    l.importMassStep = 0.25f;
    l.absolutePrecision = 0.125f;
    l.displayMassStep = 0.5f;
    l.useDisplayMassStep = false;
    l.msFileType = 3;
    l.msmsInputFolder = Path("/data/msms in");
    l.msmsOutputFolder = Path("/data/msms out");
    l.msmsMassStep = 0.75f;
    l.msmsFileType = 4;
    p.displayedUnit = 2;
    p.dualColor = 3;
    p.selectionOutliner = false;
    p.checkUpdateAtStartup = false;
    // Names as files write them, in any letter case: the catalogue gives their properties back.
    NColumn mass(37, true, NStr("m/z"), NStr("percentvol"), NStr("mz"));
    NColumn hidden(112, false, NStr("Volume"), NStr("Gel Images"));
    NColumn free(kLabelProperty, true, NStr("Notes"), NStr("No such property"));
    p.templates.StoreReportColumnsTemplate(0, NStr("Mass only"), {mass, hidden, free});
    p.templates.StoreReportColumnsTemplate(1, NStr("Current"), {hidden});
    StatisticSettings classes;
    classes.location = 2;
    classes.locationPercentage = 90;
    classes.dispersion = 1;
    classes.dispersionPercentage = 80;
    classes.class1 = "Healthy";
    classes.class2 = "Treated";
    p.templates.StoreStatisticsTemplate(1, NStr("Pairs"), classes);
    StatisticSettings groups;
    groups.ratioPercentage = 50;
    p.templates.StoreStatisticsTemplate(0, NStr("Current"), groups);
    p.areaInMm = false;
    p.annotationLinkFolder = Path("/data/links");
    // These categories go into the program-wide registry and not into p, yet they are written with
    // it. A test that reads the file back in the same process must clear the registry first.
    CategoryData& organ = FindOrCreateSharedCategory(NStr("Organ"));
    organ.SetNameAndType(NStr("Organ"), 0);
    organ.SetPersistent(true);
    organ.color = QColor(10, 20, 30);
    organ.hiddenByDefault = true;
    organ.unique = true;
    organ.externalEngine = "https://engine.example/?";
    FindOrCreateSharedCategory(NStr("Scratch")); // not persistent: not written
    auto operatorCategory = std::make_unique<CategoryDataBase>(NStr("Operator"), 3);
    operatorCategory->SetPersistent(true);
    // Only the user's own, in place of the permanent ones a fresh list starts with.
    p.gelCategories.DeleteAll();
    p.gelCategories.Add(std::move(operatorCategory));
    p.grid.gridType = 1;
    p.grid.horizontalSubdivisions = 4;
    p.grid.verticalSubdivisions = 6;
    p.database.serverName = "db.lab";
    p.database.userName = "alice";
    // Set to a recognisable text so that tests can search the written file for it and show that it
    // is absent.
    p.database.password = "s3cret-word";
    p.detection.values = {0.5f, 5, 60};
    p.detection2.values.dilateValue = 2;
    p.detection2.values.erodeValue = 3;
    p.detection2.values.intensityThresholdPercent = 0.5f;
    p.detection2.values.xMaxDist = 6;
    p.detection2.values.yMaxDist = 7;
    p.detection2.values.yMinSize = 8;
    p.detection2.values.maxElutionDuration = 150.0f;
    p.detection2.values.maxPeakWidth = 2.5f;
    p.deisotope.values = {2, 4, 3, 2};
    // Red is the entry's own index, so two colours exchanged in the file would be noticed.
    for (int entry : NUserPreferences::kDisplayColorEntries)
        GlobalColorTable::Set(entry, QColor(std::uint8_t(entry), 7, 9));
}

/// The names of the elements under the root, in order, as xmllint finds them.
std::vector<std::string> RootChildren(const std::string& path)
{
    // XPath positions start at 1. The walk ends at the first position without an element, where
    // the name is empty or xmllint gives no result. It starts xmllint once for each element, which
    // is acceptable for a file with few groups.
    std::vector<std::string> names;
    for (int i = 1;; ++i)
    {
        const auto name =
            RunXmllintXPath(path, "name(/Preferences/*[" + std::to_string(i) + "])");
        if (!name || name->empty())
            return names;
        names.push_back(*name);
    }
}
} // namespace

class UserPreferences : public PreferencesFixture
{
protected:
    /// The file a fresh reset writes.
    std::string DefaultFile()
    {
        // A new object holds the defaults without a reset call. The check is non-fatal because the
        // function returns a value, so after a failed write the test goes on with whatever bytes
        // are there.
        NUserPreferences defaults(application);
        EXPECT_TRUE(defaults.WriteFile());
        return TempFolder::ReadBytes(UserFile());
    }
};

TEST_F(UserPreferences, LivesInTheProductFolderOfTheConfigurationFolder)
{
    NUserPreferences preferences(application);
    EXPECT_EQ(Text(preferences.GetFilePath().GetString()), UserFile());
    EXPECT_EQ(Text(application.GetFilePath().GetString()), ApplicationFile());
}

// Everything written comes back, except the password (never written) and what a restart sets
// again (the DIGE value type is not stored).
TEST_F(UserPreferences, WrittenFileReadsBackEveryMember)
{
    NUserPreferences written(application);
    FillNonDefault(written);
    // Differs from the 3 expected after reading, which shows that this choice does not come from
    // the file.
    written.digeValueType.Set(1, NString::Empty());
    ASSERT_TRUE(written.WriteFile());

    // A new start: program-wide categories and colours begin empty and at their defaults.
    SharedCategoryData::Clear();
    // Building the object also resets the global colour table. The next line makes sure of that,
    // since the colours left by FillNonDefault would otherwise let the last loop pass without
    // anything having been read.
    NUserPreferences read(application);
    ASSERT_EQ(GlobalColorTable::Get(2), QColor(255, 0, 0));
    EXPECT_TRUE(read.ReadFile());
    EXPECT_TRUE(boxes.Messages().empty());

    EXPECT_EQ(read.defaultPeakShape, 5);
    EXPECT_FALSE(read.defaultPeakVisible);
    EXPECT_EQ(read.defaultValueType, written.defaultValueType);
    EXPECT_EQ(read.digeValueType, ValueTypeChoice(3, NString::Empty()));
    EXPECT_EQ(Text(read.lastWorkspace.GetString()), "/data/lab/Week 12.mws");
    EXPECT_EQ(Text(read.lastOpenFolder.GetString()), "/data/runs");
    EXPECT_EQ(read.lastFileType, 17);
    EXPECT_TRUE(read.lcms == written.lcms);
    EXPECT_EQ(read.displayedUnit, 2);
    EXPECT_EQ(read.dualColor, 3);
    EXPECT_FALSE(read.selectionOutliner);
    EXPECT_FALSE(read.checkUpdateAtStartup);
    for (int type = 0; type < PreferenceTemplates::kReportTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        const auto& expected = written.templates.GetReportPreferences(type)->GetEntries();
        const auto& actual = read.templates.GetReportPreferences(type)->GetEntries();
        // Equal sizes are required first because the loop uses one index for both lists. Names and
        // values are compared in order, so exchanged templates would fail as well.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ(Text(actual[i].name), Text(expected[i].name));
            EXPECT_EQ(actual[i].value, expected[i].value);
        }
    }
    for (int kind = 0; kind < PreferenceTemplates::kStatisticsKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        const auto& expected = written.GetStatisticsForType(kind)->GetEntries();
        const auto& actual = read.GetStatisticsForType(kind)->GetEntries();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ(Text(actual[i].name), Text(expected[i].name));
            EXPECT_EQ(actual[i].value, expected[i].value);
        }
    }
    EXPECT_FALSE(read.areaInMm);
    EXPECT_EQ(Text(read.annotationLinkFolder.GetString()), "/data/links");

    // One category and not two: "Scratch" was registered but is not persistent, so it never
    // reached the file.
    ASSERT_EQ(read.categories.GetCount(), 1);
    const CategoryData* organ = SharedCategoryData::Find(NStr("organ"));
    ASSERT_NE(organ, nullptr);
    EXPECT_TRUE(organ->IsPersistent());
    EXPECT_EQ(organ->GetType(), 0);
    EXPECT_EQ(organ->color, QColor(10, 20, 30));
    EXPECT_TRUE(organ->hiddenByDefault);
    EXPECT_TRUE(organ->unique);
    EXPECT_EQ(Text(organ->externalEngine), "https://engine.example/?");
    EXPECT_EQ(SharedCategoryData::Find(NStr("Scratch")), nullptr);
    // The file holds "Operator" alone, since FillNonDefault removed the permanent ones. The other
    // two are therefore supplied by the reading side, behind the one from the file.
    ASSERT_EQ(read.gelCategories.GetCount(), 3);
    EXPECT_EQ(Text(read.gelCategories[0].GetName()), "Operator");
    EXPECT_EQ(read.gelCategories[0].GetType(), 3);
    EXPECT_TRUE(read.gelCategories[0].IsPersistent());

    EXPECT_EQ(read.grid, written.grid);
    EXPECT_EQ(Text(read.database.serverName), "db.lab");
    EXPECT_EQ(Text(read.database.userName), "alice");
    // The written password is not in the file, so what stands here is the program's own value and
    // not the one set by FillNonDefault.
    EXPECT_EQ(Text(read.database.password), "Visitorly");
    EXPECT_EQ(read.detection.values, written.detection.values);
    EXPECT_EQ(read.detection2.values, written.detection2.values);
    EXPECT_EQ(read.deisotope.values, written.deisotope.values);
    for (int entry : NUserPreferences::kDisplayColorEntries)
        EXPECT_EQ(GlobalColorTable::Get(entry), QColor(std::uint8_t(entry), 7, 9)) << entry;
}

TEST_F(UserPreferences, FileIsXmlWithTheGroupsInOrderAndNoPassword)
{
    NUserPreferences preferences(application);
    FillNonDefault(preferences);
    ASSERT_TRUE(preferences.WriteFile());
    // Well-formedness comes first and is fatal, since the XPath queries below mean nothing on a
    // file that does not parse.
    ASSERT_EQ(RunXmllint(UserFile()), 0);
    // "Other_Detection" is there because FillNonDefault gives both detectors sets that can be
    // written; with plain defaults that element is left out.
    EXPECT_EQ(RootChildren(UserFile()),
              (std::vector<std::string>{"Version", "Display_Colors", "Last_workspace",
                                        "Last_open_folder", "LCMS_Preferences", "Docking",
                                        "User_Preferences", "Quantification", "Annotation",
                                        "Grid", "Database", "Reports", "Categories",
                                        "Gel_Categories", "Statistics", "Detection", "Deisotope",
                                        "Other_Detection"}));
    const std::string text = TempFolder::ReadBytes(UserFile());
    EXPECT_EQ(text.find("s3cret-word"), std::string::npos);
    // The first letter is left out of the search, so the text is found whichever case that letter
    // has.
    EXPECT_EQ(text.find("isitorly"), std::string::npos);
    // The string of a missing node is empty too, so this holds whether the element is empty or
    // absent.
    EXPECT_EQ(RunXmllintXPath(UserFile(), "string(/Preferences/Database/Password)"), "");
}

// Without any file read the permanent description categories exist, and the file keeps them.
TEST_F(UserPreferences, FreshPreferencesHoldThePermanentDescriptionCategories)
{
    (void)DefaultFile();
    const std::string categories = "/Preferences/Gel_Categories/Category";
    EXPECT_EQ(RunXmllintXPath(UserFile(), "count(" + categories + ")"), "2");
    for (int i = 1; i <= 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(RunXmllintXPath(UserFile(), "string(" + categories + "[" + std::to_string(i) +
                                                  "]/Label)"),
                  i == 1 ? "Comment" : "Instrument");
        EXPECT_EQ(RunXmllintXPath(UserFile(), "string(" + categories + "[" + std::to_string(i) +
                                                  "]/Is_Persistent)"),
                  "1");
    }
    NUserPreferences reset(application);
    reset.gelCategories.DeleteAll();
    // An explicit reset brings the permanent categories back after they were deleted, just as
    // building a new object does.
    reset.ResetToDefaults();
    EXPECT_EQ(reset.gelCategories.GetCount(), 2);
}

TEST_F(UserPreferences, FreshFileHoldsTheDefaultImportMassStep)
{
    (void)DefaultFile();
    // The float 0.05f is written in its short form and not as 0.0500000007, and reading that text
    // gives the same float again.
    EXPECT_EQ(RunXmllintXPath(UserFile(),
                              "string(/Preferences/LCMS_Preferences/MSParserRelativePrecision)"),
              "0.05");
    NUserPreferences read(application);
    EXPECT_TRUE(read.ReadFile());
    EXPECT_EQ(read.lcms.importMassStep, 0.05f);
}

// A file written while the first detector was current is read at the next start (second
// detector current) with each set going to its own detector.
TEST_F(UserPreferences, BothDetectorSetsSurviveARestart)
{
    SetCurrentDetector(0);
    NUserPreferences written(application);
    written.detection.values = {1.5f, 2, 40};
    written.detection2.values.xMaxDist = 11;
    ASSERT_TRUE(written.WriteFile());
    // The "Detection" element holds the set of the detector that is current at the time of
    // writing, and the attribute records which one that was.
    EXPECT_EQ(RunXmllintXPath(UserFile(), "string(/Preferences/Detection/@Detector)"), "0");

    // The current detector changes between writing and reading, so the reader has to go by the
    // attribute. If it went by the current detector, the two sets would change places.
    SetCurrentDetector(1);
    NUserPreferences read(application);
    // Taken before the read, so a set date no earlier than this shows that the date was given by
    // reading. The comparison allows equality because the clock may not have advanced in between.
    const NTime before;
    EXPECT_TRUE(read.ReadFile());
    EXPECT_EQ(read.detection.values, written.detection.values);
    EXPECT_EQ(read.detection2.values.xMaxDist, 11);
    EXPECT_TRUE(read.detection.IsDefined());
    EXPECT_GE(read.detection.GetDate().GetFileTime(), before.GetFileTime());
    EXPECT_TRUE(boxes.Messages().empty());
}

// The built-in first-detector contrast (10000) lies outside its schema (1 to 100): such a set is
// not written, so that no start reports it, and reads back as its default.
TEST_F(UserPreferences, SetOutsideItsSchemaIsNotWritten)
{
    NUserPreferences written(application);
    ASSERT_TRUE(written.WriteFile());
    // The query selects no node, so there is no result at all, which the test takes as proof that
    // the element is missing. The second detector's set is unaffected.
    EXPECT_FALSE(RunXmllintXPath(UserFile(), "/Preferences/Other_Detection"));
    NUserPreferences read(application);
    EXPECT_TRUE(read.ReadFile());
    // With no element to read, the set keeps the values it was built with, although these lie
    // outside the schema. Nothing is reported, because nothing was refused.
    EXPECT_EQ(read.detection.values, MSDetectionValues());
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(UserPreferences, ResetGivesEveryReportTypeButSixOneCurrentTemplate)
{
    NUserPreferences preferences(application);
    for (int type = 0; type < PreferenceTemplates::kReportTypeCount; ++type)
    {
        const auto& entries = preferences.templates.GetReportPreferences(type)->GetEntries();
        // This type is the exception: a reset leaves it without a template, while the others get
        // one named "Current".
        if (type == PreferenceTemplates::kDigeReportType)
            EXPECT_TRUE(entries.empty());
        else
        {
            ASSERT_EQ(entries.size(), 1u) << type;
            EXPECT_EQ(Text(entries[0].name), "Current");
        }
    }
    for (int kind = 0; kind < PreferenceTemplates::kStatisticsKindCount; ++kind)
    {
        const auto& entries = preferences.GetStatisticsForType(kind)->GetEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(Text(entries[0].name), "Current");
    }
    EXPECT_EQ(preferences.lastFileType, 51);
}

TEST_F(UserPreferences, ResetPutsTheDisplayColorsBack)
{
    // Changed before the object is built, to show that its constructor overwrites entry 4 with
    // green again.
    GlobalColorTable::Set(0, QColor(1, 2, 3));
    GlobalColorTable::Set(4, QColor(9, 9, 9));
    NUserPreferences preferences(application);
    EXPECT_EQ(GlobalColorTable::Get(4), QColor(0, 255, 0));
    EXPECT_EQ(GlobalColorTable::Get(3), QColor(255, 230, 0));
    // Entry 64 takes over the colour that entry 0 has at that moment, here (1, 2, 3), instead of a
    // fixed default. Entry 0 therefore has to be set before the preferences are built.
    EXPECT_EQ(GlobalColorTable::Get(64), QColor(1, 2, 3));
}

TEST_F(UserPreferences, PlacesFallBackOnTheApplicationsFolders)
{
    NUserPreferences preferences(application);
    NFilePath workspace;
    // No last workspace is set in a new object, so the path comes from the application's folders
    // under the home folder.
    preferences.GetStartupWorkspacePath(workspace);
    EXPECT_EQ(Text(workspace.GetString()), home / "Spexia/Projects/Experiment3.mws");
    NFolder folder;
    int index = -1;
    int type = 0;
    preferences.lastFileType = 12;
    // Type 12 stands at positions 0 and 2, and the expected index is 2, so the last match wins.
    // The index and the type start at -1 and 0 to show that the call sets both.
    const int types[] = {12, 3, 12, 7};
    preferences.GetLastOpenFolder(types, 4, index, folder, type);
    EXPECT_EQ(Text(folder.GetString()), home / "Spexia");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(type, 12);
    // Among the user's documents (the home without ~/Documents), not in the program's folder.
    EXPECT_EQ(Text(preferences.annotationLinkFolder.GetString()), home / "Spexia/Annotations");
}

namespace
{
/// One damaged user file: edits of a freshly written file, then what must hold after reading.
struct DamagedCase
{
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits and underscores.
    const char* name;
    // Applied in order to text that earlier edits may have changed already, and each replaces the
    // first occurrence alone. The searched text must therefore match exactly what the writer puts
    // out for the defaults.
    std::vector<std::pair<std::string, std::string>> edits; // text found, replacement
    // What ReadFile returns. It is separate from the number of boxes: a negative mass step gives
    // one box and still true, while file type 54 gives one box and false.
    bool result;
    int parsingErrors;
    std::function<void(const NUserPreferences&)> check;
};

const std::vector<DamagedCase>& DamagedCases()
{
    static const std::vector<DamagedCase> cases = {
        {"NoVersionKeepsTheLcmsDefaults",
         {{"<Version>10</Version>", ""},
          {"<MSParserRelativePrecision>0.05<", "<MSParserRelativePrecision>0.5<"},
          {"<Docking>", "<Docking><Workspace_Window><Direction>3</Direction><State>2</State>"
                        "<Is_Attached>0</Is_Attached></Workspace_Window>"}},
         true,
         0,
         [](const NUserPreferences& p)
         {
             // The file says 0.5 but the default stays, because without a version the group's
             // values are not taken over. The missing version is no error, and afterwards the
             // member reads 10.
             EXPECT_EQ(p.lcms.importMassStep, 0.05f);
             EXPECT_EQ(p.version, 10);
             EXPECT_EQ(QDockingManager::GetDockingManager().GetEntry(0).side,
                       QDockingManager::kLeft);
         }},
        {"NegativeMassStepKeepsTheWholeLcmsGroup",
         {{"<MSParserRelativePrecision>0.05<", "<MSParserRelativePrecision>-1<"},
          {"<AxisInverted>0<", "<AxisInverted>1<"}},
         true,
         1,
         [](const NUserPreferences& p)
         {
             EXPECT_EQ(p.lcms.importMassStep, 0.05f);
             // The axis value in the file is valid, yet it is dropped together with the refused
             // mass step: this group is taken as a whole or not at all.
             EXPECT_FALSE(p.lcms.axisInverted);
         }},
        {"FileType54FailsItsGroupOnly",
         {{"<FileType>51<", "<FileType>54<"},
          {"<Default_Spot_Shape>3<", "<Default_Spot_Shape>7<"}},
         false,
         1,
         [](const NUserPreferences& p)
         {
             EXPECT_EQ(p.lastFileType, 51);
             // The shape changes from 3 to 7 in the same read that refuses the file type, so one
             // failed group does not stop the others from being read.
             EXPECT_EQ(p.defaultPeakShape, 7);
         }},
        {"NoLastOpenFolderGivesFileType49",
         {{"<FileType>51</FileType>", ""}, {"<Last_open_folder>", "<Unused>"},
          {"</Last_open_folder>", "</Unused>"}},
         true,
         0,
         [](const NUserPreferences& p)
         {
             // 49 is neither the 51 that a new object holds nor a value from the file: reading
             // without this group sets the type itself. It counts as a normal read, with a true
             // result and no box.
             EXPECT_EQ(p.lastFileType, 49);
             EXPECT_TRUE(p.lastOpenFolder.IsEmpty());
         }},
        {"NoGelCategoriesStillHasCommentAndInstrument",
         {{"<Gel_Categories>", "<Unused>"}, {"</Gel_Categories>", "</Unused>"}},
         true,
         0,
         [](const NUserPreferences& p)
         {
             // With the group renamed nothing is read into the list, and the two permanent
             // categories are there nonetheless. The fatal count comes first so that a wrong list
             // is reported before the lookups.
             ASSERT_EQ(p.gelCategories.GetCount(), 2);
             for (const char* name : {"Comment", "Instrument"})
             {
                 const CategoryDataBase* category = p.gelCategories.Find(NStr(name));
                 ASSERT_NE(category, nullptr) << name;
                 EXPECT_TRUE(category->IsPersistent()) << name;
             }
         }},
        {"CategoryWithoutIsPersistentIsNotPersistent",
         {{"<Gel_Categories>",
           "<Gel_Categories><Category><Label>Operator</Label><Type>2</Type></Category>"}},
         true,
         0,
         [](const NUserPreferences& p)
         {
             const CategoryDataBase* category = p.gelCategories.Find(NStr("Operator"));
             ASSERT_NE(category, nullptr);
             // A missing element counts as not persistent. This category is put in front of the
             // permanent ones, whose elements remain as written.
             EXPECT_FALSE(category->IsPersistent());
         }},
        {"CategoryWithAnEmptyLabelFails",
         {{"<Categories/>",
           "<Categories><Category><Label></Label><Type>2</Type><Color><Red>1</Red>"
           "<Green>2</Green><Blue>3</Blue></Color><Is_Hidden_by_Default>0"
           "</Is_Hidden_by_Default><Is_Unique>0</Is_Unique><External_Engine/></Category>"
           "</Categories>"}},
         false,
         1,
         [](const NUserPreferences& p) { EXPECT_EQ(p.categories.GetCount(), 0); }},
    };
    return cases;
}
} // namespace

// Takes DefaultFile from the ordinary fixture and adds the case as parameter, so each case runs
// with its own fixture object.
class DamagedUserFile : public UserPreferences,
                        public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedUserFile, ReadsWhatItCanAndTells)
{
    std::string text = DefaultFile();
    for (const auto& [found, replacement] : GetParam().edits)
    {
        const std::size_t at = text.find(found);
        // Fatal, because an edit that finds nothing would leave a good file and the case would no
        // longer test any damage. A change in the writer's output or in a default shows up here.
        ASSERT_NE(at, std::string::npos) << found << " in\n" << text;
        text.replace(at, found.size(), replacement);
    }
    TempFolder::WriteBytes(UserFile(), text);
    NUserPreferences read(application);
    EXPECT_EQ(read.ReadFile(), GetParam().result);
    int parsingErrors = 0;
    for (const MessageRecorder::Message& box : boxes.Messages())
        parsingErrors += box.title == "Parsing Error" ? 1 : 0;
    EXPECT_EQ(parsingErrors, GetParam().parsingErrors);
    // The total must equal the number of parsing errors, so a box with another title fails the
    // case even when the count above is right.
    EXPECT_EQ(boxes.Messages().size(), std::size_t(parsingErrors));
    GetParam().check(read);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedUserFile, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserPreferences, FileThatIsNotPreferencesKeepsTheDefaultsWithTheReadersNotice)
{
    // The second text is well-formed and even has a version, so it is refused for its root element
    // and not for its syntax.
    for (const char* content :
         {"this is not XML", "<?xml version=\"1.0\"?><Project><Version>10</Version></Project>"})
    {
        SCOPED_TRACE(content);
        TempFolder::WriteBytes(UserFile(), content);
        // Made anew for each text, so the one message expected at the end belongs to this read
        // alone.
        MessageRecorder recorder;
        NUserPreferences read(application);
        read.defaultPeakShape = 9;
        EXPECT_FALSE(read.ReadFile());
        // The 9 set just before is gone and the default 3 is back: a failed read resets the
        // members instead of leaving them as they were.
        EXPECT_EQ(read.defaultPeakShape, 3);
        EXPECT_EQ(recorder.Messages().size(), 1u);
    }
}
