#pragma once

#include "base/NString.h"

struct StatisticSettings;

/// The name of the settings' reference MS-Run; empty without one.
[[nodiscard]] NString GetReferenceRunName(const StatisticSettings& settings);
/// The long location text, naming the reference MS-Run of a reference location.
void GetLongLocationText(const StatisticSettings& settings, NString& text);
/// " [" long location text " and " dispersion text "]" appended to title.
void AppendStatisticsTitleSuffix(const StatisticSettings& settings, NString& title);
