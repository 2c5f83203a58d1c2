/*
 * Tests the logic behind the category editors without opening their windows: the control states,
 * the check of new names, and the loading and applying of edited lists. An editor works on copies
 * in an AnnotationCategoryDataManager; a Load function fills the list from the registry or from
 * runs, and an Apply function writes it back and asks the refresh object for the updates needed.
 * CategoryEditors supplies one run, registered definitions, queued name answers and recorders for
 * messages and refreshes. The last test takes edited definitions through the preferences file and
 * back.
 */
#include "app/CategoryEditing.h"
#include "AnnotationWorld.h"
#include "MessageRecorder.h"
#include "RecordingRefresh.h"
#include "base/NStringArray.h"
#include "prefs/CategoryFilter.h"

#include <deque>

namespace
{
using S = EditorControlState;

/// A record of name with that type and attribute word, outside the registry.
CategoryData Record(const char* name, int type, std::uint32_t word)
{
    CategoryData record;
    record.SetNameAndType(NStr(name), type);
    record.SetAttributes(word);
    return record;
}

class CategoryEditors : public AnnotationWorld
{
protected:
    // Reports the fixture's run as an open one.
    CategoryEditors() { refresh.runs.push_back(gel.Get()); }

    /// A registered definition of name, persistent or not, with the attribute word.
    CategoryData& Define(const char* name, bool persistent,
                         std::uint32_t word = CategoryDataBase::kUserAttributes)
    {
        // FindOrCreate returns the registry's own record, so a second call for the same name
        // changes the first definition instead of adding one.
        CategoryData& definition = SharedCategoryData::FindOrCreate(NStr(name));
        definition.SetAttributes(word);
        definition.SetPersistent(persistent);
        return definition;
    }

    /// Answers the name questions in turn; runs out as a cancel.
    CategoryNameAsker Answers(std::deque<const char*> names)
    {
        // The lambda owns its copy of the names and takes from it, hence mutable. It also holds
        // this in order to count, so it must not outlive the fixture.
        return [this, names](NString& out) mutable
        {
            // Counted before the check for an empty queue, so the question that ends in a cancel
            // counts as well.
            ++asked;
            if (names.empty())
                return false;
            out = names.front();
            names.pop_front();
            return true;
        };
    }

    // Keeps the order of the list, so a comparison checks the order along with the names.
    std::vector<std::string> Names(const AnnotationCategoryDataManager& list)
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(Std(list[i].GetName()));
        return names;
    }

    RecordingRefresh refresh;
    MessageRecorder boxes;
    int asked = 0;
};
} // namespace

TEST_F(CategoryEditors, ControlStatesFollowTheTypeTheEditBitAndTheLockBit)
{
    constexpr std::uint32_t kEdit = CategoryDataBase::kEditDefinitionBit;
    constexpr std::uint32_t kLock = CategoryDataBase::kKeepWhenUnusedBit;
    // Registered so that the row "known" below meets an existing name in another case.
    Define("Known", false);
    // In these rows the first state is enabled by the edit bit, unless the name is registered
    // already. The second also needs the edit bit, and type 2 or 3. The third needs type 2
    // together with either the edit bit or one of two special names: "Ac" shows it at type 2 but
    // not at type 3. The fourth is enabled until the lock bit is set.
    const struct
    {
        const char* name;
        int type;
        std::uint32_t word;
        CategoryControlStates states;
    } cases[] = {
        {"Fixed", 2, 0, {S::Disabled, S::Hidden, S::Hidden, S::Enabled}},
        {"Ac", 2, 0, {S::Disabled, S::Hidden, S::Enabled, S::Enabled}},
        {"quorin identification", 2, 0, {S::Disabled, S::Hidden, S::Enabled, S::Enabled}},
        {"Ac", 3, 0, {S::Disabled, S::Hidden, S::Hidden, S::Enabled}},
        {"New", 2, kEdit, {S::Enabled, S::Enabled, S::Enabled, S::Enabled}},
        {"New", 3, kEdit, {S::Enabled, S::Enabled, S::Hidden, S::Enabled}},
        {"New", 0, kEdit, {S::Enabled, S::Hidden, S::Hidden, S::Enabled}},
        {"New", 1, kEdit, {S::Enabled, S::Hidden, S::Hidden, S::Enabled}},
        {"known", 2, kEdit, {S::Disabled, S::Enabled, S::Enabled, S::Enabled}},
        {"New", 2, kEdit | kLock, {S::Enabled, S::Enabled, S::Enabled, S::Disabled}},
    };
    for (const auto& c : cases)
    {
        const CategoryData record = Record(c.name, c.type, c.word);
        EXPECT_EQ(GetCategoryControlStates(&record), c.states) << c.name << ' ' << c.type;
    }
    // Without a record the states are those of the "Fixed" row, so an empty selection offers
    // nothing to edit in the first three.
    EXPECT_EQ(GetCategoryControlStates(nullptr),
              (CategoryControlStates{S::Disabled, S::Hidden, S::Hidden, S::Enabled}));
    // List positions and type numbers differ, so they must be converted: position 1 is type 3, and
    // type 0 sits at position 3. Position 7 still yields a type, 2.
    EXPECT_EQ(CategoryTypeOfListIndex(1), 3);
    EXPECT_EQ(CategoryTypeOfListIndex(7), 2);
    EXPECT_EQ(CategoryListIndexOfType(0), 3);
}

