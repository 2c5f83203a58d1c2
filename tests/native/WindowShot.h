#pragma once

#include "native/XWindowPeer.h"
#include "ui/QWindow.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <filesystem>

/// Writes what the client panel of window shows as a PNG file; false when it was not written.
inline bool SaveClientShot(const QWindow& window, const std::filesystem::path& file)
{
    wxPanel* panel = static_cast<XWindowPeer*>(window.GetPeer())->GetClientPanel();
    const wxSize size = panel->GetClientSize();
    wxBitmap shot(size.x, size.y, 24);
    {
        wxClientDC source(panel);
        wxMemoryDC memory(shot);
        (void)memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return shot.ConvertToImage().SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG);
}
