#pragma once

#include "base/NDynamicArray.h"

#include <memory>

class QDialog;

/// The modal scope around every dialog run, message box and file dialog: while it lives the
/// main frame, the application's free windows and the dialogs whose modal run is in progress
/// take no input; when it ends they are enabled again (also when an exception unwinds it) and
/// the window that had the focus gets it back. Scopes nest. User-interface thread only.
class ModalPopUpContext
{
public:
    /// A remembered focus window.
    class Focus
    {
    public:
        virtual ~Focus() = default;
        /// Gives the window the focus back when it still exists.
        virtual void Restore() = 0;
    };

    /// What the scope does to the windows; the window layer installs one.
    class Windows
    {
    public:
        virtual ~Windows() = default;
        /// The window with the keyboard focus now; null when none.
        [[nodiscard]] virtual std::unique_ptr<Focus> GetFocus() = 0;
        /// Nothing when there is no main frame.
        virtual void EnableMainFrame(bool enable) = 0;
        /// The application's windows that are not docked, are visible and are not minimised.
        virtual void EnableAllWindows(bool enable) = 0;
        /// The dialog's native peer.
        virtual void EnableDialog(QDialog& dialog, bool enable) = 0;
    };

    ModalPopUpContext();
    ModalPopUpContext(const ModalPopUpContext&) = delete;
    ModalPopUpContext& operator=(const ModalPopUpContext&) = delete;
    /// With dialogs in the modal list only the innermost one is enabled; when the outermost
    /// scope ends with none, the windows and then the main frame are. Then the focus returns.
    virtual ~ModalPopUpContext();

    /// The dialogs whose modal run is in progress, the innermost last. A modal run appends its
    /// dialog after opening its scope and removes it before closing the scope.
    [[nodiscard]] static NDynamicArray<QDialog*>& GetModalDialogs();

    /// Installs windows (null: none, the scope then only counts) and answers the one it
    /// replaces; not owned.
    static Windows* Install(Windows* windows);

private:
    std::unique_ptr<Focus> m_focus;
};