TEST_F(CategoryEditors, NewNamesAreCheckedAgainstRefusedNamesAndTheFilter)
{
    // Takes the add-labels bit out of the usual attributes, so that Plain exists but fails the
    // filter below, while Open passes it.
    Define("Plain", false, CategoryDataBase::kUserAttributes & ~CategoryDataBase::kAddLabelsBit);
    Define("Open", false);
    CategoryFilter filter;
    filter.Require(CategoryDataBase::kAddLabelsBit, true);
    NStringArray refused;
    (void)refused.Add(NStr("Comment"));

    CategoryData out;
    // Four answers and three refusals: the empty name, then "comment", which matches the refused
    // "Comment" despite its case, then Plain, which the filter turns down. Open is accepted
    // although it is registered, so existing alone is no reason to refuse a name.
    ASSERT_TRUE(ValidateNewCategoryNameWith(Answers({"", "comment", "Plain", "Open"}),
                                            NStr("Add Permanent Category"), filter, refused,
                                            NStr("category"), out, true));
    EXPECT_EQ(Std(out.GetName()), "Open");
    EXPECT_EQ(asked, 4);
    const auto& shown = boxes.Messages();
    // ASSERT, because the lines below index the three messages.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Please change category name");
    EXPECT_EQ(shown[1].text, "The category 'comment' already exists.");
    EXPECT_EQ(shown[1].detail, "");
    EXPECT_EQ(shown[2].kind, NMessageKind::Warning);
    EXPECT_EQ(shown[2].title, "Add Permanent Category");
    EXPECT_EQ(shown[2].text, "Not possible to create category 'Plain");
    EXPECT_EQ(shown[2].detail,
              "The category 'Plain' already exists and does not allow this operation.");

    // An unregistered name passes without being compared with the filter's bits of an existing
    // definition. The result is a text record in out, and the registry stays as it was.
    ASSERT_TRUE(ValidateNewCategoryNameWith(Answers({"Fresh"}), NStr("T"), filter, refused,
                                            NStr("category"), out, true));
    EXPECT_EQ(Std(out.GetName()), "Fresh");
    EXPECT_EQ(out.GetType(), CategoryDataBase::kText);
    EXPECT_EQ(SharedCategoryData::Find(NStr("Fresh")), nullptr) << "nothing is made yet";
    // With no names queued the first question is cancelled, which must end the loop with false.
    EXPECT_FALSE(ValidateNewCategoryNameWith(Answers({}), NStr("T"), filter, refused,
                                             NStr("category"), out, true));
}

TEST_F(CategoryEditors, PermanentListAddsInNaturalOrderAndKeepsOneRecordPerName)
{
    Define("Cat10", true);
    Define("Cat2", true);
    Define("Loose", false);
    AnnotationCategoryDataManager list;
    LoadPermanentCategories(list);
    // Positions are checked relative to Cat2, so other permanent definitions in the registry would
    // not upset the test.
    const int cat2 = list.IndexOf(NStr("Cat2"));
    EXPECT_EQ(list.IndexOf(NStr("Cat10")), cat2 + 1) << "digit runs sort by value";
    EXPECT_EQ(list.IndexOf(NStr("Loose")), -1);
    std::vector<CategoryData*> candidates;
    // Candidates are definitions that could still be added, so a name already in the list must not
    // turn up among them.
    GetPermanentCandidates(list, candidates);
    for (CategoryData* candidate : candidates)
        EXPECT_EQ(list.IndexOf(candidate->GetName()), -1);

    const int count = list.GetCount();
    // Cat3 belongs between Cat2 and Cat10, so it takes the place of Cat10 and moves it one row
    // down, to cat2 + 2.
    EXPECT_EQ(AddPermanentRecord(list, Record("Cat3", 2, CategoryDataBase::kUserAttributes)),
              cat2 + 1);
    EXPECT_TRUE(list[cat2 + 1].IsPersistent());
    EXPECT_EQ(AddPermanentRecord(list, Record("cat10", 2, CategoryDataBase::kUserAttributes)), 0)
        << "a name already on the page selects the first entry";
    // Only Cat3 was added; "cat10" equals Cat10 apart from case and made no second record.
    EXPECT_EQ(list.GetCount(), count + 1);
    EXPECT_EQ(list.IndexOf(NStr("Cat10")), cat2 + 2);
}

