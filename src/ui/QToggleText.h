#pragma once

#include "ui/QButtonPeer.h"
#include "ui/QTextControl.h"
#include "ui/QToggleControl.h"

/// A check box with a caption.
class QToggleText : public QToggleControl, public QTextControl
{
public:
    using RuntimeClass = TRuntimeClass<QToggleText, QToggleControl, QTextControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Unticked, no draw callback.
    QToggleText(QButtonPeer* peer, QControlsSupervisor* supervisor, int identifier);

    [[nodiscard]] bool IsChecked() override;
    void SetChecked(bool checked) override;

    void GetText(NString& out) override;
    void SetText(const NBaseString& text) override;

    [[nodiscard]] ButtonDrawCallback GetDrawCallback() const { return m_drawCallback; }
    /// The button's painting calls callback first; null: the toolkit draws it.
    void SetDrawCallback(ButtonDrawCallback callback);

private:
    [[nodiscard]] QButtonPeer* GetButtonPeer() const;

    ButtonDrawCallback m_drawCallback = nullptr;
};
