#pragma once

#include "ui/QButtonPeer.h"
#include "ui/QControl.h"
#include "ui/QTextControl.h"

/// A push button with a label.
class QPushText : public QPushControl, public QTextControl
{
public:
    using RuntimeClass = TRuntimeClass<QPushText, QPushControl, QTextControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// No draw callback.
    QPushText(QButtonPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// Clicks the button: the window hears of the click as of the user's, so the action fires.
    void Click() override;
    /// Same as Click.
    void Press() { Click(); }

    void GetText(NString& out) override;
    void SetText(const NBaseString& text) override;

    [[nodiscard]] ButtonDrawCallback GetDrawCallback() const { return m_drawCallback; }
    /// The button's painting calls callback first; null: the toolkit draws it.
    void SetDrawCallback(ButtonDrawCallback callback);

private:
    [[nodiscard]] QButtonPeer* GetButtonPeer() const;

    ButtonDrawCallback m_drawCallback = nullptr;
};
