/*
 * Puts plain lists in place of native menus, so that a test can read what a pop-up menu was filled
 * with. While the factory is installed, each menu it creates takes a copy of answer and a pointer
 * to the factory's log. The Append calls store entries, and Track returns the answer at once
 * instead of waiting for a choice. Menus write to the log even as they are destroyed, so the
 * factory has to outlive them.
 */
#pragma once

#include "base/NString.h"
#include "ui/Menu.h"
#include "ui/PopUpMenu.h"

#include <memory>
#include <string>
#include <vector>

/// A native pop-up menu that keeps its entries and answers Track with a set number.
class FakeNativeMenu : public PopUpMenu::Native
{
public:
    struct Entry
    {
        std::string kind; // "item", "separator" or "popup"
        int number;
        std::string text;
        bool enabled;
        bool checked;
        // Set for "popup" entries only, and owned here, so a menu's submenus end with it.
        std::unique_ptr<FakeNativeMenu> submenu;
    };

    explicit FakeNativeMenu(int answer, std::vector<std::string>* log = nullptr)
        : m_answer(answer), m_log(log)
    {
    }
    ~FakeNativeMenu() override
    {
        // This body runs before entries is destroyed, so a menu logs its end ahead of its
        // submenus.
        if (m_log != nullptr)
            m_log->push_back("destroyed");
    }

    void AppendItem(int number, const NBaseString& text, bool enabled, bool checked) override
    {
        entries.push_back({"item", number, Str(text), enabled, checked, nullptr});
    }
    void AppendSeparator() override { entries.push_back({"separator", -1, "", true, false, {}}); }
    void AppendSubMenu(std::unique_ptr<Native> submenu, const NBaseString& title, bool enabled,
                       bool checked) override
    {
        // The cast holds only if the submenu is itself a FakeNativeMenu, as those from
        // FakePopUpFactory are.
        entries.push_back({"popup", -1, Str(title), enabled, checked,
                           std::unique_ptr<FakeNativeMenu>(
                               static_cast<FakeNativeMenu*>(submenu.release()))});
    }
    int GetCount() override { return int(entries.size()); }
    // position has to lie between 0 and GetCount() - 1; separators and submenus answer -1.
    int GetNumber(int position) override { return entries[std::size_t(position)].number; }
    void EnableItem(int number, bool enabled) override
    {
        // A number that no item has is ignored.
        if (Entry* entry = Find(number))
            entry->enabled = enabled;
    }
    void CheckItem(int number, bool checked) override
    {
        if (Entry* entry = Find(number))
            entry->checked = checked;
    }
    int Track(const QPoint& point, bool bottomAligned) override
    {
        // The point (10, 20) aligned at the bottom is logged as "track 10,20 bottom".
        if (m_log != nullptr)
            m_log->push_back("track " + std::to_string(point.x) + "," + std::to_string(point.y) +
                             (bottomAligned ? " bottom" : ""));
        return m_answer;
    }
    int TrackAtRect(QBaseWindow&, const QRect&, bool beside) override
    {
        if (m_log != nullptr)
            m_log->push_back(beside ? "track beside" : "track below");
        return m_answer;
    }

    Entry* Find(int number)
    {
        // Searches depth first, so of two items with the same number the earlier wins, even when
        // it sits inside a submenu. The check of kind keeps -1 from matching a separator or a
        // submenu title.
        for (Entry& entry : entries)
        {
            if (entry.kind == "item" && entry.number == number)
                return &entry;
            if (entry.submenu != nullptr)
                if (Entry* found = entry.submenu->Find(number))
                    return found;
        }
        return nullptr;
    }

    std::vector<Entry> entries;

private:
    static std::string Str(const NBaseString& text)
    {
        return std::string(text.GetText(), std::size_t(text.GetLength()));
    }

    int m_answer;
    std::vector<std::string>* m_log;
};

/// Makes FakeNativeMenus answering answer; the last one made is kept in made. Menu resources
/// come from fill; installed while it lives.
class FakePopUpFactory : public PopUpMenu::Factory
{
public:
    FakePopUpFactory() : m_previous(PopUpMenu::Install(this)) {}
    ~FakePopUpFactory() override { PopUpMenu::Install(m_previous); }
    FakePopUpFactory(const FakePopUpFactory&) = delete;
    FakePopUpFactory& operator=(const FakePopUpFactory&) = delete;

    std::unique_ptr<PopUpMenu::Native> Create() override
    {
        // A refused call leaves made pointing at the menu before it.
        if (!canCreate)
            return nullptr;
        auto native = std::make_unique<FakeNativeMenu>(answer, &log);
        made = native.get();
        return native;
    }
    bool LoadMenu(int identifier, Menu& out) override
    {
        // Any other identifier fails and leaves out as it was.
        if (identifier != resource)
            return false;
        out.Reset(NString(), true);
        out.AddItem(resourceNumber, "From the resource");
        return true;
    }

    // Read at Create, so a later change does not reach menus already made.
    int answer = 0;
    bool canCreate = true;
    int resource = 700;
    int resourceNumber = 7001;
    FakeNativeMenu* made = nullptr; // the last made; owned by its PopUpMenu or parent
    std::vector<std::string> log;

private:
    PopUpMenu::Factory* m_previous;
};
