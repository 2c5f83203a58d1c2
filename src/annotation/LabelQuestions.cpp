/*
 * Asks the user for a category and a label text and checks the answer. AskCategoryAndLabelText
 * obtains a definition, lets AskLabelText ask for the text, and registers a new category only once
 * both are answered. AskDescriptionText is given AcceptLabelText as a plain function that receives
 * nothing but the text, so AskLabelText leaves what the check needs in s_question while the
 * question is open. The question for the category itself comes in through an installed function
 * pointer.
 */
#include "annotation/LabelQuestions.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NString.h"
#include "prefs/CategoryData.h"
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"
#include "ui/AskDescriptionText.h"

namespace
{
/// What the open label text question checks against; user-interface thread only.
struct LabelQuestionState
{
    AnnotationManager* manager = nullptr;
    const CategoryData* definition = nullptr;
    const CategoryLabel* replaced = nullptr;
};
LabelQuestionState s_question;
CategoryDefinitionAsker s_asker = nullptr;

/// Restores the state of an enclosing question when a question ends.
class QuestionScope
{
public:
    explicit QuestionScope(const LabelQuestionState& state) : m_saved(s_question)
    {
        s_question = state;
    }
    QuestionScope(const QuestionScope&) = delete;
    QuestionScope& operator=(const QuestionScope&) = delete;
    ~QuestionScope() { s_question = m_saved; }

private:
    LabelQuestionState m_saved;
};
} // namespace

bool AcceptLabelText(const NBaseString& text)
{
    if (text.IsEmpty())
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Edit Label"),
                    NStr("The label text cannot be empty."), NString(), -1);
        return false;
    }
    // No label question is open, so there is no category to check against and any non-empty text
    // passes.
    if (s_question.definition == nullptr)
        return true;
    const NString& name = s_question.definition->GetName();
    if (s_question.manager != nullptr && SharedCategoryData::Find(name) != nullptr)
        return s_question.manager->CheckLabel(name, text, s_question.replaced);
    CategoryData::CheckConstraint check(*s_question.definition);
    return check.CheckText(text, true);
}

CategoryDefinitionAsker InstallCategoryDefinitionAsker(CategoryDefinitionAsker asker)
{
    const CategoryDefinitionAsker previous = s_asker;
    s_asker = asker;
    return previous;
}

bool AskCategoryDefinition(const NBaseString& title, const std::vector<CategoryData*>& offered,
                           const CategoryFilter& filter, const NBaseString& word,
                           CategoryData& out)
{
    return s_asker != nullptr && s_asker(title, offered, filter, word, out);
}

bool AnnotationManager::AskLabelText(const NBaseString& title, Annotation* annotation,
                                     const CategoryData& definition, NString& text)
{
    const NString& name = definition.GetName();
    if (definition.GetType() == CategoryDataBase::kSet)
    {
        text = name;
        return true;
    }
    if (definition.GetType() == CategoryDataBase::kAutoNumbering)
    {
        // "0" is not positive, so NextAutoNumber answers one more than the largest value in use
        // for it.
        text = NStr("0");
        return true;
    }
    const NString prompt(NStr("Enter label text for category '"), name, NStr("'"));
    LabelQuestionState state{this, &definition, nullptr};
    CategoryData* registered = SharedCategoryData::Find(name);
    NString answer;
    // With an annotation the question starts from the label it already has in this category, and
    // the check is told that this value is being replaced; an annotation without such a label
    // starts empty. The last text used is offered only when no annotation is given.
    if (annotation != nullptr)
    {
        if (const AnnotationLabel* label = annotation->FindLabel(name))
        {
            answer = label->GetValueText();
            state.replaced = &label->GetValue();
        }
    }
    else if (registered != nullptr)
        answer = registered->lastLabelText;
    {
        // The scope ends with this block, also on cancel, so the pointers to the definition and
        // the label's value do not outlast the question.
        const QuestionScope scope(state);
        if (!AskDescriptionText(title, prompt, answer, AcceptLabelText))
            return false;
    }
    if (registered != nullptr)
        registered->lastLabelText = answer;
    text = answer;
    return true;
}

bool AnnotationManager::AskCategoryAndLabelText(const NBaseString& title, Annotation* annotation,
                                                CategoryData*& definition, NString& text)
{
    CategoryFilter filter;
    filter.Require(0x8, true);
    std::vector<CategoryData*> offered;
    SharedCategoryData::ListMatching(filter, offered);
    // The questions work on a copy, so cancelling either one leaves the caller's definition and
    // text as they were.
    CategoryData working;
    if (definition != nullptr)
        working = *definition;
    else if (!AskCategoryDefinition(title, offered, filter, NStr("category"), working))
        return false;
    NString answer;
    if (!AskLabelText(title, annotation, working, answer))
        return false;
    CategoryData* registered = SharedCategoryData::Find(working.GetName());
    if (registered == nullptr)
    {
        registered = &SharedCategoryData::FindOrCreate(working.GetName());
        registered->AssignKeepingAttributes(working);
    }
    // Needed for a category registered just now: AskLabelText found none of that name and could
    // not store the answer.
    registered->lastLabelText = answer;
    // The caller gets the registered definition, since working ends with this function.
    definition = registered;
    text = answer;
    return true;
}
