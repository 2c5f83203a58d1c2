// The label commands run as the program runs them, over real sheets of panes.
#include "AnnotationCommandWorld.h"

#include "annotation/CopyPasteManager.h"
#include "annotation/LabelClicks.h"
#include "prefs/CategoryData.h"
#include "sheets/SheetsManager.h"

#include "LabelAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

class LabelCommands : public AnnotationCommandWorld
{
protected:
    LabelCommands() { (void)CopyPasteManager::Install(&copyPaste); }
    ~LabelCommands() override { (void)CopyPasteManager::Install(nullptr); }

    std::string Value(const Annotation& a, const char* category) const
    {
        const AnnotationLabel* label = a.FindLabel(NStr(category));
        return label != nullptr ? Std(label->GetValueText()) : std::string("-");
    }

    CopyPasteManager copyPaste;
    TypedTexts texts;
};

constexpr int kYes = MessageRecorder::kFirstButton;
constexpr int kReplaceForAll = (MessageRecorder::kFirstButton + 1) | NTaskDialogPresenter::kApplyToAll;
} // namespace

// "Edit Labels" opens the one-label dialog for one distinct value, the preset-category label
// question for several values of one category, and refuses labels of two categories; "Set"
// labels take no part.
TEST_F(LabelCommands, EditLabelsFollowsTheSelectedValues)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> labels; // one annotation each
        bool result;
        const char* dialogTitle; // null: no label dialog
        const char* message;     // null: no information box
        const char* afterwards;  // every "Comment" value afterwards, or null when unchanged
    };
    const std::vector<Case> cases{
        {"OneValueThreeLabels",
         {{"Comment", "x"}, {"Comment", "x"}, {"Comment", "x"}},
         true, "Edit Label", nullptr, "new"},
        {"TwoValuesOneCategory",
         {{"Comment", "x"}, {"Comment", "y"}, {"Comment", "x"}},
         true, "Edit Labels", nullptr, "new"},
        {"TwoCategories", {{"Comment", "x"}, {"Gene", "y"}}, false, nullptr, "Too many categories",
         nullptr},
        {"SetLabelsIgnored", {{"Comment", "x"}, {"Done", "Done"}}, true, "Edit Label", nullptr,
         "new"},
        {"OnlySetLabels", {{"Done", "Done"}}, false, nullptr, "No labels to edit", nullptr},
    };
    MakeSheet(1);
    SelectPanes({0});
    (void)SharedCategoryData::FindOrCreate(NStr("Done"));
    SharedCategoryData::Find(NStr("Done"))->SetNameAndType(NStr("Done"), CategoryDataBase::kSet);
    int x = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        panes[0]->UnselectAllObjects();
        std::vector<Annotation*> made;
        for (const auto& [category, text] : c.labels)
        {
            made.push_back(Labelled(0, x, 20, category, text));
            Select(*panes[0], *made.back());
            x += 8;
        }
        texts.shown.clear();
        texts.typed = {"new"};
        const std::size_t before = boxes.Messages().size();
        boxes.Answer(kYes);           // the confirmation
        boxes.Answer(kReplaceForAll); // the first replacement, for every annotation
        EXPECT_EQ(Run(40083), c.result);
        if (c.dialogTitle == nullptr)
            EXPECT_TRUE(texts.shown.empty());
        else
        {
            ASSERT_EQ(texts.shown.size(), 1u);
            EXPECT_EQ(texts.shown[0].substr(0, texts.shown[0].find(" / ")), c.dialogTitle);
            EXPECT_NE(texts.shown[0].find("category 'Comment'"), std::string::npos);
        }
        if (c.message != nullptr)
        {
            ASSERT_EQ(boxes.Messages().size(), before + 1);
            EXPECT_EQ(boxes.Messages().back().text, c.message);
            EXPECT_EQ(boxes.Messages().back().title, "Edit Labels");
        }
        for (std::size_t i = 0; i < made.size(); ++i)
        {
            const char* category = c.labels[i].first;
            const std::string expected =
                c.afterwards != nullptr && std::string(category) == "Comment" ? c.afterwards
                                                                                : c.labels[i].second;
            EXPECT_EQ(Value(*made[i], category), expected) << i;
        }
        boxes.ForgetAnswers();
    }
}

