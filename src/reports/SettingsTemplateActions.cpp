/*
 * Lets the user delete a stored settings template or save settings under a chosen name. Both
 * actions list the names from the SettingsTemplateStore, let the user pick one and ask before
 * going on where something would be lost. The store is changed only in the last step, so each
 * cancelled dialog leaves it untouched. The store also decides which names are reserved, so the
 * same dialogs can serve different kinds of settings.
 */
#include "reports/SettingsTemplateActions.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "ui/AskTextValue.h"
#include "ui/NDialogSelector.h"

#include <strings.h>

namespace
{
constexpr char kNewEntry[] = "<New...>";

/// The row the user chose, the first row selected to start with; false when cancelled.
bool ChooseOne(const NBaseString& title, const NBaseString& message, const NStringArray& names,
               NString& out)
{
    NDialogSelector selector(title, message, names, false, nullptr);
    if (names.GetCount() > 0)
        selector.SetRowSelected(0, true);
    int index = -1;
    // The index is checked as well as the answer, so an empty list or a confirmed dialog without a
    // chosen row counts as cancelled.
    if (!selector.SelectOne(index, nullptr) || index < 0 || index >= names.GetCount())
        return false;
    out = *names[index];
    return true;
}

bool SameIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    // Comparing the lengths first keeps a name from matching a longer one that merely begins with
    // it, such as "Set" and "Set 2".
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

NString Quoted(const char* before, const NBaseString& name, const char* after)
{
    NString text(before);
    text.Append(name, NStr(after));
    return text;
}
} // namespace

bool RemoveSettingsTemplate(const NBaseString& title, SettingsTemplateStore& store,
                            bool showWhenEmpty, QBaseWindow* parent)
{
    NStringArray names;
    store.ListStored(names);
    if (names.GetCount() == 0 && !showWhenEmpty)
        return false;
    NString name;
    if (!ChooseOne(title, NStr("Choose a template to delete."), names, name))
        return false;
    if (store.IsReserved(name))
    {
        ShowMessage(parent, NMessageKind::Warning, title, NStr("Not possible to delete template"),
                    Quoted("'", name, "' is a reserved template."), -1);
        return false;
    }
    if (!AskQuestion(parent, QuestionKey::NoKey, title, NStr("Are you sure you want to continue?"),
                     Quoted("Template '", name, "' will be deleted."), NStr(""), true, NStr("Yes"),
                     NStr("No"), false, false))
        return false;
    store.Remove(name);
    return true;
}

bool SaveSettingsTemplate(const NBaseString& title, const NBaseString& prompt,
                          SettingsTemplateStore& store, QBaseWindow* parent)
{
    NStringArray stored;
    store.ListStored(stored);
    // The offered list is a copy with the entry for a new name added at the end. The stored list
    // stays without that entry, because the search for an existing name runs over it.
    NStringArray offered;
    for (int i = 0; i < stored.GetCount(); ++i)
        (void)offered.Add(*stored[i]);
    (void)offered.Add(NStr(kNewEntry));
    NString name;
    if (!ChooseOne(title, prompt, offered, name))
        return false;
    // Picking a stored template skips this block and overwrites it under its own name without a
    // further question.
    if (name.IsEqual(NStr(kNewEntry)))
    {
        NString proposed("NewName");
        for (;;)
        {
            if (!AskTextValue(title, NStr("Template Name"), proposed, name, false, parent))
                return false;
            // The typed name becomes the next proposal, so after a refused name the user edits the
            // last input instead of starting again from "NewName".
            proposed = name;
            if (store.IsReserved(name))
            {
                ShowMessage(parent, NMessageKind::Information, title,
                            NStr("Please choose another name"),
                            Quoted("'", name, "' is a reserved name."), -1);
                continue;
            }
            int existing = -1;
            for (int i = 0; i < stored.GetCount() && existing < 0; ++i)
                if (SameIgnoringCase(*stored[i], name))
                    existing = i;
            // Answering No goes back to the name question rather than ending the action. If "Gel
            // A" is stored and "gel a" is typed, Yes leads on to storing under "Gel A".
            if (existing >= 0 && !AskQuestion(parent, QuestionKey::NoKey, title,
                                       NStr("Overwrite existing template?"),
                                       Quoted("Template '", name, "' already exists."), NStr(""),
                                       true, NStr("Yes"), NStr("No"), false, false))
                continue;
            // Overwriting keeps the stored spelling, so that no second template appears.
            if (existing >= 0)
                name = *stored[existing];
            break;
        }
    }
    store.Store(name);
    return true;
}
