#pragma once

#include "ui/QCursor.h"

#include <cstdint>
#include <set>
#include <vector>

/// Stands in for the native cursors while it lives: a cursor's handle is its identifier, and the
/// identifiers shown are recorded in order (0 for the default cursor).
class RecordingCursorDevice : public QCursor::Device
{
public:
    RecordingCursorDevice() : m_previous(QCursor::Install(this)) {}
    ~RecordingCursorDevice() override { QCursor::Install(m_previous); }

    void* LoadCursor(int identifier) override
    {
        loaded.push_back(identifier);
        if (missing.count(identifier) != 0)
            return nullptr;
        return Handle(identifier);
    }
    void DestroyCursor(void* handle) override { destroyed.push_back(Identifier(handle)); }
    void* SetCursor(void* handle) override
    {
        shown.push_back(Identifier(handle));
        void* previous = m_shown;
        m_shown = handle;
        return previous;
    }

    /// The identifier of the cursor on the screen, 0 for the default one.
    [[nodiscard]] int Showing() const { return Identifier(m_shown); }

    static void* Handle(int identifier)
    {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(identifier));
    }
    static int Identifier(void* handle)
    {
        return static_cast<int>(reinterpret_cast<std::uintptr_t>(handle));
    }

    std::set<int> missing; // identifiers without a cursor
    std::vector<int> loaded;
    std::vector<int> destroyed;
    std::vector<int> shown;

private:
    QCursor::Device* m_previous;
    void* m_shown = nullptr;
};
