/*
 * Builds a small always-on-top notice frame from a message text, and restyles an existing window
 * with a bold control and a picture. ShowUpdatePopup takes the raw UTF-8 bytes, lets
 * DownloadAddress cut the link out of them, and hands both to a PopupFrame, which lays itself out
 * in its constructor. ApplyNativeNoticeLook shares no state with the popup; it reaches its
 * controls through their peers and gets the picture from DecodeBitmap.
 */
#include "native/XUpdatePopup.h"

#include "base/NString.h"
#include "resources/BitmapResources.h"
#include "native/XCommandBitmaps.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "ui/QBaseWindow.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/ShellServices.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <string>

namespace
{
/// The line after "you can download it at :" in the popup's text.
std::string DownloadAddress(const std::string& text)
{
    const std::string marker = "\nyou can download it at :\n";
    const std::size_t at = text.find(marker);
    // No marker gives an empty address, which IsWebAddress then rejects, so the popup gets no
    // link.
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = at + marker.size();
    // With no closing newline, find gives npos and the huge count makes substr stop at the end of
    // the text. "A\nyou can download it at :\nxyz\nB" gives "xyz".
    return text.substr(start, text.find('\n', start) - start);
}

/// The bitmap resource at its own size; not OK when there is none or it is damaged.
wxBitmap DecodeBitmap(int identifier)
{
    const auto png = BitmapResources::Find(identifier);
    if (png.empty())
        return wxBitmap();
    // The handler list is global to wx and owns what is added, so the handler is added just once.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    // The stream reads the bytes in place, so png must outlive it.
    wxMemoryInputStream stream(png.data(), png.size());
    wxImage image;
    // Silences wx's log until the return, so a damaged image shows the user no error message.
    const wxLogNull quiet;
    return image.LoadFile(stream, wxBITMAP_TYPE_PNG) ? wxBitmap(image) : wxBitmap();
}

bool IsWebAddress(const std::string& address)
{
    std::string lower = address;
    // Going through unsigned char matters: std::tolower is undefined for negative char values,
    // which UTF-8 bytes can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // rfind with position 0 can match at the start only, so this is a prefix test.
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Must be created with new, as its close handler calls Destroy, which deletes it.
class PopupFrame : public wxFrame
{
public:
    PopupFrame(wxWindow* parent, const wxString& text, const std::string& link, bool animate,
               int transparency)
        : wxFrame(parent, wxID_ANY, "Web Update", wxDefaultPosition, wxDefaultSize,
                  wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW),
          m_target(std::clamp(transparency, 0, 255)), m_animate(animate)
    {
        SetBackgroundColour(*wxWHITE);
        (void)new wxStaticBitmap(this, wxID_ANY,
                                 XCommandBitmaps::GetResource(XUpdatePopup::kIconResource, 48),
                                 wxPoint(5, 30), wxSize(48, 48));
        auto* caption = new wxStaticText(this, wxID_ANY, "Web Update", wxPoint(120, 10),
                                         wxSize(180, 20));
        caption->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
        auto* body = new wxStaticText(this, wxID_ANY, text, wxPoint(60, 30));
        // The text item grows from 240 x 20 to hold the whole text.
        const wxSize fitted = body->GetBestSize();
        // The layout hangs on w and h. A 300 x 60 text puts the close button at x = 380 and the
        // link at y = 92, in a client area of 400 x 110.
        const int w = std::max(240, fitted.x);
        const int h = std::max(20, fitted.y);
        body->SetSize(w, h);
        auto* close = new wxBitmapButton(
            this, wxID_CLOSE, wxArtProvider::GetBitmap(wxART_CLOSE, wxART_BUTTON, wxSize(16, 16)),
            wxPoint(w + 80, 3), wxSize(18, 16), wxBORDER_NONE);
        close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(true); });
        if (IsWebAddress(link))
            (void)new wxHyperlinkCtrl(this, wxID_ANY, wxString::FromUTF8(link),
                                      wxString::FromUTF8(link), wxPoint(60, 32 + h),
                                      wxSize(w, 16));
        SetClientSize(w + 100, h + 50);
        const wxRect area = wxDisplay(0u).GetClientArea();
        // Read after SetClientSize, so that the outer size, border included, is what gets aligned
        // to the corner.
        const wxSize size = GetSize();
        Move(area.GetRight() - size.x, area.GetBottom() - size.y);
        m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(true); });
        m_fadeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Fade(); });
        // Destroy defers the deletion of a top-level window, so the button handler that called
        // Close can still return into a live frame.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
        if (m_animate && CanSetTransparent())
        {
            (void)SetTransparent(0);
            m_fadeStart = wxGetLocalTimeMillis();
            m_fadeTimer.Start(40);
        }
        else if (m_target < 255 && CanSetTransparent())
            (void)SetTransparent(wxByte(m_target));
        (void)m_closeTimer.StartOnce(XUpdatePopup::kShowMs);
    }

