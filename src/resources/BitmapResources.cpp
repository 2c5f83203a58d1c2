#include "resources/BitmapResources.h"

#include <algorithm>
#include <vector>

// The tables of each group of bitmaps.
const std::vector<BitmapResource>& CommandBitmaps();
const std::vector<BitmapResource>& ToggleBitmaps();

namespace
{

// The compiled-in bitmaps.
const std::vector<BitmapResource>& ProgramBitmaps()
{
    static const std::vector<BitmapResource> bitmaps = []
    {
        std::vector<BitmapResource> all = CommandBitmaps();
        all.insert(all.end(), ToggleBitmaps().begin(), ToggleBitmaps().end());
        return all;
    }();
    return bitmaps;
}

std::vector<BitmapResource>& AddedBitmaps()
{
    static std::vector<BitmapResource> bitmaps;
    return bitmaps;
}

} // namespace

std::span<const std::uint8_t> BitmapResources::Find(int identifier)
{
    const auto& added = AddedBitmaps();
    for (auto it = added.rbegin(); it != added.rend(); ++it)
    {
        if (it->id == identifier)
            return it->png;
    }
    for (const BitmapResource& bitmap : ProgramBitmaps())
    {
        if (bitmap.id == identifier)
            return bitmap.png;
    }
    return {};
}

void BitmapResources::Add(const BitmapResource& bitmap)
{
    AddedBitmaps().push_back(bitmap);
}

void BitmapResources::Remove(int identifier)
{
    auto& added = AddedBitmaps();
    added.erase(std::remove_if(added.begin(), added.end(),
                               [identifier](const BitmapResource& bitmap)
                               { return bitmap.id == identifier; }),
                added.end());
}
