#pragma once

#include "base/NString.h"

class QToolBar;

// The displayed value types of the analysis value sets: MS-Run analysis 0 "Value",
// 1 "Relative", 2 "Ratio", 3 "Normalized"; class analysis 0 "Center", 1 "Dispersion", 2 "Gap",
// 3 "Ratio", 4 "Normalized".

constexpr int kGroupValueTypeCount = 4;
constexpr int kClassValueTypeCount = 5;

/// The name of the type; the empty text outside the range.
[[nodiscard]] const char* GetGroupValueTypeName(int type);
[[nodiscard]] const char* GetClassValueTypeName(int type);
/// "[" name "]"; the empty text for type 0 with shortForm.
void GetGroupValueTypeSuffix(int type, NString& text, bool shortForm);
void GetClassValueTypeSuffix(int type, NString& text, bool shortForm);
/// The first type whose name occurs in text; 0 when none does.
[[nodiscard]] int ParseGroupValueType(const NBaseString& text);
[[nodiscard]] int ParseClassValueType(const NBaseString& text);
/// The tool bar's "Displayed value" list for command, 100 pixels wide, made or refilled: the
/// type names, or with ratio values "Value" and "Ratio" ("Center" alone for classes).
void SetGroupValueTypeChoice(QToolBar& toolBar, int command, bool ratio);
void SetClassValueTypeChoice(QToolBar& toolBar, int command, bool ratio);
