/*
 * Carries answers to named questions between the question script hook and the command manager's
 * parameters. Once installed, ScriptedAnswers forwards lookup and recording to QuestionParam,
 * which finds or makes the one definition for the key's name and builds a fresh list from it. A
 * lookup fills that list from the script being read, while recording fills it from the given
 * answer and hands it to the manager. Both rely on item 0 being the answer.
 */
#include "command/QuestionParam.h"

#include "base/NHashString.h"
#include "base/NInputXML.h"
#include "base/NQuestionScript.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "command/NCommandManager.h"

#include <memory>
#include <vector>

namespace
{
/// Questions are answered and recorded through the command manager.
class ScriptedAnswers : public NQuestionScript
{
public:
    ~ScriptedAnswers() override
    {
        // Takes out only itself, so the hook is not left pointing at a destroyed object and a
        // script installed since stays in place.
        if (Get() == this)
            Install(nullptr);
    }

    bool FindAnswer(const QuestionKey& key, bool& answer) override
    {
        return QuestionParam::FindScriptAnswer(key, answer);
    }
    void RecordAnswer(const QuestionKey& key, bool answer) override
    {
        QuestionParam::RecordAnswer(key, answer);
    }
};
} // namespace

QuestionParam::QuestionParam(const NBaseString& keyName)
{
    IntValue::Def* item = AddInt(NStr("Bool Parameter"), 0, 0, 1);
    item->SetName(keyName);
}

const QuestionParam& QuestionParam::For(const NBaseString& keyName)
{
    // One definition per name rather than one renamed for each question: a renamed definition
    // would rename every answer recorded before under another key.
    static std::vector<std::unique_ptr<QuestionParam>> s_definitions;
    const NTagName name(keyName);
    const NHashString& key = name.GetKey();
    for (const std::unique_ptr<QuestionParam>& definition : s_definitions)
        if (definition->GetItem(0).GetName().GetKey().IsEqual(key))
            return *definition;
    // The vector holds pointers, so its growth moves those and not the definitions; references
    // returned earlier stay valid.
    s_definitions.push_back(std::unique_ptr<QuestionParam>(new QuestionParam(keyName)));
    return *s_definitions.back();
}

// On each false return answer keeps the caller's value.
bool QuestionParam::FindScriptAnswer(const QuestionKey& key, bool& answer)
{
    NCommandManager& manager = NCommandManager::Instance();
    const NInputXML* reader = manager.GetScriptReader();
    if (reader == nullptr)
        return false;
    const QuestionParam& definition = For(key.GetName());
    if (!definition.IsPresentIn(*reader))
        return false;
    const std::unique_ptr<NParameterList> list = definition.NewList();
    if (!manager.GetScriptParameters(*list))
        return false;
    answer = list->GetAt(0)->GetInt() != 0;
    return true;
}

void QuestionParam::RecordAnswer(const QuestionKey& key, bool answer)
{
    const std::unique_ptr<NParameterList> list = For(key.GetName()).NewList();
    list->GetAt(0)->SetInt(answer ? 1 : 0);
    NCommandManager::Instance().RecordParameters(*list);
}

void QuestionParam::InstallScript()
{
    static ScriptedAnswers s_answers;
    NQuestionScript::Install(&s_answers);
}
