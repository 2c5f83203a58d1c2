#include "platform/NDesktop.h"

#include "base/NString.h"

#include <atomic>
#include <cstdio>

namespace
{
/// Without a display: alerts on the standard error stream, a fixed work area, no theme.
class HeadlessDesktop : public NDesktop
{
public:
    void ShowCriticalAlert(const NBaseString& text) override
    {
        std::fputs("Critical Alert: ", stderr);
        std::fwrite(text.GetText(), 1, std::size_t(text.GetLength()), stderr);
        std::fputs("\n", stderr);
    }
    void Beep() override {}
    // A common screen size, so that window placement has somewhere to go.
    QRect GetWorkArea() override { return QRect(0, 0, 1023, 767); }
    bool GetThemeColorName(NString& out) override
    {
        out.Clear();
        return false;
    }
};

constinit std::atomic<NDesktop*> s_desktop{nullptr};
} // namespace

void NDesktop::GetButtonColors(QColor& face, QColor& highlight, QColor& shadow)
{
    face = QColor(240, 240, 240);
    highlight = QColor(255, 255, 255);
    shadow = QColor(160, 160, 160);
}

std::vector<QRect> NDesktop::GetWorkAreas()
{
    return {GetWorkArea()};
}

NDesktop& NDesktop::Get()
{
    if (NDesktop* desktop = s_desktop.load(std::memory_order_acquire))
        return *desktop;
    static HeadlessDesktop headless;
    return headless;
}

NDesktop* NDesktop::Install(NDesktop* desktop)
{
    return s_desktop.exchange(desktop, std::memory_order_acq_rel);
}
