#include "native/XCommandBitmaps.h"

#include "BitmapPixels.h"
#include "TestPngs.h"
#include "command/CommandIcons.h"
#include "resources/BitmapResources.h"
#include "resources/CommandPictograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
/// Whether some opaque pixel is as dark as the pictograms' outline.
bool HasOutline(const std::vector<std::uint8_t>& rgba)
{
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] >= 192 && rgba[i] <= 0x50 && rgba[i + 1] <= 0x50 && rgba[i + 2] <= 0x50)
            return true;
    return false;
}

// Every pictogram draws at the menus' and at the main toolbars' size, with the common outline,
// and no two look alike: each is a picture a user can tell from the others.
TEST(XCommandBitmapsGui, EveryPictogramDrawsAVisibleImageUnlikeTheOthers)
{
    std::vector<std::vector<std::uint8_t>> drawn;
    std::vector<int> ids;
    for (const CommandPictogram& pictogram : CommandPictograms::All())
    {
        for (const int side : {16, 24})
        {
            const wxBitmap bitmap = XCommandBitmaps::GetResource(pictogram.id, side);
            ASSERT_TRUE(bitmap.IsOk()) << pictogram.id;
            EXPECT_EQ(bitmap.GetSize(), wxSize(side, side)) << pictogram.id;
            // A toolbar draws an image at its logical size.
            EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(side, side)) << pictogram.id;
            const std::vector<std::uint8_t> rgba = RgbaOf(bitmap);
            EXPECT_GE(CountOpaque(rgba), side * side / 8) << pictogram.id << " at " << side;
            EXPECT_GE(CountColours(rgba), 2) << pictogram.id << " at " << side;
            if (side == 16)
            {
                EXPECT_TRUE(HasOutline(rgba)) << pictogram.id;
                drawn.push_back(rgba);
                ids.push_back(pictogram.id);
            }
        }
    }
    ASSERT_GE(drawn.size(), 100u);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << ids[i] << " looks like " << ids[j];
}

// A standard command shows the theme's icon; where the theme lacks it, the program's own
// pictogram, never an empty image.
TEST(XCommandBitmapsGui, AnIconTheThemeLacksFallsBackToTheOwnPictogram)
{
    const CommandPictogram* save = CommandPictograms::Find(306);
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->themeName, "document-save");
    const std::vector<std::uint8_t> own = RgbaOf(XCommandBitmaps::GetResource(306, 16));

    const wxBitmap missing = XCommandBitmaps::FromTheme("no-such-icon-in-any-theme", 306, 16);
    ASSERT_TRUE(missing.IsOk());
    EXPECT_EQ(RgbaOf(missing), own);

    const wxBitmap themed = XCommandBitmaps::FromTheme(save->themeName, 306, 24);
    ASSERT_TRUE(themed.IsOk());
    EXPECT_EQ(themed.GetSize(), wxSize(24, 24));
    EXPECT_NE(RgbaOf(themed), RgbaOf(XCommandBitmaps::GetResource(306, 24)))
        << "the desktop's icon theme (adwaita-icon-theme, scripts/setup.sh) has document-save";
}

// A command takes its icon's picture: the theme's for a standard one, the pictogram for the
// program's own, a bitmap resource of that identifier before either; no icon, no picture.
TEST(XCommandBitmapsGui, ACommandShowsThePictureOfItsIcon)
{
    constexpr int kStandard = 990601, kOwn = 990602, kResource = 990603, kNone = 990604;
    constexpr int kResourceIcon = 990605;
    CommandIcons::Set(kStandard, 331);
    CommandIcons::Set(kOwn, 485);
    CommandIcons::Set(kResource, kResourceIcon);
    const std::vector<std::uint8_t> png = MakePng(200, 30, 30);
    BitmapResources::Add({kResourceIcon, png});

    EXPECT_EQ(RgbaOf(XCommandBitmaps::Get(kStandard, 16)),
              RgbaOf(XCommandBitmaps::FromTheme("document-open", 331, 16)));
    EXPECT_EQ(RgbaOf(XCommandBitmaps::Get(kOwn, 24)),
              RgbaOf(XCommandBitmaps::GetResource(485, 24)));
    const wxBitmap resource = XCommandBitmaps::Get(kResource, 16);
    ASSERT_TRUE(resource.IsOk());
    EXPECT_EQ(RgbaOf(resource)[4 * 20], 200) << "the resource's red";
    EXPECT_EQ(XCommandBitmaps::Get(kResource, 24).GetSize(), wxSize(24, 24));
    EXPECT_FALSE(XCommandBitmaps::Get(kNone, 16).IsOk());

    BitmapResources::Remove(kResourceIcon);
}
} // namespace
