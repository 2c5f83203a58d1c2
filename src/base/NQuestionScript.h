#pragma once

class QuestionKey;

/// The running script's side of the questions whose key has a name: a script may hold their
/// answers, and the answers the user gives are recorded with the running command so that a script
/// made from the history replays them. The command layer installs one.
class NQuestionScript
{
public:
    NQuestionScript() = default;
    NQuestionScript(const NQuestionScript&) = delete;
    NQuestionScript& operator=(const NQuestionScript&) = delete;
    virtual ~NQuestionScript() = default;

    /// True, with the answer, when a running script holds one under the key's name.
    [[nodiscard]] virtual bool FindAnswer(const QuestionKey& key, bool& answer) = 0;
    /// Records the answer given to the shown question; false for a cancelled one.
    virtual void RecordAnswer(const QuestionKey& key, bool answer) = 0;

    /// The installed one, or null; not owned.
    [[nodiscard]] static NQuestionScript* Get();
    /// Installs script (null for none) and answers the one it replaces.
    static NQuestionScript* Install(NQuestionScript* script);
};
