#pragma once

#include "base/QPoint.h"

/// The modal loop of the mouse tasks: it holds the pointer captured and hands the pointer's
/// events to a client until told to stop. The native layer implements it with mouse capture and
/// a nested event loop, in which timers and repaints go on; tests install scripted events.
/// User-interface thread only.
class QMouseCapture
{
public:
    /// The pointer's screen position, whether the left, right or middle button is down, and the
    /// modifier keys (1 Shift, 2 Ctrl, 4 Alt).
    struct PointerState
    {
        QPoint screen;
        bool buttonDown = false;
        int keys = 0;
    };

    /// Receives the events of a capture loop.
    class Client
    {
    public:
        virtual ~Client() = default;
        /// The pointer moved or a button changed; also when the capture was lost, with no
        /// button down. Throws nothing: a client keeps its errors until the loop returns.
        virtual void OnPointer(const PointerState& state) = 0;
    };

    QMouseCapture() = default;
    QMouseCapture(const QMouseCapture&) = delete;
    QMouseCapture& operator=(const QMouseCapture&) = delete;
    virtual ~QMouseCapture() = default;

    /// Captures the pointer and dispatches events, the pointer's to client, until Exit; then
    /// releases the capture. Runs nest.
    virtual void Run(Client& client) = 0;
    /// The innermost Run returns once the event being handled is done.
    virtual void Exit() = 0;

    /// Installs capture (null: none) and answers the one it replaces; not owned.
    static QMouseCapture* Install(QMouseCapture* capture);
    /// Null when none is installed.
    [[nodiscard]] static QMouseCapture* Get();
};
