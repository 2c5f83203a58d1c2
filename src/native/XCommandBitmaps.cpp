#include "native/XCommandBitmaps.h"

#include "command/CommandIcons.h"
#include "resources/BitmapResources.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <unordered_map>

wxBitmap XCommandBitmaps::Get(int number)
{
    const int icon = CommandIcons::Find(number);
    return icon >= 0 ? GetResource(icon) : wxBitmap();
}

wxBitmap XCommandBitmaps::GetResource(int identifier)
{
    // Never destroyed: bitmaps must not outlive the toolkit's clean-up at exit.
    static auto& cache = *new std::unordered_map<int, wxBitmap>;
    const auto found = cache.find(identifier);
    if (found != cache.end())
        return found->second;
    wxBitmap bitmap;
    const auto png = BitmapResources::Find(identifier);
    if (!png.empty())
    {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        wxMemoryInputStream stream(png.data(), png.size());
        wxImage image;
        // A damaged resource shows no image rather than a toolkit message box.
        const wxLogNull quiet;
        if (image.LoadFile(stream, wxBITMAP_TYPE_PNG))
            bitmap = wxBitmap(image);
    }
    cache.emplace(identifier, bitmap);
    return bitmap;
}
