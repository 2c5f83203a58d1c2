#pragma once

#include "ui/QMouseCapture.h"

#include <vector>

class wxEventLoopBase;
class wxWindow;

/// The mouse tasks' loop on wx: the window under the pointer (else the main frame) captures the
/// mouse, and a nested event loop runs, in which timers and repaints go on, handing the window's
/// pointer events to the client until Exit. User-interface thread only.
class XMouseCapture : public QMouseCapture
{
public:
    void Run(Client& client) override;
    void Exit() override;

    /// The window under the pointer, else the main frame, else the application's top window;
    /// null when there is none.
    [[nodiscard]] static wxWindow* FindCaptureWindow();

private:
    std::vector<wxEventLoopBase*> m_loops; // the nested Runs, the innermost last
};