// "Copy Annotations and Labels" refuses two panes of one MS-Run with selected annotations, and
// copies the labels of one pane; "Paste Labels" with nothing selected fails without a box.
TEST_F(LabelCommands, CopyNeedsOnePaneAndPasteNeedsASelection)
{
    MakeSheet(1, 2);
    Annotation* a = Labelled(0, 10, 10, "Gene", "abc");
    Select(*panes[0], *a);
    Select(*panes[1], *a);
    SelectPanes({0, 1});
    EXPECT_FALSE(Run(40120));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Copy Annotations and Labels");
    EXPECT_EQ(boxes.Messages()[0].text, "Impossible to copy labels");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "More than one MS-Run have selected annotations. Either select one unique MS-Run "
              "or deselect some annotations.");
    EXPECT_TRUE(copyPaste.GetBuffer().empty());

    SelectPanes({1});
    EXPECT_TRUE(Run(40120));
    ASSERT_EQ(copyPaste.GetBuffer().size(), 1u);

    panes[0]->UnselectAllObjects();
    panes[1]->UnselectAllObjects();
    EXPECT_FALSE(Run(40148));
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

// "Edit Labels" of one value records the text its dialog gave, so that its history replays it
// without the dialog.
TEST_F(LabelCommands, EditOfOneValueReplaysWithoutTheDialog)
{
    MakeSheet(1);
    SelectPanes({0});
    Annotation* a = Labelled(0, 10, 10, "Comment", "x");
    Annotation* b = Labelled(0, 30, 10, "Comment", "x");
    Select(*panes[0], *a);
    Select(*panes[0], *b);
    texts.typed = {"edited"};
    boxes.Answer(kYes);
    boxes.Answer(kReplaceForAll);
    ASSERT_TRUE(Run(40083));
    ASSERT_EQ(texts.shown.size(), 1u);
    const std::string history = History();
    EXPECT_NE(history.find("<Label>edited</Label>"), std::string::npos) << history;
    Undo();
    EXPECT_EQ(Value(*a, "Comment"), "x");

    Select(*panes[0], *a);
    Select(*panes[0], *b);
    boxes.ForgetAnswers();
    EXPECT_TRUE(RunScript(40083, history));
    EXPECT_EQ(texts.shown.size(), 1u);
    EXPECT_EQ(Value(*a, "Comment"), "edited");
    EXPECT_EQ(Value(*b, "Comment"), "edited");
}

namespace
{
/// The MS-Runs shown in the image pool sheet.
class PoolLabelClicks : public LabelCommands
{
protected:
    Sheet* NewSheet() override
    {
        return NewSheetOfKind(nullptr, NStr("Pool"), SheetsManager::kImagePoolSheet);
    }
};
} // namespace

// Clicks of the annotation mode do nothing in the image pool: no annotation, no label, no
// dialog.
TEST_F(PoolLabelClicks, ClicksInTheImagePoolDoNothing)
{
    MakeSheet(1);
    ASSERT_EQ(host.GetSheetKind(*sheet), SheetsManager::kImagePoolSheet);
    Annotation* a = Labelled(0, 10, 10, "Comment", "x");
    DefinitionAnswer::name = "Comment";
    CategoryDefinitionAsker previous = InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask);
    texts.typed = {"clicked", "added"};
    AnnotateAtPoint(*panes[0], QPoint(50, 50), false);
    AddLabelByClick(*panes[0], *a, false);
    (void)InstallCategoryDefinitionAsker(previous);
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 1);
    EXPECT_EQ(Value(*a, "Comment"), "x");
    EXPECT_TRUE(texts.shown.empty());
}
