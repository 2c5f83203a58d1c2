/*
 * Carries out the desktop services through wxWidgets, each call standing on its own. The two
 * work-area queries ask wxDisplay anew, so a changed display set shows at the next call.
 */
#include "native/XDesktop.h"

#include "base/NString.h"
#include "native/XText.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>

void XDesktop::ShowCriticalAlert(const NBaseString& text)
{
    // First on the error stream: the box may not be able to show, and scripts read the stream.
    std::fputs("Critical Alert: ", stderr);
    // Written by length, so a null character inside the text does not cut the message short.
    std::fwrite(text.GetText(), 1, std::size_t(text.GetLength()), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    wxSafeShowMessage("Critical Alert", ToWxString(text));
}

void XDesktop::Beep()
{
    wxBell();
}

QRect XDesktop::GetWorkArea()
{
    int index = 0;
    if (wxTheApp != nullptr && wxTheApp->GetTopWindow() != nullptr)
        index = wxDisplay::GetFromWindow(wxTheApp->GetTopWindow());
    // A window that lies on no display gives wxNOT_FOUND; the first display then stands in.
    const wxRect area = wxDisplay(unsigned(index == wxNOT_FOUND ? 0 : index)).GetClientArea();
    // The edges are inclusive: x 0 and width 1920 give a right edge of 1919.
    return QRect(area.GetLeft(), area.GetTop(), area.GetRight(), area.GetBottom());
}

std::vector<QRect> XDesktop::GetWorkAreas()
{
    std::vector<QRect> areas;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
    {
        const wxRect area = wxDisplay(i).GetClientArea();
        areas.emplace_back(area.GetLeft(), area.GetTop(), area.GetRight(), area.GetBottom());
    }
    // Callers get at least one rectangle, even when no display is counted.
    if (areas.empty())
        areas.push_back(GetWorkArea());
    return areas;
}

bool XDesktop::GetThemeColorName(NString& out)
{
    out.Clear();
    return false;
}

void XDesktop::GetButtonColors(QColor& face, QColor& highlight, QColor& shadow)
{
    const auto convert = [](const wxColour& colour)
    { return QColor(colour.Red(), colour.Green(), colour.Blue()); };
    face = convert(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    highlight = convert(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    shadow = convert(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
}
