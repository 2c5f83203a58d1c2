/*
 * Shows messages and questions, and skips the dialog when an answer is already known. A question
 * looks first at the answers stored by number, then at the script by name, and only then asks the
 * user. Both kinds build their dialog in one shared function, whose result combines the pressed
 * button with check box flags. A negative key takes no part in storing.
 */
#include "base/MessageBox.h"

#include "base/NPopUpDialogManager.h"
#include "base/NQuestionScript.h"
#include "base/NTaskDialogPresenter.h"
#include "base/QuestionKey.h"

namespace
{
using Presenter = NTaskDialogPresenter;

int IconFlag(NMessageKind kind)
{
    switch (kind)
    {
    case NMessageKind::Information:
        return Presenter::kInformationIcon;
    case NMessageKind::Warning:
        return Presenter::kWarningIcon;
    case NMessageKind::Error:
        return Presenter::kErrorIcon;
    case NMessageKind::Question:
        return Presenter::kQuestionIcon;
    }
    return 0;
}
} // namespace

void ShowMessage(QBaseWindow* parent, NMessageKind kind, const NBaseString& title,
                 const NBaseString& text, const NBaseString& detail, int key)
{
    NPopUpDialogManager& manager = NPopUpDialogManager::Get();
    bool answer = false;
    // For a message only the presence of a stored answer matters; its value is ignored.
    if (key >= 0 && manager.FindAnswer(key, answer))
        return;
    const int result = ShowPopUpDialog(parent, key, title, text, detail, NString::Empty(), kind,
                                       false, false, NStr("OK"), NString::Empty(), false, false);
    // The stored true merely marks the message as silenced, which the lookup above finds next
    // time.
    if (key >= 0 && (result & Presenter::kDoNotNotify) != 0)
        manager.StoreAnswer(key, true);
}

bool AskQuestion(QBaseWindow* parent, const QuestionKey& key, const NBaseString& title,
                 const NBaseString& text, const NBaseString& detail, const NBaseString& footer,
                 bool defaultYes, const NBaseString& yesText, const NBaseString& noText,
                 bool commandLinks, bool allowCancel)
{
    NPopUpDialogManager& manager = NPopUpDialogManager::Get();
    const int number = key.GetNumber();
    bool answer = false;
    if (number >= 0 && manager.FindAnswer(number, answer))
        return answer;

    NQuestionScript* const script = key.GetName().IsEmpty() ? nullptr : NQuestionScript::Get();
    bool remember = false;
    if (script != nullptr && script->FindAnswer(key, answer))
    {
        // No dialog ran, so the cancelled state left by an earlier question is reset.
        manager.SetQuestionCancelled(false);
        // A scripted answer to a numbered question is stored as if "apply to all" had been ticked,
        // so later questions with that number are answered before the script is consulted.
        remember = number >= 0;
    }
    else
    {
        const int result =
            ShowPopUpDialog(parent, number, title, text, detail, footer, NMessageKind::Question,
                            true, defaultYes, yesText, noText, commandLinks, allowCancel);
        // The check box flags share the result with the button and must be masked out, or a ticked
        // box would make the comparisons below fail.
        const int button = result & ~Presenter::kCheckBoxFlags;
        answer = button == Presenter::kFirstButton;
        // Buttons count from kFirstButton: yes is +0, no is +1, and +2 is taken as cancel, as is
        // closing the dialog. Both leave answer false, so only the manager's cancelled state tells
        // them from a real "no".
        const bool cancelled =
            button == Presenter::kFirstButton + 2 || button == Presenter::kClosed;
        manager.SetQuestionCancelled(cancelled);
        remember = number >= 0 && (result & Presenter::kApplyToAll) != 0;
        // A cancelled question is recorded too: its script then answers "no".
        if (script != nullptr)
            script->RecordAnswer(key, answer);
        // Leaving here keeps a cancelled question out of the stored answers even when "apply to
        // all" was ticked.
        if (cancelled)
            return answer;
    }
    if (remember)
        manager.StoreAnswer(number, answer);
    return answer;
}

int ShowPopUpDialog(QBaseWindow* parent, int key, const NBaseString& title, const NBaseString& text,
                    const NBaseString& detail, const NBaseString& footer, NMessageKind kind,
                    bool twoButtons, bool defaultIsFirst, const NBaseString& firstText,
                    const NBaseString& secondText, bool commandLinks, bool allowCancel)
{
    Presenter::Dialog dialog;
    dialog.parent = parent;
    dialog.title = title;
    dialog.mainText = text;
    dialog.content = detail;
    dialog.footer = footer;
    dialog.flags = IconFlag(kind);
    // An empty second text marks a plain message, whose box silences it; otherwise the box applies
    // the answer to later questions. The callers test for exactly these flags.
    if (key >= 0)
        dialog.flags |= secondText.IsEmpty() ? Presenter::kDoNotNotify : Presenter::kApplyToAll;
    (void)dialog.buttons.Add(firstText);
    // The order of adding fixes the results: the first text is the button that AskQuestion reads
    // as yes.
    if (twoButtons)
        (void)dialog.buttons.Add(secondText);
    dialog.commandLinks = commandLinks;
    dialog.allowCancel = allowCancel;
    dialog.defaultIsFirst = defaultIsFirst;
    return Presenter::Run(dialog);
}
