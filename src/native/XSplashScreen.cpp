/*
 * Keeps at most one start-up picture on the screen, and draws that picture and the window icon in
 * code. While it shows, s_splash points at the window and s_filter sees events ahead of their
 * handlers; Forget() ends both together, whether a press leads through Close() or the time-out
 * destroys the window. A closing key leaves s_closingKey set until TakeClosingKey() reads it.
 */
#include "native/XSplashScreen.h"

#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/graphics.h>
#include <wx/region.h>
#include <wx/splash.h>

namespace
{
const wxColour kTransparent(255, 0, 255);

/// Closes the splash on any key or button pressed while it shows.
class SplashFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override;
};

wxSplashScreen* s_splash = nullptr; // not owned: it destroys itself
SplashFilter s_filter;
bool s_filterAdded = false;
bool s_closingKey = false;

void Forget()
{
    s_splash = nullptr;
    // wx expects a filter it removes to be in its list, so the flag guards the call.
    if (s_filterAdded)
    {
        wxEvtHandler::RemoveFilter(&s_filter);
        s_filterAdded = false;
    }
}

int SplashFilter::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // One key press can arrive as a char hook and then as a key down: the first closes the splash,
    // the second finds s_splash null.
    const bool key = type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN;
    if (s_splash != nullptr &&
        (key || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN))
    {
        if (key)
            s_closingKey = true;
        XSplashScreen::Close();
    }
    return Event_Skip;
}
} // namespace

void XSplashScreen::ShowSplashScreen(wxWindow* parent, const wxBitmap& bitmap, int timeoutMs)
{
    if (s_splash != nullptr || !bitmap.IsOk())
        return;
    s_splash =
        new wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, timeoutMs, parent,
                           wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxFRAME_SHAPED);
    (void)s_splash->SetShape(wxRegion(bitmap, kTransparent));
    s_splash->Bind(wxEVT_DESTROY,
                   [](wxWindowDestroyEvent& event)
                   {
                       event.Skip();
                       // Destroy events of child windows propagate up to here too, and a splash
                       // ended by Close() is destroyed when s_splash no longer points at it;
                       // neither may clear the state.
                       if (event.GetEventObject() == s_splash)
                           Forget();
                   });
    wxEvtHandler::AddFilter(&s_filter);
    s_filterAdded = true;
}

bool XSplashScreen::IsShown()
{
    return s_splash != nullptr;
}

void XSplashScreen::Close()
{
    if (s_splash == nullptr)
        return;
    // The copy is needed because Forget() clears s_splash; forgetting first makes IsShown() false
    // at once.
    wxSplashScreen* splash = s_splash;
    Forget();
    splash->Hide();
    (void)splash->Destroy();
}

bool XSplashScreen::TakeClosingKey()
{
    const bool taken = s_closingKey;
    s_closingKey = false;
    return taken;
}

wxBitmap XSplashScreen::MakeSplashBitmap(const wxString& version)
{
    constexpr int kWidth = 420;
    constexpr int kHeight = 240;
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(kTransparent));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(24, 52, 92)));
    dc.DrawRoundedRectangle(0, 0, kWidth, kHeight, 14);
    // A spectrum's peaks across the lower part.
    dc.SetPen(wxPen(wxColour(120, 200, 255), 2));
    const int peaks[] = {20, 70, 35, 110, 50, 25, 90, 40, 60, 30, 80, 20, 45};
    const int base = kHeight - 30;
    for (std::size_t i = 0; i < std::size(peaks); ++i)
    {
        const int x = 40 + int(i) * 27;
        dc.DrawLine(x, base, x, base - peaks[i]);
    }
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(36).Bold().Family(wxFONTFAMILY_SWISS)));
    dc.DrawText("Spexia", 36, 30);
    dc.SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS)));
    dc.DrawText(version, 40, 88);
    // The bitmap has to leave the device context before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxBitmap XSplashScreen::MakeProgramIcon(int size)
{
    wxBitmap bitmap(size, size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(24, 52, 92)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(120, 200, 255), std::max(1, size / 16)));
    const int base = size - size / 8;
    const int heights[] = {3, 7, 4, 8, 5};
    for (int i = 0; i < 5; ++i)
    {
        // For size 32 the base is 28, the lines stand at x = 4, 10, 16, 23 and 29, and the tallest
        // is 8 * 32 / 10 = 25 pixels high.
        const int x = size / 8 + i * size / 5;
        dc.DrawLine(x, base, x, base - heights[i] * size / 10);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
