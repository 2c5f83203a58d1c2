#pragma once

#include "native/XToolkitFunction.h"

// For the test hook and the display tests: the toolkit's drag motions as they reach the
// program's drop targets, which no event of wx shows.

/// While it lives, counts the toolkit's "drag-motion" signals on any widget (a drag and drop over
/// a window that takes drops) and notes the screen point of the last one.
class XDragMotions
{
public:
    XDragMotions()
    {
        const auto widgetType = ToolkitFunction<unsigned long (*)()>("gtk_widget_get_type");
        const auto lookup =
            ToolkitFunction<unsigned (*)(const char*, unsigned long)>("g_signal_lookup");
        const auto add = ToolkitFunction<unsigned long (*)(unsigned, unsigned, Hook, void*, void*)>(
            "g_signal_add_emission_hook");
        if (widgetType == nullptr || lookup == nullptr || add == nullptr)
            return;
        m_signal = lookup("drag-motion", widgetType());
        if (m_signal != 0)
            m_hook = add(m_signal, 0, &OnMotion, this, nullptr);
    }
    XDragMotions(const XDragMotions&) = delete;
    XDragMotions& operator=(const XDragMotions&) = delete;
    ~XDragMotions()
    {
        const auto remove =
            ToolkitFunction<void (*)(unsigned, unsigned long)>("g_signal_remove_emission_hook");
        if (m_hook != 0 && remove != nullptr)
            remove(m_signal, m_hook);
    }

    /// Whether the toolkit's signal could be watched.
    [[nodiscard]] bool Watching() const { return m_hook != 0; }

    int motions = 0;
    /// The screen point of the last motion; (-1, -1) before the first.
    int x = -1;
    int y = -1;

private:
    /// A GValue as GLib lays it out: its type, then two words of data.
    struct Value
    {
        unsigned long type;
        union
        {
            int asInt;
            void* asPointer;
            long long asLong;
        } data[2];
    };
    using Hook = int (*)(void* hint, unsigned count, const Value* values, void* data);

    /// The signal's values: the widget, the drag context, x and y in the widget, the time.
    static int OnMotion(void*, unsigned count, const Value* values, void* data)
    {
        auto& self = *static_cast<XDragMotions*>(data);
        if (count < 4)
            return 1;
        void* widget = values[0].data[0].asPointer;
        int x = values[2].data[0].asInt;
        int y = values[3].data[0].asInt;
        static const auto toplevel = ToolkitFunction<void* (*)(void*)>("gtk_widget_get_toplevel");
        static const auto translate = ToolkitFunction<int (*)(void*, void*, int, int, int*, int*)>(
            "gtk_widget_translate_coordinates");
        static const auto window = ToolkitFunction<void* (*)(void*)>("gtk_widget_get_window");
        static const auto origin =
            ToolkitFunction<int (*)(void*, int*, int*)>("gdk_window_get_origin");
        void* top = toplevel != nullptr ? toplevel(widget) : nullptr;
        int inTop[2] = {0, 0};
        int topOrigin[2] = {0, 0};
        if (top != nullptr && translate != nullptr && window != nullptr && origin != nullptr &&
            translate(widget, top, x, y, &inTop[0], &inTop[1]) != 0 && window(top) != nullptr)
        {
            (void)origin(window(top), &topOrigin[0], &topOrigin[1]);
            self.x = topOrigin[0] + inTop[0];
            self.y = topOrigin[1] + inTop[1];
        }
        ++self.motions;
        return 1; // stays hooked
    }

    unsigned m_signal = 0;
    unsigned long m_hook = 0;
};
