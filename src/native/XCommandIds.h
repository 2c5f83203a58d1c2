#pragma once

/// The wx ids that stand for command numbers in menus, toolbars and menu events. Command numbers
/// never become wx ids themselves: several fall inside wx's reserved range (4999-5999). Each
/// number gets an id of wx's automatic range on first use and keeps it for the life of the
/// process. User-interface thread only.
class XCommandIds
{
public:
    XCommandIds() = delete;

    /// The id of number, reserved on first use.
    [[nodiscard]] static int GetId(int number);
    /// The command number of id; false when id stands for no number.
    [[nodiscard]] static bool FindNumber(int id, int& number);
};
