#pragma once

#include <cstdint>
#include <span>

/// One bitmap resource: the bytes of a PNG file compiled into the program.
struct BitmapResource
{
    int id = 0;
    std::span<const std::uint8_t> png;
};

/// The program's bitmap resources by identifier. The table is compiled in; tests may add their
/// own. User-interface thread only.
class BitmapResources
{
public:
    /// The toggle image list: four 16 x 16 images from this identifier on, one per display
    /// state of a toggle with a default (default yes, yes, no, default no).
    static constexpr int kToggleImages = 9201;

    /// The PNG bytes of the bitmap with that identifier; empty when there is none.
    [[nodiscard]] static std::span<const std::uint8_t> Find(int identifier);
    /// Adds a bitmap (its bytes not owned; they must outlive its use); one added later wins
    /// over an earlier one and over the compiled-in table.
    static void Add(const BitmapResource& bitmap);
    /// Removes the bitmaps added with that identifier.
    static void Remove(int identifier);
};
