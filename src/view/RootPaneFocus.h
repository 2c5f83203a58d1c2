#pragma once

class QRootPane;

/// Moves the keyboard focus to a root pane's native window, as a click on it does; the native
/// layer installs how. User-interface thread only.
class RootPaneFocus
{
public:
    using Taker = void (*)(QRootPane& pane);

    RootPaneFocus() = delete;

    /// Installs taker (null: none) and answers the one it replaces.
    static Taker Install(Taker taker);
    /// Nothing without an installed taker or a native window.
    static void Take(QRootPane& pane);
};
