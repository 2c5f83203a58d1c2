/*
 * Passes notices and questions on to ShowMessage and AskQuestion with a null parent window. The
 * questions differ in the key they are asked under, in who picks the default button and in the
 * last flag, which only the variant with a chosen default sets. That variant answers false both
 * for the second button and for a closed box, so its caller reads IsApplicationQuestionCancelled
 * before the next question to tell them apart.
 */
#include "ui/ApplicationQuestion.h"

#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"

const QuestionKey& GetApplicationQuestionKey()
{
    // Built on the first call, so static initialisers elsewhere may call this too, and each caller
    // gets the same object.
    static const QuestionKey key;
    return key;
}

void ShowApplicationMessage(int kind, const NBaseString& title, const NBaseString& text,
                            const NBaseString& detail, int key)
{
    // The cast checks no range, so kind must be 0 to 3.
    ShowMessage(nullptr, NMessageKind(kind), title, text, detail, key);
}

bool AskApplicationQuestion(const NBaseString& title, const NBaseString& text,
                            const NBaseString& detail, bool applyToAll, const NBaseString& yesText,
                            const NBaseString& noText)
{
    // Without "Apply to all" the question goes out under NoKey, apart from the answers kept for
    // the shared key.
    return AskQuestion(nullptr, applyToAll ? GetApplicationQuestionKey() : QuestionKey::NoKey,
                       title, text, detail, NStr(""), true, yesText, noText, false, false);
}

bool AskApplicationQuestionRemembered(const QuestionKey& key, const NBaseString& title,
                                      const NBaseString& text, const NBaseString& detail,
                                      const NBaseString& yesText, const NBaseString& noText)
{
    return AskQuestion(nullptr, key, title, text, detail, NStr(""), true, yesText, noText, false,
                       false);
}

bool AskApplicationQuestionRememberedWithDefault(const QuestionKey& key, const NBaseString& title,
                                                 const NBaseString& text, const NBaseString& detail,
                                                 bool defaultFirst, const NBaseString& firstText,
                                                 const NBaseString& secondText)
{
    return AskQuestion(nullptr, key, title, text, detail, NStr(""), defaultFirst, firstText,
                       secondText, false, true);
}

bool IsApplicationQuestionCancelled()
{
    return NPopUpDialogManager::Get().IsQuestionCancelled();
}
