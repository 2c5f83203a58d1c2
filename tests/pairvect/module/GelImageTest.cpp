/*
 * Checks how an image takes its size, names, display settings and pixels from a client's record or
 * from a database, and how the path helpers and the polar contour behave. The base fixture builds
 * records and owns the path string they point to. The derived fixture puts a fake database behind
 * the real interface and logs in; its tests load from it, once with a good delivery and then with
 * switches that spoil the delivery.
 */
#include "FakeGelImageDatabase.h"
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/PairvectPaths.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

class GelImage : public ::testing::Test
{
protected:
    /// A record of a width x height image named path.
    AlgSpotMap Record(SHORT width, SHORT height, const char16_t* path = u"")
    {
        // The record only borrows m_path, so its path stays valid until the next call of Record or
        // the end of the fixture. SysFreeString accepts the null that m_path holds at first.
        SysFreeString(m_path);
        m_path = SysAllocString(path);
        AlgSpotMap record{};
        record.nImageWidth = width;
        record.nImageHeight = height;
        record.fContrast = 0.5f;
        record.fBrightness = 100.0f;
        record.nMaxDynamics = 4000;
        record.nMinDynamics = 10;
        record.sImagePath = m_path;
        record.dye = DYE_CY3;
        return record;
    }
    ~GelImage() override { SysFreeString(m_path); }

    ScopedRegistry m_registry;
    BSTR m_path = nullptr;
};

TEST_F(GelImage, TakesSizeNameAndPixelsFromTheClientsRecord)
{
    std::vector<std::uint16_t> pixels(12);
    // Pixel i holds 100 + i, which ties a value to its index: (1, 2) in a 4 wide image is index 1
    // + 2 x 4 = 9 and reads 109.
    std::iota(pixels.begin(), pixels.end(), 100);
    const CCoImage image(Record(4, 3, u"C:\\gels\\a.tif"), pixels.data());
    EXPECT_EQ(image.GetFileName(), "a.tif");
    EXPECT_EQ(image.GetPath(), "C:\\gels\\a.tif");
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetPixelCount(), 12u);
    EXPECT_EQ(image.GetPixel(1, 2), 109.0); // x + y x width
    EXPECT_EQ(image.GetPixel(4, 0), 0.0);   // outside
    EXPECT_FLOAT_EQ(image.GetContrast(), 0.5f);
    EXPECT_EQ(image.GetMinDynamics(), 10);
}

TEST_F(GelImage, TakesItsDisplaySettingsFromTheDefaults)
{
    const CCoImage image;
    EXPECT_FLOAT_EQ(image.GetContrast(), 0.32f);
    EXPECT_FLOAT_EQ(image.GetBrightness(), 250.0f);
    EXPECT_FALSE(image.HasPixels());
    EXPECT_EQ(const_cast<CCoImage&>(image).LoadFromFile("/tmp/a.tif"), 0);
}

TEST_F(GelImage, CopiesPixelsOnlyIntoABufferThatHoldsThemAll)
{
    std::vector<std::uint16_t> pixels(6, 7);
    const CCoImage image(Record(3, 2), pixels.data());
    std::vector<std::uint16_t> buffer(6, 0);
    // The size is in bytes: six 16 bit pixels need 12, so 11 is refused and the buffer must stay
    // untouched.
    EXPECT_EQ(image.CopyPixels(11, buffer.data()), 0);
    EXPECT_EQ(buffer, std::vector<std::uint16_t>(6, 0));
    EXPECT_EQ(image.CopyPixels(12, buffer.data()), 1);
    EXPECT_EQ(buffer, pixels);
    EXPECT_EQ(image.CopyPixels(12, nullptr), 0);
    // This image has a size but no pixels, so even a buffer of the right size is answered with 0.
    const CCoImage empty(Record(3, 2), nullptr);
    EXPECT_EQ(empty.CopyPixels(12, buffer.data()), 0);
}

class GelImageFromDatabase : public GelImage
{
protected:
    GelImageFromDatabase()
    {
        // The gel is 3 wide and 2 high, with dynamics from 5 to 900 and its six pixels row by row.
        // It is stored under file key 42, the key that the tests ask for.
        FakeGelImage gel{3, 2, 5, 900, {1, 2, 3, 4, 5, 6}};
        m_fake.m_images[42] = gel;
        EXPECT_EQ(m_fake.CreateInstance(nullptr, IID_IGelImageDatabase,
                                        reinterpret_cast<void**>(&m_database)),
                  S_OK);
        LONG accepted = 0;
        EXPECT_EQ(m_database->Login(nullptr, nullptr, nullptr, nullptr, 2, &accepted), S_OK);
    }
    // This body runs before the members are destroyed, so m_fake still exists when the interface
    // is released.
    ~GelImageFromDatabase() override { m_database->Release(); }

