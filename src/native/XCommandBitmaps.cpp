#include "native/XCommandBitmaps.h"

#include "command/CommandIcons.h"
#include "resources/BitmapResources.h"
#include "resources/CommandPictograms.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <map>
#include <string>
#include <utility>

namespace
{
/// The images made so far by identifier and side. Never destroyed: bitmaps must not outlive the
/// toolkit's clean-up at exit.
using Cache = std::map<std::pair<int, int>, wxBitmap>;

Cache& ResourceCache()
{
    static auto& cache = *new Cache;
    return cache;
}

Cache& CommandCache()
{
    static auto& cache = *new Cache;
    return cache;
}

wxBitmap Square(const wxBitmap& bitmap, int side)
{
    if (!bitmap.IsOk() || bitmap.GetSize() == wxSize(side, side))
        return bitmap;
    return wxBitmap(bitmap.ConvertToImage().Scale(side, side, wxIMAGE_QUALITY_BICUBIC));
}

/// The bitmap resource with that identifier; not OK when missing or damaged.
wxBitmap DecodeResource(int identifier)
{
    const auto png = BitmapResources::Find(identifier);
    if (png.empty())
        return wxBitmap();
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png.data(), png.size());
    wxImage image;
    // A damaged resource shows no image rather than a toolkit message box.
    const wxLogNull quiet;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

wxBitmap DrawPictogram(const CommandPictogram& pictogram, int side)
{
    // The drawing is parsed from a copy: the parser writes into its text. Drawn at its default
    // size, the image has the scale of the screen's pixels, not of the drawing's grid.
    const std::string svg(pictogram.svg);
    const wxSize size(side, side);
    return wxBitmapBundle::FromSVG(svg.c_str(), size).GetBitmap(size);
}
} // namespace

wxBitmap XCommandBitmaps::Get(int number, int side)
{
    const int icon = CommandIcons::Find(number);
    if (icon < 0)
        return wxBitmap();
    Cache& cache = CommandCache();
    const auto found = cache.find({icon, side});
    if (found != cache.end())
        return found->second;
    // A resource of the program's own wins; else the theme's picture of a standard command.
    wxBitmap bitmap = Square(DecodeResource(icon), side);
    if (!bitmap.IsOk())
    {
        const CommandPictogram* pictogram = CommandPictograms::Find(icon);
        bitmap = pictogram != nullptr && !pictogram->themeName.empty()
                     ? FromTheme(pictogram->themeName, icon, side)
                     : GetResource(icon, side);
    }
    cache.emplace(std::make_pair(icon, side), bitmap);
    return bitmap;
}

wxBitmap XCommandBitmaps::GetResource(int identifier, int side)
{
    Cache& cache = ResourceCache();
    const auto found = cache.find({identifier, side});
    if (found != cache.end())
        return found->second;
    wxBitmap bitmap;
    if (!BitmapResources::Find(identifier).empty())
        bitmap = Square(DecodeResource(identifier), side);
    else if (const CommandPictogram* pictogram = CommandPictograms::Find(identifier))
        bitmap = DrawPictogram(*pictogram, side);
    cache.emplace(std::make_pair(identifier, side), bitmap);
    return bitmap;
}

wxBitmap XCommandBitmaps::FromTheme(std::string_view name, int identifier, int side)
{
    wxBitmap bitmap;
    {
        // An icon the theme lacks is no message for the user.
        const wxLogNull quiet;
        bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(name.data(), name.size()),
                                          wxART_TOOLBAR, wxSize(side, side));
    }
    return bitmap.IsOk() ? Square(bitmap, side) : GetResource(identifier, side);
}
