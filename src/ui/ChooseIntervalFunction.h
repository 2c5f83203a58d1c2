#pragma once

class NBaseString;
class NString;

/// Asks how the values across an interval are merged: a selector titled "Interval Function
/// Type" listing "Max", "Mean", "Median" and "Sum", "Max" preselected. name, when given, is the
/// annotation the question is about. True with the chosen code (0 to 3) on OK.
bool ChooseIntervalFunction(bool forMouse, int& code, const NBaseString* name);

/// What answers the question in place of the dialog (tests): the message shown and the
/// mouse flag in, the code out.
using IntervalFunctionAnswer = bool (*)(bool forMouse, const NString& message, int& code);
/// Installs answer (null: the dialog again) and answers the one it replaces.
IntervalFunctionAnswer InstallIntervalFunctionAnswer(IntervalFunctionAnswer answer);
