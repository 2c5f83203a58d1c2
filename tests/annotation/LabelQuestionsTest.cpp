/*
 * Checks how the manager obtains a category and a label text, with the dialogs replaced:
 * TypedTexts supplies the typed texts and keeps the prompts, and DefinitionAnswer stands in for
 * the dialog that defines a category. An accepted text is stored in the shared category as its
 * last one and becomes the default of a later question. The final test runs the command form
 * inside a recording and reads the parameters back.
 */
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryParams.h"
#include "annotation/LabelQuestions.h"
#include "base/NStringArray.h"
#include "command/Cmd.h"
#include "command/CommandContext.h"
#include "command/NCommandManager.h"
#include "command/NParameter.h"
#include "prefs/CategoryFilter.h"
#include "ui/AskDescriptionText.h"
#include "AnnotationWorld.h"
#include "LabelAnswers.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Replaces the process-wide asker for category definitions while a test runs and puts the previous
// one back afterwards; otherwise later tests would get these prepared answers. The base fixture
// has to provide the shared category "Comment", which the tests look up and use without a null
// check.
class LabelQuestions : public AnnotationWorld
{
protected:
    LabelQuestions() : m_previous(InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask))
    {
        // The answers are static and survive a test, so they are reset here. An empty name acts as
        // a cancelled dialog.
        DefinitionAnswer::name.clear();
        DefinitionAnswer::type = CategoryDataBase::kText;
    }
    ~LabelQuestions() override { (void)InstallCategoryDefinitionAsker(m_previous); }

    TypedTexts texts;
    MessageRecorder boxes;

private:
    CategoryDefinitionAsker m_previous;
};
} // namespace

// "Set" and "Auto-Numbering" ask nothing; other types start from the annotation's label, or
// from the text given last for the category.
TEST_F(LabelQuestions, LabelTextDefaultsAndTypesThatAskNothing)
{
    CategoryData set;
    set.SetNameAndType(NStr("Checked"), CategoryDataBase::kSet);
    CategoryData numbering;
    numbering.SetNameAndType(NStr("Spot No"), CategoryDataBase::kAutoNumbering);
    NString text;
    // No annotation is given, so the text follows from the definition alone: the category's name
    // for a set and "0" for auto-numbering.
    ASSERT_TRUE(manager->AskLabelText(NStr("T"), nullptr, set, text));
    EXPECT_EQ(Std(text), "Checked");
    ASSERT_TRUE(manager->AskLabelText(NStr("T"), nullptr, numbering, text));
    EXPECT_EQ(Std(text), "0");
    EXPECT_TRUE(texts.shown.empty());

    Annotation* a = AnnotationAt(4, 4);
    (void)a->SetLabel(NStr("Comment"), NStr("old note"));
    CategoryData& comment = *SharedCategoryData::Find(NStr("Comment"));
    texts.typed = {"new note"};
    // The annotation's own label, "old note", is offered as the default. The accepted "new note"
    // becomes the category's last text, which the next question offers because it has no
    // annotation to read from.
    ASSERT_TRUE(manager->AskLabelText(NStr("Edit Label"), a, comment, text));
    EXPECT_EQ(Std(text), "new note");
    texts.typed = {"third"};
    ASSERT_TRUE(manager->AskLabelText(NStr("Add Labels"), nullptr, comment, text));
    EXPECT_EQ(texts.shown, (std::vector<std::string>{
                               "Edit Label / Enter label text for category 'Comment' / old note",
                               "Add Labels / Enter label text for category 'Comment' / new note"}));
}

// An empty text is refused with its message and the question stays open for the next text.
TEST_F(LabelQuestions, EmptyTextIsRefusedAndTheQuestionStaysOpen)
{
    CategoryData& comment = *SharedCategoryData::Find(NStr("Comment"));
    // The empty entry triggers the refusal and the second one answers the repeated question; its
    // line break must be kept.
    texts.typed = {"", "line 1\nline 2"};
    NString text;
    ASSERT_TRUE(manager->AskLabelText(NStr("Add Labels"), nullptr, comment, text));
    EXPECT_EQ(Std(text), "line 1\nline 2");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    // The refusal has its own fixed title, although the question was asked under "Add Labels".
    EXPECT_EQ(boxes.Messages()[0].title, "Edit Label");
    EXPECT_EQ(boxes.Messages()[0].text, "The label text cannot be empty.");
    EXPECT_EQ(boxes.Messages()[0].detail, "");
    // With no typed text left the question counts as cancelled, so the call returns false.
    texts.typed.clear();
    EXPECT_FALSE(manager->AskLabelText(NStr("Add Labels"), nullptr, comment, text));
}

// A category defined through the dialogs is registered with the text as its last one; a
// cancelled choice asks no text.
TEST_F(LabelQuestions, NewCategoryIsRegisteredWithItsText)
{
    CategoryData* definition = nullptr;
    NString text;
    // The reset, empty name cancels the category choice, so the call must stop before it asks for
    // a text.
    EXPECT_FALSE(manager->AskCategoryAndLabelText(NStr("Add Labels"), nullptr, definition, text));
    EXPECT_TRUE(texts.shown.empty());
    EXPECT_EQ(DefinitionAnswer::askedWord, "category");

    DefinitionAnswer::name = "Region";
    texts.typed = {"north"};
    ASSERT_TRUE(manager->AskCategoryAndLabelText(NStr("Add Labels"), nullptr, definition, text));
    ASSERT_NE(definition, nullptr);
    // The caller must get the registered object itself, not a copy, so that the last text stored
    // in it is there for later questions.
    EXPECT_EQ(definition, SharedCategoryData::Find(NStr("Region")));
    EXPECT_EQ(Std(definition->lastLabelText), "north");
    EXPECT_EQ(Std(text), "north");
}

// The command form records "Category" and "Label"; a running script gives both and nothing asks.
TEST_F(LabelQuestions, CategoryAndLabelAreRecordedUnderTheirScriptNames)
{
    CategoryData* definition = SharedCategoryData::Find(NStr("Comment"));
    NString text;
    texts.typed = {"seen"};
    // Unregistered when the test ends, so that no later DeleteAllCommands frees it.
    struct Probe : Cmd<31282>
    {
        Probe() : Cmd<31282>(NStr("Label Test"), 16, CommandContext::kAlways, 15, -1, true) {}
        bool Execute(CommandContext&) override { return true; }
    };
    Probe probe;
    NCmd* recorder = &probe;
    {
        // Recording lasts as long as this object, so the inner block closes it before the
        // parameters are read.
        const NCommandManager::Record record(recorder);
        ASSERT_TRUE(ChooseCategoryAndLabelForRun(SetLabelParam::Get(), definition, text,
                                                 NStr("Add Labels"), *manager, nullptr));
    }
    const NDynamicArray<NParameter*>& recorded = recorder->GetRecordedParameters();
    // The order matters as well: the category comes first, then the label. The assertion also
    // guards the indexing below.
    ASSERT_EQ(recorded.GetCount(), 2);
    EXPECT_EQ(Std(recorded[0]->GetDefinition().GetName().GetName()), "Category");
    EXPECT_EQ(Std(recorded[0]->GetString()), "Comment");
    EXPECT_EQ(Std(recorded[1]->GetDefinition().GetName().GetName()), "Label");
    EXPECT_EQ(Std(recorded[1]->GetString()), "seen");
}
