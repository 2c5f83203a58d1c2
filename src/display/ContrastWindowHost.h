#pragma once

/// The contrast window as the commands and undo records reach it. The window installs its own
/// when it is made; the base has no window: nothing is shown and opening fails.
/// User-interface thread only.
class ContrastWindowHost
{
public:
    virtual ~ContrastWindowHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static ContrastWindowHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static ContrastWindowHost* Install(ContrastWindowHost* host);

    /// Whether the window exists and is visible.
    [[nodiscard]] virtual bool IsShown();
    /// Reads the current sheet again and shows the window; false without a window.
    virtual bool Open();
    /// Forgets the window's MS-Runs and hides it.
    virtual void Close();
    /// Reads the current sheet again while the window is visible.
    virtual void Refresh();
};
