#pragma once

class NBaseString;
class QuestionKey;

/// The one key shared by the application's questions and the exit question: an answer given
/// with "Apply to all" answers them all until the answers are cleared.
[[nodiscard]] const QuestionKey& GetApplicationQuestionKey();

/// A notice with no parent window: kinds 0 information, 1 warning, 2 error, 3 question; key -1
/// for none.
void ShowApplicationMessage(int kind, const NBaseString& title, const NBaseString& text,
                            const NBaseString& detail, int key);
/// A question with no parent window (under the application's question key when "Apply to all"
/// is offered); true for yes.
[[nodiscard]] bool AskApplicationQuestion(const NBaseString& title, const NBaseString& text,
                                          const NBaseString& detail, bool applyToAll,
                                          const NBaseString& yesText, const NBaseString& noText);
/// A yes/no question with no parent window under the caller's own key: an answer remembered
/// for the key earlier in the run ("Apply to all"), or given by a running script for a named
/// key, is returned without asking. True for yes.
[[nodiscard]] bool
AskApplicationQuestionRemembered(const QuestionKey& key, const NBaseString& title,
                                 const NBaseString& text, const NBaseString& detail,
                                 const NBaseString& yesText, const NBaseString& noText);
/// A two-button question with no parent window under the caller's key, whose default button is
/// the first when defaultFirst is set; answered like AskApplicationQuestionRemembered. True for
/// the first button. Closing the box without choosing answers false and sets the question-
/// cancelled flag (IsApplicationQuestionCancelled).
[[nodiscard]] bool
AskApplicationQuestionRememberedWithDefault(const QuestionKey& key, const NBaseString& title,
                                            const NBaseString& text, const NBaseString& detail,
                                            bool defaultFirst, const NBaseString& firstText,
                                            const NBaseString& secondText);
/// Whether the last question was closed without an answer.
[[nodiscard]] bool IsApplicationQuestionCancelled();
