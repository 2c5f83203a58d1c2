#pragma once

#include "ui/ProgressDisplayer.h"
#include "ui/QWindow.h"

class QProgressCtrl;
class QStaticText;

/// The small modeless window that shows progress scopes of the progress-window kind: the
/// message, a bar, the Esc hint and the counter, built from dialog resource 10037. One per
/// process (GetInstance), hidden between scopes. User-interface thread only.
class QProgressWindow : public QWindow, public ProgressDisplayer
{
public:
    using RuntimeClass = TRuntimeClass<QProgressWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10037;
    static constexpr int kMessageId = 1001;
    static constexpr int kCounterId = 1003;
    static constexpr int kBarId = 1105;
    static constexpr int kEscapeHintId = 1110;

    /// Built from resource 10037; its bar, counter and Esc hint are looked up by identifier and
    /// the hint reads "Press <esc> key to cancel".
    QProgressWindow();

    /// The process-wide window, built on the first call and kept until the process ends.
    [[nodiscard]] static QProgressWindow* GetInstance();

    /// As a display: when hidden or minimised, centred over the main frame and shown without
    /// being activated; then the attached scope's display is updated at once. As a window the
    /// same.
    void Show() override;
    /// QBaseWindow::Hide, for both bases.
    void Hide() override;
    using QBaseWindow::Refresh;
    using QBaseWindow::SetTitle;
    /// The window title.
    void SetTitle(const NBaseString& text, bool updateNow) override;
    /// Static text 1001, and the window repainted at once.
    void SetMessage(const NBaseString& text, bool updateNow) override;
    void ShowEscapeHint(bool show, bool updateNow) override;
    void ShowCounter(bool show, bool updateNow) override;
    void SetRange(int low, int high, bool updateNow) override;
    /// The bar's marquee, moving every 50 ms.
    void SetCyclic(bool cyclic) override;
    /// timersOnly: lets the marquee move. Otherwise the counter (when the scope shows it) and the
    /// bar show the scope's item and step, and the window is repainted at once.
    void Refresh(bool timersOnly) override;

private:
    /// Repaints the native window now.
    void RedrawNow();

    QProgressCtrl* m_bar;      // 1105; null when the resource gave none
    QStaticText* m_counter;    // 1003; null likewise
    QStaticText* m_escapeHint; // 1110; null likewise
};
