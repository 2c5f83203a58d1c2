#pragma once

#include "ui/QList.h"

class QRadioControl;

/// The radio buttons of which one at a time is checked, in ascending order of their
/// identifiers; a member's position in group is its index here. The group lives as long as it
/// has members: the last one to leave deletes it.
class XRadioGroup
{
public:
    XRadioGroup() = default;
    XRadioGroup(const XRadioGroup&) = delete;
    XRadioGroup& operator=(const XRadioGroup&) = delete;
    virtual ~XRadioGroup();

    /// Inserts radio after the members whose identifiers are not greater, renumbers the
    /// positions, makes this its group, then checks the first member with notify (the others
    /// are unchecked and its action fires).
    void Add(QRadioControl* radio);
    /// Called by a member's destructor; deletes the group when it was the last member.
    void Remove(QRadioControl* radio);

    [[nodiscard]] int GetCount() const { return m_radios.GetCount(); }
    /// The member at the clamped position; null in an empty group.
    [[nodiscard]] QRadioControl* GetAt(int position) const;

    /// The identifier of the first member that is checked; the assertion when none is.
    [[nodiscard]] int GetCurrentRadioID() const;
    /// Unchecks every member but except, without any action.
    void SetNotChecked(QRadioControl* except);
    /// The same for a click of the user on except.
    void UserAction(QRadioControl* except);

private:
    void UncheckOthers(QRadioControl* except, const char* caller, int line);

    QList m_radios; // of QRadioControl*, not owned
};
