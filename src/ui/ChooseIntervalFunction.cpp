/*
 * Lets the user pick one of four merge functions and hands back the index of the chosen row as the
 * code. An installed answer function replaces the dialog but gets the same finished message.
 */
#include "ui/ChooseIntervalFunction.h"

#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "ui/NDialogSelector.h"

namespace
{
IntervalFunctionAnswer g_answer = nullptr;
}

IntervalFunctionAnswer InstallIntervalFunctionAnswer(IntervalFunctionAnswer answer)
{
    IntervalFunctionAnswer previous = g_answer;
    g_answer = answer;
    return previous;
}

bool ChooseIntervalFunction(bool forMouse, int& code, const NBaseString* name)
{
    NString message(NStr("Choose how to merge the interval"));
    if (name != nullptr)
        message.Append(NStr(" for annotation '"), *name, NStr("'."));
    if (g_answer != nullptr)
        return g_answer(forMouse, message, code);
    NStringArray texts;
    // The order fixes the codes: Max 0, Mean 1, Median 2, Sum 3. Moving a text changes what
    // callers receive.
    for (const char* text : {"Max", "Mean", "Median", "Sum"})
        (void)texts.Add(NStr(text));
    NDialogSelector dialog(NStr("Interval Function Type"), message, texts, false, nullptr);
    dialog.SetRowSelected(0, true);
    // A local takes the choice, so code stays untouched on Cancel.
    int index = -1;
    if (!dialog.SelectOne(index, nullptr))
        return false;
    code = index;
    return true;
}
