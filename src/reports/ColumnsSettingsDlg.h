#pragma once

#include "base/NStringArray.h"
#include "ui/NColumn.h"
#include "ui/NDlgCheckSelector.h"

class CommandWithDynamicPopup;
class QMessage;

/// The check list of a report type's columns: ticked rows are visible, rows reorder by
/// dragging; its tool bar loads, saves and removes the type's column templates. Each row
/// remembers the index of its column in the working list. User-interface thread only.
class ColumnsSettingsDlg : public NDlgCheckSelector
{
public:
    static constexpr int kLoadCommand = 39001;
    static constexpr int kSaveCommand = 39002;
    static constexpr int kRemoveCommand = 39602;
    /// The Load entries send this number plus their position.
    static constexpr int kFirstTemplateCommand = 55555;
    static constexpr int kLoadImage = 307;
    static constexpr int kSaveImage = 306;
    static constexpr int kRemoveImage = 311;

    /// Loads "Default" (the first built-in name of the type) to start with.
    ColumnsSettingsDlg(const NBaseString& title, int reportType, QBaseWindow* parent);

    /// The working list becomes copies of columns; the check list is refilled.
    void SetColumns(const NColumnArray& columns);
    /// For each row in its present order, a copy of its column visible when ticked.
    void GetColumns(NColumnArray& out) const;
    /// The template's columns (built-in names give the type's sets); false when unknown.
    bool LoadTemplate(const NBaseString& name);
    /// Built-in names first, then the stored ones without "Current".
    void ListLoadNames(NStringArray& out) const;
    [[nodiscard]] int GetReportType() const { return m_type; }

    bool DoCommand(QMessage& message) override;

private:
    static void FillLoadMenu(void* data, CommandWithDynamicPopup& popup);

    int m_type;
    NColumnArray m_columns;
    NStringArray m_loadNames; // as the Load pop-up last listed them
};
