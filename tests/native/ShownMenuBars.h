#pragma once

#include <wx/window.h>

#include <dlfcn.h>

/// The menu bars GTK shows in window, counted in its widget tree: what the user sees, whatever wx
/// believes is attached. -1 when GTK's functions cannot be found. The functions are looked up in
/// the running process (wx has loaded GTK), so the tests need no GTK headers.
inline int CountShownMenuBars(wxWindow& window)
{
    struct List
    {
        void* data;
        List* next;
        List* prev;
    };
    using TypeFunction = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using Children = List* (*)(void*);
    using FreeList = void (*)(List*);
    using Visible = int (*)(void*);
    const auto containerType =
        reinterpret_cast<TypeFunction>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
    const auto menuBarType =
        reinterpret_cast<TypeFunction>(dlsym(RTLD_DEFAULT, "gtk_menu_bar_get_type"));
    const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    const auto children =
        reinterpret_cast<Children>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    const auto freeList = reinterpret_cast<FreeList>(dlsym(RTLD_DEFAULT, "g_list_free"));
    const auto visible = reinterpret_cast<Visible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    if (containerType == nullptr || menuBarType == nullptr || isA == nullptr ||
        children == nullptr || freeList == nullptr || visible == nullptr ||
        window.GetHandle() == nullptr)
        return -1;
    const unsigned long container = containerType();
    const unsigned long menuBar = menuBarType();
    auto count = [&](auto& self, void* widget) -> int
    {
        if (!visible(widget))
            return 0;
        if (isA(widget, menuBar))
            return 1;
        if (!isA(widget, container))
            return 0;
        int found = 0;
        List* list = children(widget);
        for (List* item = list; item != nullptr; item = item->next)
            found += self(self, item->data);
        freeList(list);
        return found;
    };
    return count(count, window.GetHandle());
}
