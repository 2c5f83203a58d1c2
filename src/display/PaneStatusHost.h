#pragma once

class NBaseString;

/// What the MS-Run panes' read-outs reach of the application: its status bar and the user's
/// coordinate unit and the mouse mode's cursor. The application installs one; the base shows nothing and, without user
/// preferences, answers pixels. User-interface thread only.
class PaneStatusHost
{
public:
    /// Status bar panes.
    static constexpr int kCursorPane = 4;
    static constexpr int kMeasurePane = 5;

    virtual ~PaneStatusHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static PaneStatusHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static PaneStatusHost* Install(PaneStatusHost* host);

    /// The text of the status bar's pane index.
    virtual void SetStatusText(int index, const NBaseString& text);
    /// 0 axis values, 1 pixels, 2 axis value and spectrum identifier (others show "-").
    [[nodiscard]] virtual int GetCoordinateUnit();
    /// The pointer shows the cursor of the application's mouse mode; nothing in the base.
    virtual void ShowMouseModeCursor();
    /// The pointer shows entry of the application's cursor table; nothing in the base.
    virtual void ShowTableCursor(int entry);
};