TEST_F(CategoryEditors, PermanentApplyRenamesDeletesAndPurgesOnlyAtOk)
{
    // One definition for each outcome: Kept is untouched, Gone is removed and unused, Used is
    // removed but still in a run, and Old is renamed.
    Define("Kept", true);
    Define("Gone", true);
    Define("Used", true);
    Define("Old", true);
    (void)manager->FindOrCreateCategory(NStr("Used"));
    AnnotationCategoryDataManager list;
    LoadPermanentCategories(list);
    // The index is looked up anew for each removal, because removing a row shifts those behind it.
    list.RemoveAt(list.IndexOf(NStr("Gone")));
    list.RemoveAt(list.IndexOf(NStr("Used")));
    // The reference is taken after the removals, so it points to the row where Old finally stands.
    CategoryData& old = list[list.IndexOf(NStr("Old"))];
    old.SetNameAndType(NStr("Renamed"), old.GetType());
    EXPECT_TRUE(SharedCategoryData::Find(NStr("Gone"))->IsPersistent())
        << "the page works on copies";

    // The array of runs is empty, yet Used survives below, so this argument is not what decides
    // whether a definition is still in use.
    ApplyPermanentCategories(list, NDynamicArray<Gel*>(), refresh);
    EXPECT_EQ(SharedCategoryData::Find(NStr("Gone")), nullptr);
    EXPECT_EQ(SharedCategoryData::Find(NStr("Old")), nullptr);
    ASSERT_NE(SharedCategoryData::Find(NStr("Used")), nullptr) << "an MS-Run still uses it";
    // Removing a category that is in use takes away its permanence and leaves the definition to
    // the run.
    EXPECT_FALSE(SharedCategoryData::Find(NStr("Used"))->IsPersistent());
    ASSERT_NE(SharedCategoryData::Find(NStr("Renamed")), nullptr);
    EXPECT_TRUE(SharedCategoryData::Find(NStr("Renamed"))->IsPersistent());
    EXPECT_TRUE(SharedCategoryData::Find(NStr("Kept"))->IsPersistent());
    EXPECT_EQ(refresh.calls, (Calls{"annotation reports"}));
}

TEST_F(CategoryEditors, RunCategoriesEditedTouchTheirCategoryInEveryRun)
{
    Define("Permanent", true);
    Define("Note", false);
    (void)manager->FindOrCreateCategory(NStr("Permanent"));
    AnnotationCategory& note = manager->FindOrCreateCategory(NStr("Note"));
    NDynamicArray<Gel*> runs;
    (void)runs.Add(gel.Get());
    AnnotationCategoryDataManager list;
    // Permanent is in the same run but is left out, since persistent definitions are edited on
    // their own page.
    LoadRunCategories(runs, list);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"Note"}));

    // Counts the notifications of the run's category, which is how a changed shared definition
    // reaches the run.
    NotifyCounter touched(note.GetNotifier());
    ApplyCategoryRecords(list, runs, refresh);
    EXPECT_EQ(touched.count, 0) << "an unchanged definition touches nothing";
    EXPECT_TRUE(refresh.calls.empty());

    // Three fields change at once, but the category must be notified once for the whole record and
    // not once per field.
    list[0].color = QColor(1, 2, 3, 0);
    list[0].hiddenByDefault = true;
    list[0].externalEngine = "/usr/bin/engine";
    ApplyCategoryRecords(list, runs, refresh);
    EXPECT_EQ(touched.count, 1);
    const CategoryData& definition = *SharedCategoryData::Find(NStr("Note"));
    EXPECT_EQ(definition.color, QColor(1, 2, 3, 0));
    EXPECT_TRUE(definition.hiddenByDefault);
    // The test never sets this flag on the list's record; applying the changed engine has to set
    // it.
    EXPECT_TRUE(definition.engineFromSettings) << "an engine set here is the user's own";
    EXPECT_FALSE(definition.IsPersistent());
    EXPECT_EQ(refresh.calls, (Calls{"image area"}));
}

