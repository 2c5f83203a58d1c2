#pragma once

#include "annotation/LabelQuestions.h"
#include "base/NString.h"
#include "prefs/CategoryData.h"
#include "ui/AskDescriptionText.h"

#include <string>
#include <vector>

/// Types the queued texts into the description dialog, one per "OK", until one is accepted;
/// cancels when they run out. Keeps what each question showed.
class TypedTexts : public DescriptionTextPresenter
{
public:
    TypedTexts() : m_previous(Install(this)) {}
    ~TypedTexts() override { (void)Install(m_previous); }

    bool AskDescriptionText(const NBaseString& title, const NBaseString& message, NString& text,
                            const DescriptionCheck& accept) override
    {
        shown.push_back(Std(title) + " / " + Std(message) + " / " + Std(text));
        // Each text leaves the queue before it is checked, so a refused one is not tried again.
        // When the queue runs dry, text is left unchanged.
        while (!typed.empty())
        {
            const NString next(NStr(typed.front().c_str()));
            typed.erase(typed.begin());
            if (!accept || accept(next))
            {
                text = next;
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> typed;
    std::vector<std::string> shown;

private:
    static std::string Std(const NBaseString& s)
    {
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }
    DescriptionTextPresenter* m_previous;
};

/// The category chosen or defined in the preferences' dialogs.
struct DefinitionAnswer
{
    static bool Ask(const NBaseString&, const std::vector<CategoryData*>& offered,
                    const CategoryFilter&, const NBaseString& word, CategoryData& out)
    {
        offeredCount = int(offered.size());
        askedWord = std::string(word.GetText());
        // An empty name means cancelled: out stays untouched, but the offered count and word are
        // already recorded.
        if (name.empty())
            return false;
        out = CategoryData();
        out.SetNameAndType(NStr(name.c_str()), type);
        return true;
    }
    static inline std::string name;
    static inline int type = CategoryDataBase::kText;
    static inline int offeredCount = -1;
    static inline std::string askedWord;
};
