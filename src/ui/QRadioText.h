#pragma once

#include "ui/QButtonPeer.h"
#include "ui/QRadioControl.h"
#include "ui/QTextControl.h"

/// A radio button with a label.
class QRadioText : public QRadioControl, public QTextControl
{
public:
    using RuntimeClass = TRuntimeClass<QRadioText, QRadioControl, QTextControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// No group and no draw callback; the binding adds it to its group.
    QRadioText(QButtonPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// The native check state.
    [[nodiscard]] bool IsChecked() override;
    /// Checks this radio. With notify the rest of the group is unchecked as for the user's
    /// click and the action fires; without, the rest is unchecked and no action fires.
    void Check(bool notify) override;
    /// The position in group of the group's checked member: the assertion when none is; -1
    /// without a group.
    [[nodiscard]] int GetCheckedIndex() override;
    /// The group's checked member, found through the supervisor by its identifier; null
    /// without a group.
    [[nodiscard]] QRadioControl* GetCheckedControl();

    void GetText(NString& out) override;
    void SetText(const NBaseString& text) override;

    [[nodiscard]] ButtonDrawCallback GetDrawCallback() const { return m_drawCallback; }
    /// The button's painting calls callback first; null: the toolkit draws it.
    void SetDrawCallback(ButtonDrawCallback callback);

private:
    friend class XRadioGroup;

    [[nodiscard]] QButtonPeer* GetButtonPeer() const;
    /// Clears the native check state; no action.
    void Uncheck();

    ButtonDrawCallback m_drawCallback = nullptr;
};
