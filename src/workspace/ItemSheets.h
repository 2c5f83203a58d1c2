#pragma once

#include "base/NDynamicArray.h"

class AnalysisSetSheet;
class MatchSetSheet;
class NBaseString;
class NClass;
class NPopulation;

// The sheets' openers, until their header is merged.
MatchSetSheet* OpenMatchSetSheet(NPopulation* node);
AnalysisSetSheet* OpenAnalysisSetSheet(const NBaseString& name,
                                       const NDynamicArray<NClass*>& classes);
