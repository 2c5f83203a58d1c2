#pragma once

#include "ui/NColumn.h"

#include <vector>

class CategoryDataBase;
class Gel;
class NStringArray;

/// The peak-set columns follow the sets of the current sheet's MS-Runs (none without a sheet):
/// see the overload.
bool SyncPeakSetColumns(NColumnArray& list);
/// From the last column to the first, a peak-set column whose caption (letter case ignored) is
/// not in wanted goes; each wanted name without a column is appended as a Boolean column.
/// Answers whether a column was appended.
bool SyncPeakSetColumns(NColumnArray& list, const NStringArray& wanted);

/// A column of the annotation category: Boolean for a "Set" category, Float for a "Number"
/// one, String otherwise; editable for a "Set" category or one whose labels may be edited.
[[nodiscard]] NColumn MakeCategoryColumn(const CategoryDataBase& category);
/// The annotation categories of gels, each name once (letter case ignored), in MS-Run order.
void CollectCategoryNames(const std::vector<Gel*>& gels, NStringArray& out);
/// The category columns follow the annotation categories of the current sheet's MS-Runs.
void SyncCategoryColumns(NColumnArray& list);
/// From the last column to the first, a label column whose category has no program-wide
/// definition goes, one of a wanted name is kept; each wanted category without a column is
/// appended (MakeCategoryColumn). A column of a known category that is not wanted stays.
void SyncCategoryColumns(NColumnArray& list, const NStringArray& wanted);

/// The MS-Run description categories of gels, as the description gatherer orders them.
void CollectDescriptionNames(const std::vector<Gel*>& gels, NStringArray& out);
/// The description columns follow the description categories of the current sheet's MS-Runs.
void SyncDescriptionColumns(NColumnArray& list);
/// From the last column to the first, a label column whose caption is not wanted goes; each
/// wanted name without a column is appended as a visible label column.
void SyncDescriptionColumns(NColumnArray& list, const NStringArray& wanted);

/// The MS-Runs of the current sheet, each once; none without a sheet.
void GetCurrentSheetGels(std::vector<Gel*>& out);