#include "RunXmllint.h"
#include "TempFolder.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"

namespace
{
/// The persistent definitions as "name type colour hidden unique engine" lines, in registry
/// order.
std::string DumpPermanent()
{
    // The flags are always two characters, with "-" for one that is off, so hidden and unique
    // gives "hu" and neither gives "--". Following the registry's order makes a comparison of two
    // dumps check the order too.
    std::string dump;
    for (const SharedCategoryData::Ptr& d : SharedCategoryData::GetAll())
        if (d->IsPersistent())
            dump += std::string(d->GetName().GetText()) + ' ' + std::to_string(d->GetType()) +
                    ' ' + std::to_string(d->color.red) + ',' + std::to_string(d->color.green) +
                    ',' + std::to_string(d->color.blue) + ' ' + (d->hiddenByDefault ? "h" : "-") +
                    (d->unique ? "u" : "-") + ' ' + d->externalEngine.GetText() + '\n';
    return dump;
}
} // namespace

// The permanent categories edited on the page go to the preferences file under "Categories" and
// come back into an empty registry as they were, in their order.
TEST_F(CategoryEditors, PermanentCategoriesEditedOnThePageAreWrittenAndReadBack)
{
    // Kept and Edited should reach the file, the latter under its new name. Loose is not
    // persistent and must stay out of it.
    Define("Kept", true);
    Define("Edited", true);
    Define("Loose", false);
    AnnotationCategoryDataManager list;
    LoadPermanentCategories(list);
    CategoryData& edited = list[list.IndexOf(NStr("Edited"))];
    edited.SetNameAndType(NStr("Renamed"), edited.GetType());
    edited.color = QColor(10, 20, 30);
    edited.hiddenByDefault = true;
    edited.unique = true;
    edited.externalEngine = "/opt/engine";
    (void)AddPermanentRecord(list, Record("Fresh", CategoryDataBase::kNumber,
                                          CategoryDataBase::kUserAttributes));
    ApplyPermanentCategories(list, NDynamicArray<Gel*>(), refresh);
    const std::string before = DumpPermanent();
    // The lines are checked here so that the comparison at the end cannot succeed on two empty
    // dumps. In "Fresh 3 " the 3 is the value of kNumber.
    ASSERT_NE(before.find("Renamed 2 10,20,30 hu /opt/engine\n"), std::string::npos) << before;
    ASSERT_NE(before.find("Fresh 3 "), std::string::npos) << before;

    TempFolder folder;
    const std::string file = folder / "UserSpexia30.xml";
    ApplicationPreferences application;
    {
        // The writing object ends with this block; a new one does the reading, so it cannot pass
        // on values it still held from the write.
        NUserPreferences preferences(application);
        preferences.ResetToDefaults();
        preferences.SetFilePath(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
        ASSERT_TRUE(preferences.WriteFile());
    }
    // xmllint exits with 0 when it can parse the file without errors.
    EXPECT_EQ(RunXmllint(file), 0);
    // Counts come back as text, so "0" means that no entry has that label. Edited must be gone
    // because it was renamed, and the flags that are on are stored as "1".
    const struct
    {
        const char* path;
        const char* value;
    } stored[] = {
        {"count(//Categories/*[Label='Loose'])", "0"},
        {"count(//Categories/*[Label='Edited'])", "0"},
        {"count(//Categories/*[Label='Kept'])", "1"},
        {"count(//Categories/*[Label='Fresh'])", "1"},
        {"string(//Categories/*[Label='Renamed']/External_Engine)", "/opt/engine"},
        {"string(//Categories/*[Label='Renamed']/Is_Hidden_by_Default)", "1"},
        {"string(//Categories/*[Label='Renamed']/Is_Unique)", "1"},
    };
    for (const auto& item : stored)
        EXPECT_EQ(RunXmllintXPath(file, item.path), item.value) << item.path;

    // Emptied and set up anew, so that the edited definitions can return only through the file.
    DestroyCategoryRegistry();
    InitCategoryRegistry(NStr(""));
    {
        NUserPreferences preferences(application);
        preferences.SetFilePath(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
        ASSERT_TRUE(preferences.ReadFile());
    }
    // One comparison covers names, types, colours, flags, engines and order.
    EXPECT_EQ(DumpPermanent(), before);
}