private:
    void Fade()
    {
        const double elapsed = (wxGetLocalTimeMillis() - m_fadeStart).ToDouble();
        const double share = std::min(1.0, elapsed / XUpdatePopup::kFadeMs);
        (void)SetTransparent(wxByte(int(share * m_target)));
        if (share >= 1.0)
            m_fadeTimer.Stop();
    }

    // Final opacity, 0 (invisible) to 255 (opaque), clamped in the constructor.
    int m_target;
    bool m_animate;
    wxLongLong m_fadeStart;
    wxTimer m_closeTimer{this};
    wxTimer m_fadeTimer{this};
};
} // namespace

void XUpdatePopup::ShowUpdatePopup(QBaseWindow* parent, const NBaseString& text, bool animate,
                                   int transparency)
{
    // A negative length counts as empty; cast directly to size_t it would become enormous.
    const std::string all(text.GetText(), std::size_t(std::max(text.GetLength(), 0)));
    wxWindow* owner = parent != nullptr ? XWindowPeer::GetNativeWindow(parent) : nullptr;
    // No pointer is kept: the frame goes when it is closed, or with its owner if that is destroyed
    // first.
    auto* frame = new PopupFrame(owner, wxString::FromUTF8(all), DownloadAddress(all), animate,
                                 transparency);
    frame->ShowWithoutActivating();
}

void ApplyNativeNoticeLook(QBaseWindow& window, int boldControl, int pictureControl,
                           int bitmapResource)
{
    wxWindow* native = XWindowPeer::GetNativeWindow(&window);
    if (native == nullptr)
        return;
    native->SetBackgroundColour(*wxWHITE);
    for (wxWindow* child : native->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) != nullptr ||
            dynamic_cast<wxStaticBitmap*>(child) != nullptr)
            child->SetBackgroundColour(*wxWHITE);
    // A missing control or peer skips just this step. The font is the system's default in bold,
    // not a bold form of the control's own.
    if (QControl* control = window.FindControl(boldControl))
        if (QControlPeer* peer = control->GetPeer())
            if (auto* text = static_cast<wxWindow*>(peer->GetNativeWindow()))
                text->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
    // GetNativeWindow answers a void* made from a wxWindow*, so it must be cast back to exactly
    // that type before the dynamic_cast can test for a bitmap control.
    if (QControl* control = window.FindControl(pictureControl))
        if (QControlPeer* peer = control->GetPeer())
            if (auto* picture = dynamic_cast<wxStaticBitmap*>(
                    static_cast<wxWindow*>(peer->GetNativeWindow())))
            {
                const wxBitmap bitmap = DecodeBitmap(bitmapResource);
                // Without a usable resource the control keeps the picture it has.
                if (bitmap.IsOk())
                    picture->SetBitmap(bitmap);
            }
    native->Refresh();
}
