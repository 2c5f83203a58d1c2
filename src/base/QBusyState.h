#pragma once

/// A busy section: the wait cursor shows while at least one is open. Sections nest; only the
/// outermost one changes the cursor. A scope enters on construction and leaves on destruction,
/// also when an exception unwinds it.
///
/// The cursor itself belongs to the window layer, which installs a QBusyState::Display; without
/// one, sections are only counted.
class QBusyState
{
public:
    /// What the window layer does at the start and end of the outermost section.
    class Display
    {
    public:
        virtual ~Display() = default;
        /// Saves the current cursor and shows the wait cursor.
        virtual void ShowWaitCursor() = 0;
        /// Shows the cursor saved by ShowWaitCursor again.
        virtual void RestoreCursor() = 0;
    };

    QBusyState() { Enter(); }
    QBusyState(const QBusyState&) = delete;
    QBusyState& operator=(const QBusyState&) = delete;
    ~QBusyState() { Leave(); }

    static void Enter();
    /// A Leave without a matching Enter is ignored.
    static void Leave();
    /// True while a section is open.
    [[nodiscard]] static bool IsBusy();

    /// Installs display (null removes it) and answers the one it replaces; not owned.
    static Display* Install(Display* display);
};
