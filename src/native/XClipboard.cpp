#include "native/XClipboard.h"

#include "base/QBusyState.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "native/XText.h"
#include "native/XWxBitmap.h"
#include "view/NBaseView.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>

namespace
{
/// Replaces the clipboard's content with data (taken over in every case); true when placed.
bool Place(wxDataObject* data)
{
    wxClipboard* clipboard = wxTheClipboard;
    if (!clipboard->Open())
    {
        delete data;
        return false;
    }
    clipboard->Clear();
    const bool placed = clipboard->SetData(data);
    clipboard->Close();
    // Hands the data to a running clipboard manager; without one it stays ours until exit.
    if (placed)
        (void)clipboard->Flush();
    return placed;
}
} // namespace

bool CopyViewAreaToClipboard(NBaseView& view, const QRect& area)
{
    QBusyState busy;
    XPixelBuffer target;
    QRect exportArea;
    if (!RenderExportArea(view, area, target, exportArea))
        return false;
    const wxBitmap bitmap = ToWxBitmap(target);
    if (!bitmap.IsOk())
        return false;
    // The toolkit offers clipboard bitmaps as PNG.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return Place(new wxBitmapDataObject(bitmap));
}

bool CopyPaneAreaToClipboard(NBaseView& view, const QRect& modelArea)
{
    QRect area = view.ModelToViewRect(modelArea);
    area.Inset(1, 1);
    return CopyViewAreaToClipboard(view, area);
}

bool CopyTextToClipboard(const NBaseString& text)
{
    return Place(new wxTextDataObject(ToWxString(text)));
}
