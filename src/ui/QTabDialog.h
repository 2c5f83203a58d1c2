#pragma once

#include "base/NDynamicArray.h"
#include "ui/QControl.h"
#include "ui/QDialog.h"

class NBaseString;
class QTabCtrl;

/// A modal dialog around one tab control (at placeholder 1090 of its resource, following all
/// four edges) whose pages are windows; its push buttons 1, 2, ... get the caller's titles and
/// actions. User-interface thread only.
class QTabDialog : public QDialog
{
public:
    static constexpr int kTabPlaceholderId = 1090;
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 500;

    /// A push button of the dialog: its title and what it does.
    struct Button
    {
        const char* title;
        QControl::ActionCallback action;
    };

    QTabDialog(const QWindowResource& resource, QBaseWindow* parent, const NBaseString& title,
               const NBaseString& message, const Button* buttons, int buttonCount);
    ~QTabDialog() override;

    /// The pages (owned from now on) in tabs, the first selected, then the modal run; the
    /// dialog's result.
    int Run(const NDynamicArray<QBaseWindow*>& pages);
    /// Ends the run accepted (-4).
    void Accept();
    /// Ends the run cancelled (-3).
    void Cancel();

    [[nodiscard]] QTabCtrl* GetTabCtrl() const { return m_tabs; }

private:
    QTabCtrl* m_tabs; // owned by the dialog's controls
};
