#pragma once

#include <string>

class NClass;
class NPopulation;

/// Node names from the root down to node, a leaf by its MS-Run's file name, joined by '\';
/// empty for null.
[[nodiscard]] std::string MatchSetPath(const NPopulation* node);
/// Class names from the top class (below the class root) down to cls, joined by '\'; empty for
/// null.
[[nodiscard]] std::string ClassPath(const NClass* cls);
/// The first of cls and its sub-classes (depth first) named name, ignoring case; null when none.
[[nodiscard]] const NClass* FindClassNamed(const NClass* cls, const char* name);
