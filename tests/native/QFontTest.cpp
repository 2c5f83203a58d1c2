/*
 * Checks how a font's style and face reach its record, and how text is measured. Measuring goes
 * through a replaceable metrics object, so a fake with fixed sizes makes the expected numbers
 * independent of installed fonts. It is either passed in directly or installed for all fonts and
 * removed again.
 */
#include "ui/QFont.h"

#include "base/NString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Every character 10 pixels wide, lines 7 pixels high.
class FixedMetrics : public QTextMetrics
{
public:
    int GetTextExtent(const QFontRecord&, const char*, int length) override { return 10 * length; }
    int GetLineHeight(const QFontRecord&) override { return 7; }
};

NString Text(const char* text)
{
    NString out;
    out.SetText(text, int(std::strlen(text)));
    return out;
}

} // namespace

TEST(QFontTest, StyleSetsWeightAndItalic)
{
    struct Case
    {
        const char* name;
        int style;
        int weight;
        int italic;
    };
    const Case cases[] = {
        {"normal", 0, 400, 0},
        {"bold", 1, 700, 0},
        {"italic", 2, 400, 1},
        {"three is normal", 3, 400, 0},
        {"negative is normal", -1, 400, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts bold, so the normal cases prove that the weight is set back to 400. Style 3 is
        // not bold and italic combined.
        QFont font(QFont::kTahoma, 12, QFont::kBold);
        font.SetStyle(c.style);
        EXPECT_EQ(font.GetRecord().weight, c.weight);
        EXPECT_EQ(font.GetRecord().italic, c.italic);
    }
}

TEST(QFontTest, UnknownFaceKindKeepsPreviousFaceName)
{
    QFont font(QFont::kSansSerif, 10, 0);
    // The unknown kind is stored although the name stays that of the previous face.
    font.SetFace(5);
    EXPECT_EQ(font.GetFace(), 5);
    EXPECT_STREQ(font.GetRecord().faceName, "MS Sans Serif");
    font.SetFace(QFont::kTahoma);
    EXPECT_STREQ(font.GetRecord().faceName, "Tahoma");
}

TEST(QFontTest, MeasureTextCutsAtLineFeeds)
{
    struct Case
    {
        const char* name;
        const char* text;
        int width;
        int height;
    };
    // Width is the widest line plus 2, height 7 per line: "a\nbcd\nef" gives 30 + 2 = 32 and 3 * 7
    // = 21. Empty text has no line, hence height 0, but keeps the 2.
    const Case cases[] = {
        {"empty", "", 2, 0},
        {"one line", "abc", 32, 7},
        {"two lines", "ab\nc", 22, 14},
        {"final line feed adds an empty line", "ab\n", 22, 14},
        {"one character and line feed", "a\n", 12, 14},
        {"widest line wins", "a\nbcd\nef", 32, 21},
        {"lone line feed", "\n", 2, 14},
        {"two line feeds", "\n\n", 2, 21},
    };
    FixedMetrics metrics;
    const QFontRecord record;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int width = -1;
        int height = -1;
        MeasureText(width, height, Text(c.text), record, metrics);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(QFontTest, GetTextSizeUsesInstalledMetrics)
{
    FixedMetrics metrics;
    QTextMetrics* previous = QFont::GetTextMetrics();
    QFont::SetTextMetrics(&metrics);
    const QFont font;
    int width = 0;
    int height = 0;
    font.GetTextSize(width, height, Text("ab\nc"));
    // Put back before the local metrics object goes out of scope, or later tests would measure
    // through a dangling pointer.
    QFont::SetTextMetrics(previous);
    EXPECT_EQ(width, 22);
    EXPECT_EQ(height, 14);
}