    FakeGelImageDatabase m_fake;
    IGelImageDatabase* m_database = nullptr;
};

TEST_F(GelImageFromDatabase, LoadsAnImageByItsFileKey)
{
    CCoImage image;
    ASSERT_EQ(image.LoadFromDatabase(m_database, 42), 1);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetMinDynamics(), 5);
    EXPECT_EQ(image.GetMaxDynamics(), 900);
    // Column 2 of row 1 is index 2 + 1 x 3 = 5, the last of the six values, so the whole delivery
    // has arrived in row order.
    EXPECT_EQ(image.GetPixel(2, 1), 6.0);
    // The fake logs its calls in order; the maximum of the dynamics is the last thing a successful
    // load asks for.
    EXPECT_EQ(m_fake.m_calls.back(), FakeGelCall::GetMaxDynamics);
}

TEST_F(GelImageFromDatabase, RefusesMissingShortOrFailingDeliveries)
{
    struct Case
    {
        const char* what;
        LONGLONG key;
        FakeGelSwitches switches;
    };
    FakeGelSwitches oneShort;
    // Five values arrive where 3 x 2 needs six.
    oneShort.missingPixels = 1;
    FakeGelSwitches widthFails;
    widthFails.failingCall = FakeGelCall::GetWidth;
    FakeGelSwitches larger;
    // One row more is announced than delivered: 3 x 3 would need nine values and six arrive.
    larger.heightChange = 1;
    const Case cases[] = {
        {"unknown key", 7, {}},
        {"one value short", 42, oneShort},
        {"failing width", 42, widthFails},
        {"height above the delivery", 42, larger},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The switches are replaced as a whole, so one case's failure does not carry over into the
        // next. The image is new each time too, which makes the empty pixel count a result of this
        // load.
        m_fake.m_switches = c.switches;
        CCoImage image;
        EXPECT_EQ(image.LoadFromDatabase(m_database, c.key), 0);
        EXPECT_EQ(image.GetPixelCount(), 0u);
        EXPECT_FALSE(image.HasPixels());
    }
    CCoImage image;
    EXPECT_EQ(image.LoadFromDatabase(nullptr, 42), 0);
}

TEST(PairvectPaths, SplitsNamesAndRelatesFiles)
{
    EXPECT_EQ(PathFileName("/data/gels/a.tif"), "a.tif");
    // Only the last extension is cut off; an earlier dot belongs to the title.
    EXPECT_EQ(PathTitle("C:\\res\\group.v2.xml"), "group.v2");
    EXPECT_EQ(PathExtension("/data/result.XML"), ".XML");
    // A dot in a folder name does not start an extension.
    EXPECT_EQ(PathExtension("/data.d/result"), "");
    struct Case
    {
        const char* base;
        const char* target;
        const char* relative;
    };
    // The result starts with ./ or ../ where both paths have a folder on the same root. It is
    // empty where no relation exists: one side has no folder, or the drives differ.
    const Case cases[] = {
        {"/data/res.xml", "/data/a.tif", "./a.tif"},
        {"/data/out/res.xml", "/data/gels/a.tif", "../gels/a.tif"},
        {"/data/res.xml", "/data/gels/a.tif", "./gels/a.tif"},
        {"/data/res.xml", "a.tif", ""}, // a file name without folder
        {"res.xml", "/data/a.tif", ""},
        {"C:\\r\\res.xml", "D:\\a.tif", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeFilePath(c.base, c.target), c.relative) << c.base << " " << c.target;
}

TEST(GelContour, HoldsACodeAndAPolarProfile)
{
    CCoContour contour(4, 5, "0121");
    EXPECT_EQ(contour.GetCode(), "0121");
    EXPECT_EQ(contour.GetNoOfPoints(), 0);
    const float radii[] = {1.0f, 2.0f, 3.0f};
    const float angles[] = {0.0f, 2.0f, 4.0f};
    contour.SetProfile(radii, angles, 3);
    ASSERT_EQ(contour.GetNoOfPoints(), 3);
    EXPECT_EQ(contour.GetRadii()[2], 3.0f);
    EXPECT_EQ(contour.GetAngles()[1], 2.0f);
    // Setting zero points drops the former profile, and GetRadii then gives null instead of a
    // pointer to old values.
    contour.SetProfile(radii, angles, 0);
    EXPECT_EQ(contour.GetNoOfPoints(), 0);
    EXPECT_EQ(contour.GetRadii(), nullptr);
}

} // namespace
