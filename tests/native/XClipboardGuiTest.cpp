/*
 * Checks clipboard copies by making them and reading the result back. Text is compared as UTF-8
 * bytes, images pixel by pixel with what RenderViewInto draws of the same pane for the rectangle
 * the case expects. The pane paints a gradient, so an area shifted by one pixel fails. The
 * clipboard is shared state: where nothing may be copied, a known text is put there first and
 * looked for afterwards.
 */
#include "native/XClipboard.h"

#include "GuiScreens.h"
#include "TestViews.h"
#include "base/NString.h"
#include "native/XExportImage.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/XImagePane.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
/// A pane at the root of its tree shown at zoom 2 (model coordinates are doubled), painted
/// with a colour that differs at every pixel.
class GradientPane : public ZoomedRootView
{
public:
    using ZoomedRootView::ZoomedRootView;
    void Draw(QDrawContext& context, const QRect& rect) override
    {
        // Rectangles include their right and bottom edges, hence <= and one-pixel boxes with equal
        // corners. In a 40 by 30 pane the last pixel (39, 29) gets (195, 203, 187), so no colour
        // part leaves 0 to 255.
        for (int y = rect.top; y <= rect.bottom; ++y)
            for (int x = rect.left; x <= rect.right; ++x)
                context.FillRectRGB(QRect(x, y, x, y), QColor(x * 5, y * 7, 255 - x - y));
    }
};

/// The one selected pane of the clipboard command; a box that is not empty is drawn.
class SelectedPane : public XImagePane
{
public:
    explicit SelectedPane(const QRect& box) : view(QPoint(40, 30)), m_box(box) {}

    NBaseView& GetView() override { return view; }
    void GetName(NString& out) const override { out = "gel A"; }
    void GetRunFileName(NString& out) const override { out = "gel A.ims"; }
    bool GetSelectionBox(QRect& box) const override
    {
        // The box is written even when empty; the return value tells whether there is a selection.
        box = m_box;
        return !m_box.IsEmpty();
    }

    GradientPane view;

private:
    QRect m_box;
};

std::string ClipboardText()
{
    wxClipboardLocker locker;
    // The locker closes the clipboard again on return, so the next copy can open it. The marker
    // covers both a clipboard that does not open and one without text.
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return "(no text)";
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return "(no text)";
    return std::string(data.GetText().utf8_str());
}

TEST(XClipboard, TextRoundTripsAsUtf8)
{
    // The bytes C2 B5 are the micro sign in UTF-8. The g ends the second hex escape; a digit or a
    // letter from a to f there would be read as part of it.
    const std::string text = "m/z 445.12\t\xC2\xB5g\nPeak 2";
    ASSERT_TRUE(CopyTextToClipboard(NStr(text.c_str())));
    EXPECT_EQ(ClipboardText(), text);
}

TEST(XClipboard, ViewAreaRoundTripsWithTheRenderedPixels)
{
    GradientPane pane(QPoint(40, 30));
    struct Case
    {
        const char* name;
        bool model; // CopyPaneAreaToClipboard, else CopyViewAreaToClipboard
        QRect area;
        QRect rendered; // in the pane
    };
    // Corners are inclusive: (30, -4, 50, 9) cut to the view keeps columns 30 to 39 and rows 0 to
    // 9, which is 10 by 10 pixels.
    const Case cases[] = {
        {"EmptyAreaIsTheWholeView", false, kEmptyRect, QRect(0, 0, 39, 29)},
        {"AreaClippedToTheView", false, QRect(30, -4, 50, 9), QRect(30, 0, 39, 9)},
        // Model (2, 3, 11, 9) lies at (4, 6, 22, 18); its outline is left out.
        {"PaneAreaMappedWithoutOutline", true, QRect(2, 3, 11, 9), QRect(5, 7, 21, 17)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.model ? CopyPaneAreaToClipboard(pane, c.area)
                            : CopyViewAreaToClipboard(pane, c.area));
        XPixelBuffer expected;
        RenderViewInto(expected, pane, c.rendered);
        int width = 0;
        int height = 0;
        const std::vector<std::uint32_t> pixels = ClipboardPixels(width, height);
        // The size is checked too, because a pixel list alone does not tell 17 by 11 from 11 by
        // 17.
        EXPECT_EQ(width, expected.GetWidth());
        EXPECT_EQ(height, expected.GetHeight());
        EXPECT_EQ(pixels, expected.GetPixels());
    }
}

TEST(XClipboard, AreaOverTheRenderLimitLeavesTheClipboardAlone)
{
    ASSERT_TRUE(CopyTextToClipboard(NStr("kept")));
    GradientPane big(QPoint(4000, 4000));
    // An empty area means the whole view, here 16,000,000 pixels. The refusal must leave the
    // clipboard uncleared, or the text is lost.
    EXPECT_FALSE(CopyViewAreaToClipboard(big, kEmptyRect));
    EXPECT_EQ(ClipboardText(), "kept");
}

TEST(XClipboard, PaneExportCopiesTheAreaTheUserChooses)
{
    constexpr int kYes = 23;
    constexpr int kNo = 24;
    constexpr int kCancel = 25;
    struct Case
    {
        const char* name;
        QRect box;      // model coordinates
        int answer;     // to "Export only selected area?"; 0: not asked
        QRect rendered; // in the pane; empty: nothing copied
    };
    // Model (2, 3, 11, 9) lies at (4, 6, 22, 18); its outline is left out.
    const Case cases[] = {
        {"NoBoxCopiesTheWholePaneUnasked", kEmptyRect, 0, QRect(0, 0, 39, 29)},
        {"YesCopiesTheBoxWithoutOutline", QRect(2, 3, 11, 9), kYes, QRect(5, 7, 21, 17)},
        {"NoCopiesTheWholePane", QRect(2, 3, 11, 9), kNo, QRect(0, 0, 39, 29)},
        {"CancelCopiesNothing", QRect(2, 3, 11, 9), kCancel, kEmptyRect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectedPane pane(c.box);
        // Renewed for each case, since the one before may have left an image and the cancel case
        // needs the text.
        ASSERT_TRUE(CopyTextToClipboard(NStr("kept")));
        MessageRecorder boxes;
        if (c.answer != 0)
            boxes.Answer(c.answer);
        ExportToClipboard({&pane});

        // With a box exactly one message is due, the question; an error box would raise the count.
        EXPECT_EQ(boxes.Messages().size(), c.answer != 0 ? 1u : 0u) << "no error";
        if (c.rendered.IsEmpty())
        {
            EXPECT_EQ(ClipboardText(), "kept");
            continue;
        }
        XPixelBuffer expected;
        RenderViewInto(expected, pane.view, c.rendered);
        int width = 0;
        int height = 0;
        const std::vector<std::uint32_t> pixels = ClipboardPixels(width, height);
        EXPECT_EQ(width, expected.GetWidth());
        EXPECT_EQ(height, expected.GetHeight());
        EXPECT_EQ(pixels, expected.GetPixels());
    }
}
} // namespace
