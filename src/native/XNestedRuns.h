#pragma once

#include <wx/timer.h>

#include <functional>
#include <vector>

class wxMenu;

/// The event loops that run inside an event handler: dialog runs, the toolkit's modal dialogs,
/// pop-up menus and progress yields. Work that destroys windows (closing the main frame) must
/// not run inside one: the handler that started it would come back to windows that are gone.
/// RunAtTopLevel cancels the runs that can be cancelled and runs the work once the outermost
/// loop is back. The application host makes the one instance. User-interface thread only.
class XNestedRuns : public wxTimer
{
public:
    XNestedRuns();
    XNestedRuns(const XNestedRuns&) = delete;
    XNestedRuns& operator=(const XNestedRuns&) = delete;
    ~XNestedRuns() override;

    /// A pop-up menu shown by the toolkit's own loop, known while the scope lasts.
    class PopUpScope
    {
    public:
        explicit PopUpScope(wxMenu& menu);
        PopUpScope(const PopUpScope&) = delete;
        PopUpScope& operator=(const PopUpScope&) = delete;
        ~PopUpScope();

    private:
        wxMenu& m_menu;
    };

    /// True when called from inside a nested loop.
    [[nodiscard]] static bool IsNested();
    /// Cancels the dialog runs, the message boxes, the toolkit's modal dialogs and the pop-up
    /// menus showing; a progress yield goes on until its work ends.
    static void CancelAll();
    /// Runs work now outside nested loops; else cancels them and runs it once they have ended
    /// (a later call's work replaces work still waiting). Without an instance it runs now.
    static void RunAtTopLevel(std::function<void()> work);

    void Notify() override;

private:
    static XNestedRuns* s_instance;
    static std::vector<wxMenu*> s_popUps; // innermost last; not owned

    std::function<void()> m_work;
};
