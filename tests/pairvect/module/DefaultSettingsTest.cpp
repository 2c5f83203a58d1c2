/*
 * Checks how settings come out of the current user's registry key: a missing value gives its
 * default and is written there, while a value that cannot be read is left as it was. The fixture
 * supplies a scoped registry and collects the log texts. Stored and Store reach the same key
 * through the registry calls directly, so a test can see or change what the settings object works
 * on without relying on that object.
 */
#include "PairvectTestSupport.h"
#include "pairvect/DefaultSettings.h"
#include "pairvect/PairvectLog.h"
#include "pairvect/mcom/McomRegistry.h"

#include <gtest/gtest.h>

namespace {

class DefaultSettings : public ::testing::Test
{
protected:
    DefaultSettings() { SetPairvectLogHandler(&DefaultSettings::Collect, &m_log); }
    // The handler's context points at m_log, so the handler is removed here, before the members
    // are destroyed.
    ~DefaultSettings() override { SetPairvectLogHandler(nullptr, nullptr); }

    static void Collect(const char* message, void* context)
    {
        static_cast<std::vector<std::string>*>(context)->push_back(message);
    }

    /// The stored value and its type; an empty vector with type REG_NONE when missing.
    std::vector<BYTE> Stored(const char* name, DWORD* type = nullptr)
    {
        std::vector<BYTE> data;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, CDefaultSettings::kKeyPath, KEY_READ, &key)
            != ERROR_SUCCESS)
            return data;
        DWORD size = 0;
        // The first query passes no buffer and learns only the size; the second one fills a vector
        // of that size.
        if (RegQueryValueEx(key, name, type, nullptr, &size) == ERROR_SUCCESS)
        {
            data.resize(size);
            EXPECT_EQ(RegQueryValueEx(key, name, type, data.data(), &size), ERROR_SUCCESS);
        }
        RegCloseKey(key);
        return data;
    }

    void Store(const char* name, DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key = nullptr;
        // Creating the key lets a test store a value before the settings object has written one. A
        // failed ASSERT leaves only this function, and the calling test goes on.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, CDefaultSettings::kKeyPath, KEY_ALL_ACCESS,
                                 &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, name, type, data.data(), DWORD(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static std::vector<BYTE> Bytes(const std::string& text)
    {
        // The string's terminating zero is not part of this range, so callers append '\0' where
        // the stored text has to end with one.
        return std::vector<BYTE>(text.begin(), text.end());
    }

    // Declared before the settings object, so the registry is in place when that is constructed
    // and is still there when it is destroyed.
    ScopedRegistry m_registry;
    std::vector<std::string> m_log;
    CDefaultSettings m_settings;
};

TEST_F(DefaultSettings, AFreshRegistryFillsWithTheDefaults)
{
    EXPECT_EQ(m_settings.GetReal(4), 250.0);
    DWORD type = 0;
    // This must follow GetReal, which is what writes the value. Python packs the expected eight
    // little-endian bytes, so they do not come from the code under test.
    EXPECT_EQ(Stored("Brightness", &type),
              HexToBytes(RunPython("import struct; print(struct.pack('<d', 250.0).hex())")));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(m_settings.GetReal(5), 0.32);
    EXPECT_EQ(Stored("Contrast"),
              HexToBytes(RunPython("import struct; print(struct.pack('<d', 0.32).hex())")));

    EXPECT_EQ(m_settings.GetString(52), "Cy2\tCy3\tCy5\tUnassigned");
    EXPECT_EQ(Stored("DyeTags", &type), Bytes(std::string("Cy2\tCy3\tCy5\tUnassigned") + '\0'));
    EXPECT_EQ(type, REG_SZ);

    // The whole table: every identifier answers its default and writes it under its name.
    struct Expected
    {
        int identifier;
        const char* name;
        double real;
        const char* text;
    };
    // A non-null text marks a string setting; a null one marks a real setting.
    const Expected table[] = {
        {0, "InstallPath", 0, ""}, {1, "WSPath", 0, ""}, {2, "ExportPath", 0, ""},
        {3, "ImagePath", 0, ""}, {50, "DTDref", 0, ""}, {53, "ChemTags", 0, "DIGE min\tDIGE sat"},
        {33, "ExcludeVolumeLimit", 0.0, nullptr}, {34, "ExcludeAreaLimit", 0.0, nullptr},
        {35, "ExcludeIntensityLimit", 0.0, nullptr},
        {37, "ExcludeDerivativeLimitLowMass", 0.0, nullptr},
        {38, "ExcludeDerivativeLimitHighMass", 0.0, nullptr},
        {46, "HistogramLowerThreshold", -1.1, nullptr},
        {47, "HistogramUpperThreshold", 1.1, nullptr},
    };
    for (const Expected& e : table)
    {
        SCOPED_TRACE(e.name);
        if (e.text)
        {
            EXPECT_EQ(m_settings.GetString(e.identifier), e.text);
            // Asking for a text as a number gives 0.0 and must not replace the stored text, which
            // the next check reads.
            EXPECT_EQ(m_settings.GetReal(e.identifier), 0.0);
            EXPECT_EQ(Stored(e.name), Bytes(std::string(e.text) + '\0'));
        }
        else
        {
            EXPECT_EQ(m_settings.GetReal(e.identifier), e.real);
            EXPECT_EQ(m_settings.GetString(e.identifier), "");
            EXPECT_EQ(Stored(e.name).size(), 8u);
        }
    }
    // Filling in missing values is normal work and must leave no message.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(DefaultSettings, StoredValuesAreReadEveryTime)
{
    EXPECT_EQ(m_settings.GetReal(4), 250.0);
    // Written past the settings object, which has already answered 250.0: a value remembered from
    // the first call would fail the next check.
    Store("Brightness", REG_BINARY,
          HexToBytes(RunPython("import struct; print(struct.pack('<d', 180.5).hex())")));
    EXPECT_EQ(m_settings.GetReal(4), 180.5);
    Store("DyeTags", REG_SZ, Bytes(std::string("Cy2\tCy3") + '\0'));
    EXPECT_EQ(m_settings.GetString(52), "Cy2\tCy3");
}

TEST_F(DefaultSettings, ValuesItCannotReadGiveTheDefaultAndStayUntouched)
{
    // 250 characters and the zero make 251 bytes, too many for the 200-byte buffer.
    const std::vector<BYTE> longText = Bytes(std::string(250, 'x') + '\0');
    Store("DyeTags", REG_SZ, longText);
    const std::vector<BYTE> fourBytes = {0x00, 0x00, 0x7A, 0x43}; // 250.0f
    Store("Brightness", REG_BINARY, fourBytes);
    // A stored real has eight bytes; the two values here are shorter and longer than that.
    const std::vector<BYTE> nineBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Store("Contrast", REG_BINARY, nineBytes);

    EXPECT_EQ(m_settings.GetString(52), "");
    EXPECT_EQ(m_settings.GetReal(4), 250.0);
    EXPECT_EQ(m_settings.GetReal(5), 0.32);
    // Unlike a missing value, an unreadable one is not overwritten by the answer given in its
    // place.
    EXPECT_EQ(Stored("DyeTags"), longText);
    EXPECT_EQ(Stored("Brightness"), fourBytes);
    EXPECT_EQ(Stored("Contrast"), nineBytes);

    // 199 characters and the zero fill the 200-byte buffer exactly.
    Store("DyeTags", REG_SZ, Bytes(std::string(199, 'y') + '\0'));
    EXPECT_EQ(m_settings.GetString(52), std::string(199, 'y'));
}

TEST_F(DefaultSettings, AnUnknownIdentifierLeavesTheStoreAlone)
{
    EXPECT_EQ(m_settings.GetString(7), "");
    EXPECT_EQ(m_settings.GetReal(7), 0.0);
    EXPECT_EQ(m_settings.GetString(4), ""); // a real setting asked as text
    EXPECT_EQ(m_settings.GetReal(52), 0.0);
    // No file was there at the start, so its absence shows that none of the four requests stored
    // anything, the two with the wrong type included.
    EXPECT_FALSE(FileExists(m_registry.UserFile()));
}

TEST_F(DefaultSettings, AKeyThatCannotBeOpenedIsLoggedNotShown)
{
    // This text is no valid registry file, so opening the key fails.
    WriteFileBytes(m_registry.UserFile(), "damaged\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_settings.GetString(52), "");
    EXPECT_EQ(m_settings.GetReal(5), 0.32);
    testing::internal::GetCapturedStderr();
    // One message for each of the two reads.
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0], "The configuration registry database is corrupt.");
    // The damaged file must survive, not be replaced by a fresh one holding defaults.
    EXPECT_EQ(ReadFileBytes(m_registry.UserFile()), Bytes("damaged\n"));

    // Without a handler the text goes to stderr.
    SetPairvectLogHandler(nullptr, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_settings.GetReal(4), 250.0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Pairvect: The configuration registry database is corrupt.\n"),
              std::string::npos)
        << errors;
}

} // namespace
