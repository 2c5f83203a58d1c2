#pragma once

#include "base/NString.h"

#include <memory>
#include <vector>

/// The entries of a toolbar's pop-up, as QToolBar keeps them: buttons, nested pop-ups and
/// pop-ups refilled at each opening by their fill function. The native toolbar builds its
/// drop-down menus from them when they open, with the states held here.
class CommandWithDynamicPopup
{
public:
    /// Called with the data and the pop-up each time the pop-up opens, after it was emptied.
    using FillFunction = void (*)(void* data, CommandWithDynamicPopup& popup);

    enum class Kind
    {
        Button,
        SplitButton,
        Popup,
        DynamicPopup,
        ComboBox,
        Window, // a hosted native window
    };

    CommandWithDynamicPopup(Kind kind, int number, const NBaseString& caption, bool beginGroup);
    CommandWithDynamicPopup(const CommandWithDynamicPopup&) = delete;
    CommandWithDynamicPopup& operator=(const CommandWithDynamicPopup&) = delete;
    virtual ~CommandWithDynamicPopup();

    /// Appends a button to the pop-up; answers it.
    CommandWithDynamicPopup& AddButton(const NBaseString& text, int number, bool beginGroup);
    /// Appends an entry of kind; answers it.
    CommandWithDynamicPopup& AddEntry(Kind kind, int number, const NBaseString& text,
                                      bool beginGroup);
    /// Empties the pop-up, then a dynamic pop-up calls its fill function.
    void OnPopup();
    /// The first entry of number in the pop-up: its own entries in order, else the pop-ups of
    /// each in turn, searched the same way.
    [[nodiscard]] CommandWithDynamicPopup* Find(int number) const;
    /// Find over entries.
    [[nodiscard]] static CommandWithDynamicPopup*
    FindIn(const std::vector<std::unique_ptr<CommandWithDynamicPopup>>& entries, int number);
    /// Takes the entry out of this pop-up or one below it; false when it is not there.
    bool Remove(const CommandWithDynamicPopup& entry);
    /// Whether the entry opens a pop-up.
    [[nodiscard]] bool HasPopup() const;

    Kind kind;
    int creationNumber; // the number it was made with
    int number;         // the number it sends now
    NString caption;
    bool beginGroup;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    std::vector<std::unique_ptr<CommandWithDynamicPopup>> entries;
    void* data = nullptr;          // handed to fill; not owned
    FillFunction fill = nullptr;   // set for a dynamic pop-up
};
