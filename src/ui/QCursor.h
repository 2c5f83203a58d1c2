#pragma once

#include "ui/QResource.h"

/// A mouse cursor over the native cursor of a cursor resource. One cursor is current at a time;
/// QBusyState shows the wait cursor through it while a busy section is open.
class QCursor
{
public:
    static constexpr int kArrow = 0x7F00;
    static constexpr int kWait = 32514;

    /// The native side of cursors; the window layer installs its own and tests replace it.
    /// Without one, cursors are only tracked. A device owns the native cursors it loads until
    /// DestroyCursor; those a replaced device loaded are forgotten, never passed to another.
    class Device
    {
    public:
        virtual ~Device() = default;
        /// The native cursor of identifier (kArrow, kWait or a cursor resource); null when there
        /// is none.
        virtual void* LoadCursor(int identifier) = 0;
        virtual void DestroyCursor(void* handle) = 0;
        /// Shows handle (null: the window system's default cursor) and answers the native cursor
        /// it replaces.
        virtual void* SetCursor(void* handle) = 0;
    };

    /// The current cursor (null when none was applied) and the native cursor shown.
    struct State
    {
        QCursor* cursor = nullptr;
        void* handle = nullptr;
    };

    /// Identifier 0 stands for kArrow. The native cursor is loaded now when a device is
    /// installed, else on first use; when the device has none, the assertion "fPCCursor!=NULL"
    /// is reported.
    explicit QCursor(const QCursorResource& resource);
    QCursor(const QCursor&) = delete;
    QCursor& operator=(const QCursor&) = delete;
    /// Destroys the native cursor; a current cursor stops being current.
    virtual ~QCursor();

    /// Shows this cursor and makes it current; answers what was current.
    State Apply();
    /// Makes saved current again and answers what was current.
    static State Restore(const State& saved);
    /// Null when none.
    [[nodiscard]] static QCursor* GetCurrent();

    /// The process-wide arrow and wait cursors.
    [[nodiscard]] static QCursor& GetArrowCursor();
    [[nodiscard]] static QCursor& GetWaitCursor();

    /// Installs device (null for none) and answers the one it replaces; not owned.
    static Device* Install(Device* device);

private:
    /// The native cursor, loaded through the installed device when it has not loaded it yet.
    void* GetHandle();

    int m_identifier;
    void* m_handle = nullptr;
    unsigned m_installation = 0; // the device installation m_handle comes from; 0 for none
};

/// Applies the arrow cursor unless a busy section (QBusyState) is open.
void ShowArrowCursorUnlessBusy();
/// Applies the wait cursor.
void ShowWaitCursor();
