#pragma once

class NBaseString;
class NPopulation;

/// The peak set of every open MS-Run of the match set named name takes the MS-Run's enabled
/// peaks. For "Current Active Peaks" (any letter case) only MS-Runs whose enabled states
/// changed since their peak sets were last written; no undo.
void SaveEnabledPeaks(NPopulation& matchSet, const NBaseString& name);
/// The peaks of every open MS-Run of the match set become enabled exactly when its set named
/// name holds them (none without such a set). For "Current Active Peaks" MS-Runs whose enabled
/// states are not yet saved keep them; no undo.
void LoadEnabledPeaks(NPopulation& matchSet, const NBaseString& name);
