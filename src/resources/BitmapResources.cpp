/*
 * Finds PNG images by identifier in two lists: one joined from the compiled-in groups on first
 * use, and one that Add and Remove change at run time. Find looks through the added list first, so
 * an added bitmap hides a compiled-in one until it is removed. Both lists hold views of the image
 * bytes and never copy them.
 */
#include "resources/BitmapResources.h"

#include <algorithm>
#include <vector>

// The compiled-in groups of bitmaps; the commands' pictures are drawings (CommandPictograms).
const std::vector<BitmapResource>& ToggleBitmaps();
const std::vector<BitmapResource>& TreeImages();
const std::vector<BitmapResource>& CombineBitmaps();
const std::vector<BitmapResource>& HistoryImages();
const std::vector<BitmapResource>& SheetIcons();

namespace
{

// The compiled-in bitmaps.
const std::vector<BitmapResource>& ProgramBitmaps()
{
    // The function-local static is built once, on the first call, and later calls return the same
    // vector. Joining the groups copies identifiers and spans, not the PNG bytes.
    static const std::vector<BitmapResource> bitmaps = []
    {
        // A copy of the first group, so appending the others leaves that group's own vector as it
        // was.
        std::vector<BitmapResource> all = ToggleBitmaps();
        const std::vector<BitmapResource>& tree = TreeImages();
        all.insert(all.end(), tree.begin(), tree.end());
        const std::vector<BitmapResource>& combine = CombineBitmaps();
        all.insert(all.end(), combine.begin(), combine.end());
        const std::vector<BitmapResource>& history = HistoryImages();
        all.insert(all.end(), history.begin(), history.end());
        const std::vector<BitmapResource>& sheets = SheetIcons();
        all.insert(all.end(), sheets.begin(), sheets.end());
        return all;
    }();
    return bitmaps;
}

// The list is created on first use, so Add works even when called while other static objects are
// still being constructed.
std::vector<BitmapResource>& AddedBitmaps()
{
    static std::vector<BitmapResource> bitmaps;
    return bitmaps;
}

} // namespace

// The returned span points at the image bytes, not into either vector, so it remains usable when a
// later Add makes the list grow.
std::span<const std::uint8_t> BitmapResources::Find(int identifier)
{
    const auto& added = AddedBitmaps();
    // Goes backwards so that the bitmap added last is found first.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
    {
        if (it->id == identifier)
            return it->png;
    }
    // Goes forwards, so if two groups shared an identifier, the group joined earlier would win.
    for (const BitmapResource& bitmap : ProgramBitmaps())
    {
        if (bitmap.id == identifier)
            return bitmap.png;
    }
    return {};
}

// Does not check for an existing entry: an earlier bitmap with the same identifier stays in the
// list behind the new one.
void BitmapResources::Add(const BitmapResource& bitmap)
{
    AddedBitmaps().push_back(bitmap);
}

// Drops every added bitmap with this identifier, not just the newest, so Find then gives the
// compiled-in one again, if there is one. An identifier that was never added changes nothing.
void BitmapResources::Remove(int identifier)
{
    auto& added = AddedBitmaps();
    added.erase(std::remove_if(added.begin(), added.end(),
                               [identifier](const BitmapResource& bitmap)
                               { return bitmap.id == identifier; }),
                added.end());
}
