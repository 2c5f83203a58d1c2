/*
 * Keeps a toolbar's pop-ups as a tree in which each entry owns its children. Entries are appended,
 * looked up by their current number and removed by address. Opening a dynamic pop-up destroys its
 * children before the refill, so pointers to them from AddEntry or Find must not be kept across
 * OnPopup.
 */
#include "ui/CommandWithDynamicPopup.h"

#include <algorithm>

// Both numbers start equal. Find goes by number, so an entry changed from 5 to 9 is found under 9,
// while creationNumber still says 5.
CommandWithDynamicPopup::CommandWithDynamicPopup(Kind kind, int number,
                                                 const NBaseString& caption, bool beginGroup)
    : kind(kind), creationNumber(number), number(number), caption(caption),
      beginGroup(beginGroup)
{
}

CommandWithDynamicPopup::~CommandWithDynamicPopup() = default;

CommandWithDynamicPopup& CommandWithDynamicPopup::AddButton(const NBaseString& text, int number,
                                                            bool beginGroup)
{
    return AddEntry(Kind::Button, number, text, beginGroup);
}

CommandWithDynamicPopup& CommandWithDynamicPopup::AddEntry(Kind kind, int number,
                                                           const NBaseString& text,
                                                           bool beginGroup)
{
    // Entries are held by pointer, so the returned reference stays valid when the vector grows.
    entries.push_back(std::make_unique<CommandWithDynamicPopup>(kind, number, text, beginGroup));
    return *entries.back();
}

void CommandWithDynamicPopup::OnPopup()
{
    // Other kinds keep their entries when opened.
    if (kind != Kind::DynamicPopup)
        return;
    entries.clear();
    if (fill != nullptr)
        fill(data, *this);
}

CommandWithDynamicPopup* CommandWithDynamicPopup::Find(int wanted) const
{
    return FindIn(entries, wanted);
}

CommandWithDynamicPopup*
CommandWithDynamicPopup::FindIn(const std::vector<std::unique_ptr<CommandWithDynamicPopup>>& entries,
                                int wanted)
{
    // This level is searched in full before any child: if the second entry and a child of the
    // first both have number 7, the second entry wins. A Window entry never matches, though its
    // own entries are still searched below.
    for (const auto& entry : entries)
        if (entry->number == wanted && entry->kind != Kind::Window)
            return entry.get();
    for (const auto& entry : entries)
        if (CommandWithDynamicPopup* found = FindIn(entry->entries, wanted))
            return found;
    return nullptr;
}

bool CommandWithDynamicPopup::Remove(const CommandWithDynamicPopup& entry)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&entry](const auto& own) { return own.get() == &entry; });
    if (found != entries.end())
    {
        // Erasing destroys the entry and all below it, so the caller's reference is dead once this
        // answers true.
        entries.erase(found);
        return true;
    }
    return std::any_of(entries.begin(), entries.end(),
                       [&entry](const auto& own) { return own->Remove(entry); });
}

bool CommandWithDynamicPopup::HasPopup() const
{
    return kind == Kind::SplitButton || kind == Kind::Popup || kind == Kind::DynamicPopup;
}
