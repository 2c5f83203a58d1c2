#include "app/StatusBarApplicationGalvora.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "command/CommandHost.h"
#include "ui/QStatusBarPeer.h"

namespace
{
constexpr int kFirstCursorPane = 4;
} // namespace

StatusBarApplicationGalvora::StatusBarApplicationGalvora(QStatusBarPeer& bar) : m_bar(bar)
{
    m_bar.SetHoverHandler([this] { UpdateTooltips(); });
    ClearAllPanes();
}

void StatusBarApplicationGalvora::SetPaneText(int index, const NBaseString& text)
{
    if (index < 0 || index >= kPaneCount || index >= m_bar.GetPaneCount())
        return;
    m_bar.SetPane(index, text, index == kPaneCount - 1 || !text.IsEmpty());
}

void StatusBarApplicationGalvora::ClearPane(int index)
{
    SetPaneText(index, NString());
}

void StatusBarApplicationGalvora::ClearAllPanes()
{
    for (int i = 0; i < kPaneCount; ++i)
        ClearPane(i);
}

void StatusBarApplicationGalvora::ClearCursorPanes()
{
    ClearPane(kFirstCursorPane);
    ClearPane(kFirstCursorPane + 1);
}

void StatusBarApplicationGalvora::SetCounters(int runs, int peaks, int matches, int annotations)
{
    SetPaneText(0, NString(NStr("MS-Runs "), NNumberStr(runs, 0)));
    SetPaneText(1, NString(NStr("Peaks "), NNumberStr(peaks, 0)));
    SetPaneText(2, NString(NStr("Matches "), NNumberStr(matches, 0)));
    SetPaneText(3, NString(NStr("Annotations "), NNumberStr(annotations, 0)));
}

void StatusBarApplicationGalvora::UpdateCounters()
{
    m_stale = false;
    // Sheets, their panes and what they select come with the image area; until then there is
    // never a current sheet to count.
    if (CommandHost::Get().GetCurrentSheet() == nullptr)
        ClearAllPanes();
}

void StatusBarApplicationGalvora::UpdateTooltips()
{
    // Without a current sheet the four details stay empty.
    for (int i = 0; i < 4; ++i)
        m_bar.SetPaneTooltip(i, NString());
}

void StatusBarApplicationGalvora::UpdateIfStale()
{
    if (m_stale)
        UpdateCounters();
}
