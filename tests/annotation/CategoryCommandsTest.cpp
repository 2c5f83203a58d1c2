// "Rename Category" and "Delete Category" over real sheets of panes.
#include "AnnotationCommandWorld.h"

#include "msrun/Gel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using CategoryCommands = AnnotationCommandWorld;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// The names of the categories of a manager, in order.
std::vector<std::string> CategoryNames(const AnnotationManager& manager)
{
    std::vector<std::string> out;
    for (int i = 0; i < manager.GetCategoryCount(); ++i)
        out.push_back(Std(manager.GetCategory(i)->GetName()));
    return out;
}
} // namespace

// Renaming a category shared by three selected MS-Runs: all three show the new name and one
// undo gives the old one back; a redo renames forward again. The same name in another case is
// no change.
TEST_F(CategoryCommands, RenameSharedCategoryAndUndo)
{
    MakeSheet(3);
    for (int r = 0; r < 3; ++r)
        (void)Labelled(r, 10, 10, "Sample", "s");
    SelectPanes({0, 1, 2});

    choices.one = "Sample";
    names.typed = {"sample"};
    EXPECT_FALSE(Run(40149));
    EXPECT_EQ(CategoryNames(Manager(0)), std::vector<std::string>{"Sample"});

    names.typed = {"Origin"};
    EXPECT_TRUE(Run(40149));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(CategoryNames(Manager(r)), std::vector<std::string>{"Origin"}) << r;
    Undo();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(CategoryNames(Manager(r)), std::vector<std::string>{"Sample"}) << r;
    Undo(false);
    EXPECT_EQ(CategoryNames(Manager(1)), std::vector<std::string>{"Origin"});
}

// The new name is checked until it is free: a name of a selected MS-Run, a name of the
// program-wide registry that no selected MS-Run uses, and a name the category names refuse are
// each told and asked again; cancelling then answers false with nothing renamed.
TEST_F(CategoryCommands, RenameRefusesNamesInUseOrInvalid)
{
    MakeSheet(2);
    (void)Labelled(0, 10, 10, "Sample", "s");
    (void)Labelled(1, 10, 10, "Tissue", "t");
    (void)FindOrCreateSharedCategory(NStr("Elsewhere"));
    SelectPanes({0, 1});
    choices.one = "Sample";
    names.typed = {"TISSUE", "elsewhere", "Better"};
    EXPECT_TRUE(Run(40149));
    std::vector<std::string> details;
    for (const auto& message : boxes.Messages())
        if (message.text == "Please choose another name")
            details.push_back(message.detail);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0], "This category already exists for the MS-Run " +
                              Std(runs[1]->GetName()) + ".");
    EXPECT_EQ(details[1], "The category 'elsewhere' already exists.");
    EXPECT_EQ(CategoryNames(Manager(0)), std::vector<std::string>{"Better"});
    EXPECT_NE(SharedCategoryData::Find(NStr("Elsewhere")), nullptr);

    choices.one = "Better";
    names.typed = {"Tissue"};
    EXPECT_FALSE(Run(40149));
    EXPECT_EQ(CategoryNames(Manager(0)), std::vector<std::string>{"Better"});

    // A name the category names refuse ("Label" aside, no property name of the tables).
    names.typed = {"Bad[1]"};
    EXPECT_FALSE(Run(40149));
    EXPECT_EQ(CategoryNames(Manager(0)), std::vector<std::string>{"Better"});
}

// The definition is program-wide: an open MS-Run that is not selected but uses it takes the new
// name and is marked modified, and the "Set" values of every MS-Run that has the category
// follow the name.
TEST_F(CategoryCommands, RenameReachesEveryOpenMSRunAndItsSetValues)
{
    MakeSheet(3);
    for (int r = 0; r < 3; ++r)
        (void)Labelled(r, 10, 10, "Group", "Group");
    SharedCategoryData::Find(NStr("Group"))->SetNameAndType(NStr("Group"), CategoryDataBase::kSet);
    for (auto& run : runs)
        (void)run->ClearModified(Gel::kPartAnnotations);
    SelectPanes({0, 1});
    choices.one = "Group";
    names.typed = {"Cohort"};
    EXPECT_TRUE(Run(40149));
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        EXPECT_EQ(CategoryNames(Manager(r)), std::vector<std::string>{"Cohort"});
        EXPECT_TRUE(runs[std::size_t(r)]->AreAnnotationsModified());
        EXPECT_EQ(Std(Manager(r).GetContainer()[0]->GetLabel(0)->GetValueText()), "Cohort");
    }
    std::string saved;
    Manager(2).Save(saved, AnnotationManager::kSelectOrdinary);
    EXPECT_NE(saved.find("Cohort"), std::string::npos);
    EXPECT_EQ(saved.find("Group"), std::string::npos);

    Undo();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Std(Manager(r).GetContainer()[0]->GetLabel(0)->GetValueText()), "Group") << r;
}

