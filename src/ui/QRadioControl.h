#pragma once

#include "ui/QControl.h"

class XRadioGroup;

/// A radio button: one of a group of which one at a time is checked. Abstract.
class QRadioControl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QRadioControl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Leaves its group; the last member to leave deletes the group.
    ~QRadioControl() override;

    /// The identifier of the group's checked radio; 0 without a group.
    [[nodiscard]] int GetValue() override;

    [[nodiscard]] virtual bool IsChecked() = 0;
    /// Checks this radio and unchecks the rest of its group; with notify the action fires.
    virtual void Check(bool notify) = 0;
    /// The position in group of the group's checked member.
    [[nodiscard]] virtual int GetCheckedIndex() = 0;

    /// Checks (Check with notify) the member at index of the group; nothing for an index out
    /// of the group.
    void SetCheckedIndex(int index, bool notify);

    /// Null until it joins a group.
    [[nodiscard]] XRadioGroup* GetGroup() const { return m_group; }
    /// The index in the group's list; 0 until it joins a group.
    [[nodiscard]] int GetPositionInGroup() const { return m_position; }

protected:
    using QControl::QControl;

private:
    friend class XRadioGroup;

    int m_position = 0;
    XRadioGroup* m_group = nullptr; // not owned; the group lives as long as it has members
};
