#include "native/XCommandBitmaps.h"

#include "command/CommandIcons.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "resources/BitmapResources.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cctype>
#include <string>
#include <unordered_map>

namespace
{
constexpr int kSide = 16;

/// The toolkit's picture of the icon's role, where it has one.
wxArtID ArtOf(int icon)
{
    static const std::unordered_map<int, wxArtID> roles = {
        {307, wxART_FOLDER_OPEN},  {309, wxART_UNDO},         {311, wxART_DELETE},
        {313, wxART_CLOSE},        {321, wxART_INFORMATION},  {331, wxART_FILE_OPEN},
        {335, wxART_PRINT},        {337, wxART_REDO},         {342, wxART_FILE_SAVE},
        {349, wxART_UNDO},         {379, wxART_HELP_BOOK},    {387, wxART_ADD_BOOKMARK},
        {388, wxART_DEL_BOOKMARK}, {411, wxART_GO_BACK},      {413, wxART_GO_FORWARD},
        {414, wxART_REDO},         {419, wxART_DELETE},       {420, wxART_PLUS},
        {421, wxART_DELETE},       {422, wxART_DELETE},       {423, wxART_PLUS},
        {424, wxART_PRINT},        {425, wxART_CLOSE},        {426, wxART_PRINT},
        {614, wxART_NEW_DIR},      {648, wxART_COPY},         {649, wxART_FILE_SAVE_AS},
        {650, wxART_COPY},         {651, wxART_FILE_SAVE_AS}, {669, wxART_FILE_OPEN},
        {670, wxART_PLUS},         {671, wxART_DELETE},       {672, wxART_EDIT},
        {686, wxART_REPORT_VIEW},  {687, wxART_REPORT_VIEW},  {688, wxART_REPORT_VIEW},
    };
    const auto found = roles.find(icon);
    return found != roles.end() ? found->second : wxArtID();
}

/// A tile of our own with the initials of the command's name, coloured by its icon.
wxBitmap MakeTile(int icon, const std::string& name)
{
    std::string initials;
    bool wordStart = true;
    for (const char c : name)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && wordStart && initials.size() < 2)
            initials += char(std::toupper(static_cast<unsigned char>(c)));
        wordStart = std::isalnum(static_cast<unsigned char>(c)) == 0;
    }
    const unsigned hue = unsigned(icon) * 2654435761u;
    wxBitmap bitmap(kSide, kSide, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(
        wxBrush(wxColour(40 + (hue >> 8) % 120, 60 + (hue >> 16) % 120, 90 + (hue >> 24) % 120)));
    dc.DrawRoundedRectangle(0, 0, kSide, kSide, 3);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(initials.size() > 1 ? 6 : 8).Bold()));
    const wxSize extent = dc.GetTextExtent(initials);
    dc.DrawText(initials, (kSide - extent.x) / 2, (kSide - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}
} // namespace

wxBitmap XCommandBitmaps::Get(int number)
{
    const int icon = CommandIcons::Find(number);
    if (icon < 0)
        return wxBitmap();
    wxBitmap bitmap = GetResource(icon);
    if (bitmap.IsOk())
        return bitmap;
    // Never destroyed, as the resource cache.
    static auto& pictures = *new std::unordered_map<int, wxBitmap>;
    const auto found = pictures.find(icon);
    if (found != pictures.end())
        return found->second;
    const wxArtID art = ArtOf(icon);
    if (!art.empty())
        bitmap = wxArtProvider::GetBitmap(art, wxART_MENU, wxSize(kSide, kSide));
    if (!bitmap.IsOk())
    {
        const NCmd* command = NCommandManager::Instance().FindCommand(number);
        bitmap = MakeTile(icon, command != nullptr ? command->GetName().GetName().GetText() : "");
    }
    pictures.emplace(icon, bitmap);
    return bitmap;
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
