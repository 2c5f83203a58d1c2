#pragma once

#include "command/NParameterList.h"

class QuestionKey;

/// The answer to a question whose key has a name, as a parameter of the running command: an
/// unnamed list holding one whole number named after the key, 1 for yes and 0 for no. A script
/// made from the history so holds the answers the user gave, and its run gives them again.
class QuestionParam : public NParameterList::Def
{
public:
    /// The definition for a key name, made on first use and kept for the whole run: recorded
    /// answers point at their definition and keep its name.
    [[nodiscard]] static const QuestionParam& For(const NBaseString& keyName);

    /// True, with the answer, when a running script's element of the command being run holds
    /// the answer under the key's name and it reads; the answer is then recorded.
    [[nodiscard]] static bool FindScriptAnswer(const QuestionKey& key, bool& answer);
    /// Records answer under the key's name with the command being recorded.
    static void RecordAnswer(const QuestionKey& key, bool answer);

    /// Installs the script side of named questions (NQuestionScript) for the whole run.
    static void InstallScript();

private:
    explicit QuestionParam(const NBaseString& keyName);
};
