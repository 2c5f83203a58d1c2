#pragma once

class NBaseString;
class QBaseWindow;
class QuestionKey;

/// The kinds of message and question boxes; the numbers are the toolkit's.
enum class NMessageKind : int
{
    Information = 0,
    Warning = 1,
    Error = 2,
    Question = 3,
};

/// A notice with an "OK" button; parent may be null. key is a QuestionKey number, -1 for none.
/// Under a key the box offers "Do not notify anymore"; once ticked, the notices under that key
/// are skipped until NPopUpDialogManager::ClearAnswers.
void ShowMessage(QBaseWindow* parent, NMessageKind kind, const NBaseString& title,
                 const NBaseString& text, const NBaseString& detail, int key);

/// A question with two buttons; true for the first (yes). Under a key the box offers "Apply to
/// all", and a ticked answer is returned without asking until NPopUpDialogManager::ClearAnswers.
/// A key with a name may be answered by a running script (NQuestionScript). After false,
/// NPopUpDialogManager::IsQuestionCancelled tells "no" from "cancel".
bool AskQuestion(QBaseWindow* parent, const QuestionKey& key, const NBaseString& title,
                 const NBaseString& text, const NBaseString& detail, const NBaseString& footer,
                 bool defaultYes, const NBaseString& yesText, const NBaseString& noText,
                 bool commandLinks, bool allowCancel);

/// The box behind both: one button or two, a check box under a key (number 0 or more); answers
/// the task dialog's result (NTaskDialogPresenter).
int ShowPopUpDialog(QBaseWindow* parent, int key, const NBaseString& title, const NBaseString& text,
                    const NBaseString& detail, const NBaseString& footer, NMessageKind kind,
                    bool twoButtons, bool defaultIsFirst, const NBaseString& firstText,
                    const NBaseString& secondText, bool commandLinks, bool allowCancel);
