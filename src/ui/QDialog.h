#pragma once

#include "ui/QBaseWindow.h"

#include <functional>
#include <memory>

class DelayedCallback;
class QControl;
class QWindowResource;

/// The base of every dialog: a window whose native peer is a dialog built from its resource,
/// run modally by RunModal. The default push button accepts once the edit fields are valid and
/// the OK callback agrees; the button 2 and the close box cancel. User-interface thread only.
class QDialog : public QBaseWindow
{
public:
    using RuntimeClass = TRuntimeClass<QDialog, QBaseWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// False keeps the dialog open.
    using OkCallback = std::function<bool(QDialog& dialog)>;
    using InitCallback = std::function<void(QDialog& dialog)>;

    /// The result while a dialog prepares a run, runs, and after it ended accepted or cancelled.
    static constexpr int kPreparing = -1;
    static constexpr int kRunning = 0;
    static constexpr int kCancelled = -3;
    static constexpr int kAccepted = -4;

    /// Builds the hidden native dialog from the resource under parent (null: the main frame)
    /// through the installed peer factory (none: no peer), anchors the default and cancel
    /// buttons to the lower right corner, installs the toolbar withToolBar,
    /// calls init when given, and centres the dialog on parent, else on the main frame, else on
    /// the work area.
    QDialog(const QWindowResource& resource, QBaseWindow* parent, QCommander* superCommander,
            bool withToolBar, const InitCallback& init);
    ~QDialog() override;

    /// The peer's toolbar.
    [[nodiscard]] std::unique_ptr<ToolBar> CreateToolBar() override;
    /// The close box cancels, after the pending edit is delivered.
    void CloseWindow() override;

    /// Shows the dialog, disables the other windows and dispatches events, with the
    /// application's idle work, until the dialog has a result or is hidden or minimised. True
    /// when it ended accepted. Can run any number of times; runs nest.
    bool RunModal();
    [[nodiscard]] int GetResult() const { return m_result; }
    /// Ends the run with result (kAccepted or kCancelled); dialogs that accept through their
    /// own buttons call it.
    void EndDialog(int result) { EndRun(result); }

    /// OnControlAction with the control's identifier.
    void OnControlAction(QControl* control) override;
    /// The user acted on the control with that identifier (or pressed the key routed to it).
    /// Nothing unless the dialog is visible and not minimised. The default button (also when its
    /// identifier is 2) delivers the pending edit, then accepts when ValidateEditFields and the
    /// OK callback agree; else the identifier 2 cancels.
    void OnControlAction(int identifier);

    /// Whether every visible and active edit field holds a valid value; the first that refuses
    /// shows its own message. A dialog with checks of its own overrides it.
    [[nodiscard]] virtual bool ValidateEditFields();

    /// The first visible and active pop-up list, scroll list, edit field or text edit, in
    /// registration order, is made ready for the user: a list selects its selection again, an
    /// edit takes the keyboard focus. RunModal calls it once the dialog shows.
    void SetInitialFocus();

    void SetOkCallback(const OkCallback& callback) { m_okCallback = callback; }
    /// The native dialog's default push button; -1 without a dialog peer.
    [[nodiscard]] int GetDefaultButtonId() const;
    /// The control's identifier becomes the default one; nothing without a dialog peer.
    void SetDefaultButton(const QControl& control);
    /// Clicks the push control that has the default identifier, when there is one.
    void ClickDefaultButton();

    [[nodiscard]] static constexpr int OkId() { return 1; }
    [[nodiscard]] static constexpr int CancelId() { return 2; }

    /// The callback that dispatches the pointer position again, queued after every run so that
    /// the windows under the pointer learn where it is (null: none); answers the one it
    /// replaces. Not owned.
    static DelayedCallback* InstallPointerUpdate(DelayedCallback* callback);

private:
    class LoopClient;
    class RunScope;

    void CreateDialogPeer(const QWindowResource& resource, QBaseWindow* parent, bool withToolBar,
                          const InitCallback& init);
    /// Stores a final result and ends this dialog's loop when it is the innermost run.
    void EndRun(int result);

    int m_result = kPreparing;
    OkCallback m_okCallback;
};
