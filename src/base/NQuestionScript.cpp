#include "base/NQuestionScript.h"

namespace
{
NQuestionScript* s_script = nullptr; // questions are asked on the user-interface thread only
} // namespace

NQuestionScript* NQuestionScript::Get()
{
    return s_script;
}

NQuestionScript* NQuestionScript::Install(NQuestionScript* script)
{
    NQuestionScript* const previous = s_script;
    s_script = script;
    return previous;
}
