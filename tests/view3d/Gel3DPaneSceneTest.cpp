#include "view3d/Gel3DPane.h"

#include "EglSurface.h"
#include "Pane3DWorld.h"
#include "native/TextRaster.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "view/GlobalColorTable.h"
#include "view3d/Gel3DPaneLayout.h"
#include "view3d/RenderImage3D.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
using Rgb = std::array<int, 3>;

/// The pane drawn off screen on a 600 x 400 pbuffer.
class OffScreenPane : public Pane3DWorld
{
protected:
    OffScreenPane() : m_surface(600, 400)
    {
        m_peers.surface = &m_surface;
        m_savedGlyphs = QGlyphRaster::Install(&m_glyphs);
    }
    ~OffScreenPane() override
    {
        SetPane(nullptr);
        (void)QGlyphRaster::Install(m_savedGlyphs);
    }

    /// The colour at a pane pixel (y down) of the last frame.
    Rgb PixelAt(int x, int y)
    {
        unsigned char rgb[3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, 399 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    static Rgb Of(const QColor& colour) { return {colour.red, colour.green, colour.blue}; }

    EglSurface m_surface;
    TextRaster m_glyphs;
    QGlyphRaster* m_savedGlyphs = nullptr;
};

constexpr Rgb kBlack{0, 0, 0};
} // namespace

TEST_F(OffScreenPane, DrawsARunInEachCellWithSeparatorsBetween)
{
    Sheet* sheet = MakeSheet({"A:a", "A:b", "B:c"});
    sheet->SetGridSize(0, 0);
    AddRampRun("a", 32, 24, 0, 60000);
    AddRampRun("b", 32, 24, 0, 60000);
    AddRampRun("c", 32, 24, 0, 60000);
    Pane().SetCurrentRun(nullptr);
    Pane().NormaliseHeights();
    Pane().UpdateSizeMode();
    Pane().SetShowAxes(false);
    Pane().RenderFrame();
    ASSERT_TRUE(Pane().IsCurrentScene());
    EXPECT_EQ(m_surface.swaps, 1);

    const Rgb background{146, 178, 226};
    // Between the stacks' columns, 3 pixels of black from top to bottom.
    for (const int y : {20, 150, 250, 390})
    {
        SCOPED_TRACE(y);
        EXPECT_NE(PixelAt(298, y), kBlack);
        EXPECT_EQ(PixelAt(299, y), kBlack);
        EXPECT_EQ(PixelAt(300, y), kBlack);
        EXPECT_EQ(PixelAt(301, y), kBlack);
        EXPECT_NE(PixelAt(302, y), kBlack);
    }
    // Between the rows, one pixel across the whole pane.
    for (const int x : {20, 150, 450, 590})
    {
        SCOPED_TRACE(x);
        EXPECT_NE(PixelAt(x, 199), kBlack);
        EXPECT_EQ(PixelAt(x, 200), kBlack);
        EXPECT_NE(PixelAt(x, 201), kBlack);
    }
    // A run at the centre of each cell; the background in the empty one.
    EXPECT_NE(PixelAt(150, 100), background);
    EXPECT_NE(PixelAt(150, 300), background);
    EXPECT_NE(PixelAt(450, 100), background);
    EXPECT_EQ(PixelAt(450, 300), background);
    EXPECT_EQ(PixelAt(550, 380), background);

    // Exported: the same frame copied into the off-screen target.
    XPixelBuffer exported;
    RenderViewInto(exported, Pane(), QRect(0, 0, 599, 399));
    ASSERT_EQ(exported.GetWidth(), 600);
    const auto at = [&](int x, int y)
    {
        const std::uint32_t p = exported.Get(x, y);
        return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    };
    EXPECT_EQ(at(300, 150), kBlack);
    EXPECT_EQ(at(150, 200), kBlack);
    EXPECT_EQ(at(450, 300), background);
    EXPECT_EQ(at(150, 100), PixelAt(150, 100));

    // Stacked: the current run over the whole pane, no separators.
    Pane().SetStacked(true);
    Pane().RenderFrame();
    EXPECT_NE(PixelAt(300, 200), kBlack);
    EXPECT_EQ(PixelAt(5, 200), background);
}

TEST_F(OffScreenPane, WithoutRunsShowsWhyOnItsBackground)
{
    MakeSheet({"A:a"});
    Pane().RenderFrame();
    ASSERT_TRUE(m_surface.MakeCurrent());
    EXPECT_EQ(PixelAt(2, 2), Of(GlobalColorTable::Get(64)));
    EXPECT_EQ(PixelAt(590, 390), Of(GlobalColorTable::Get(64)));
    // The text's box in colour 44, the text in 15 (no focus).
    bool box = false;
    bool text = false;
    for (int x = 10; x < 200; ++x)
        for (int y = 10; y < 24; ++y)
        {
            box = box || PixelAt(x, y) == Of(GlobalColorTable::Get(44));
            text = text || PixelAt(x, y) == Of(GlobalColorTable::Get(15));
        }
    EXPECT_TRUE(box);
    EXPECT_TRUE(text);

    // With the keyboard focus the text is in colour 1.
    m_peers.last->focused = true;
    Pane().RenderFrame();
    ASSERT_TRUE(m_surface.MakeCurrent());
    bool focusedText = false;
    for (int x = 10; x < 200; ++x)
        for (int y = 10; y < 24; ++y)
            focusedText = focusedText || PixelAt(x, y) == Of(GlobalColorTable::Get(1));
    EXPECT_TRUE(focusedText);
    EXPECT_EQ(RenderImage3D::GetCurrentScene(), nullptr) << "the next scene applies its state";
}

TEST_F(OffScreenPane, WhileUpdatingShowsOnlyTheUpdatingText)
{
    // Colours of their own for the ground, the box and the text.
    struct Restore
    {
        std::array<QColor, 3> saved{GlobalColorTable::Get(64), GlobalColorTable::Get(44),
                                    GlobalColorTable::Get(1)};
        ~Restore()
        {
            GlobalColorTable::Set(64, saved[0]);
            GlobalColorTable::Set(44, saved[1]);
            GlobalColorTable::Set(1, saved[2]);
        }
    } const restore;
    GlobalColorTable::Set(64, QColor(10, 20, 30));
    GlobalColorTable::Set(44, QColor(200, 200, 200));
    GlobalColorTable::Set(1, QColor(0, 0, 250));
    MakeSheet({"A:a"});
    AddRampRun("a", 32, 24, 0, 60000);
    Pane().SetUpdating(true);
    Pane().RenderFrame();
    ASSERT_TRUE(m_surface.MakeCurrent());
    const Rgb ground = Of(GlobalColorTable::Get(64));
    EXPECT_EQ(PixelAt(300, 200), ground) << "the run is not drawn";
    // At the top-left corner, colour 1 on 44 without focus; the box ends with the short text.
    int boxRight = -1;
    bool text = false;
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 14; ++y)
        {
            if (PixelAt(x, y) != ground)
                boxRight = std::max(boxRight, x);
            text = text || PixelAt(x, y) == Of(GlobalColorTable::Get(1));
        }
    EXPECT_TRUE(text);
    int width = 0;
    int height = 0;
    MeasureText(width, height, NStr(" Updating..."), QFont().GetRecord(), m_glyphs);
    EXPECT_NEAR(boxRight, width - 1, 3);
    EXPECT_EQ(PixelAt(2, 30), ground);

    // The next load shows the runs again.
    Pane().LoadRuns({});
    EXPECT_FALSE(Pane().IsUpdating());
}