// Neither command offers a built-in or persistent category; a script naming one is refused
// and changes nothing.
TEST_F(CategoryCommands, ScriptsCannotTouchProtectedCategories)
{
    MakeSheet(1);
    (void)Labelled(0, 10, 10, "Comment", "c");
    (void)Labelled(0, 12, 10, "Bookmark", "b");
    (void)Labelled(0, 14, 10, "Kept", "k");
    (void)Labelled(0, 16, 10, "Free", "f");
    SharedCategoryData::Find(NStr("Kept"))->SetPersistent(true);
    SelectPanes({0});

    choices.one.clear();
    EXPECT_FALSE(Run(40149));
    EXPECT_EQ(choices.offered, std::vector<std::string>{"Free"});
    EXPECT_FALSE(Run(41052));
    EXPECT_EQ(choices.offered, std::vector<std::string>{"Free"});

    for (const char* name : {"Comment", "Bookmark", "Kept"})
    {
        SCOPED_TRACE(name);
        const std::string category = std::string("<Category>") + name + "</Category>";
        EXPECT_FALSE(RunScript(40149, "<Rename_Category>" + category +
                                          "<New_name>Other</New_name></Rename_Category>"));
        EXPECT_FALSE(RunScript(41052, "<Delete_Category>" + category + "</Delete_Category>"));
        EXPECT_NE(Manager(0).FindCategory(NStr(name)), nullptr);
        EXPECT_EQ(Manager(0).FindCategory(NStr(name))->GetValueCount(), 1);
        std::vector<std::string> refusals;
        for (const auto& box : boxes.Messages())
            if (box.text.rfind("Not possible to", 0) == 0)
                refusals.push_back(box.title + " / " + box.detail);
        ASSERT_GE(refusals.size(), 2u);
        EXPECT_EQ(refusals.back(),
                  "Delete Category / The category '" + std::string(name) +
                      "' may not be deleted.");
    }
    EXPECT_EQ(Manager(0).FindCategory(NStr("Other")), nullptr);
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 4);

    EXPECT_TRUE(RunScript(40149, "<Rename_Category><Category>Free</Category>"
                                 "<New_name>Open</New_name></Rename_Category>"));
    EXPECT_NE(Manager(0).FindCategory(NStr("Open")), nullptr);
}

// "Delete Category" removes the category's labels from every selected MS-Run (annotations left
// without labels go) and one undo restores them; the recorded run replays from its history.
TEST_F(CategoryCommands, DeleteCategoryEverywhereUndoAndReplay)
{
    MakeSheet(2);
    Annotation* both = Labelled(0, 10, 10, "Zone", "z1");
    (void)both->SetLabel(NStr("Note"), NStr("n"));
    (void)Labelled(1, 10, 10, "Zone", "z2");
    SelectPanes({0, 1});
    choices.one = "Zone";
    EXPECT_TRUE(Run(41052));
    EXPECT_EQ(Manager(0).FindCategory(NStr("Zone")), nullptr);
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 1);
    EXPECT_EQ(Manager(1).GetContainer().GetCount(), 0);
    const std::string history = History();
    EXPECT_NE(history.find("<Category>Zone</Category>"), std::string::npos) << history;

    Undo();
    EXPECT_EQ(Manager(0).GetContainer()[0]->GetLabelCount(), 2);
    ASSERT_EQ(Manager(1).GetContainer().GetCount(), 1);
    EXPECT_EQ(Std(Manager(1).GetContainer()[0]->GetLabel(0)->GetValueText()), "z2");

    choices.one.clear();
    EXPECT_TRUE(RunScript(41052, history));
    EXPECT_EQ(Manager(1).GetContainer().GetCount(), 0);
}

// A recorded rename replays from its history without asking.
TEST_F(CategoryCommands, RecordedRenameReplays)
{
    MakeSheet(1);
    (void)Labelled(0, 10, 10, "Sample", "s");
    SelectPanes({0});
    choices.one = "Sample";
    names.typed = {"Origin"};
    EXPECT_TRUE(Run(40149));
    const std::string history = History();
    EXPECT_NE(history.find("Origin"), std::string::npos) << history;
    Undo();
    ASSERT_EQ(CategoryNames(Manager(0)), std::vector<std::string>{"Sample"});
    choices.one.clear();
    EXPECT_TRUE(RunScript(40149, history));
    EXPECT_EQ(CategoryNames(Manager(0)), std::vector<std::string>{"Origin"});
    EXPECT_TRUE(names.typed.empty());
}
