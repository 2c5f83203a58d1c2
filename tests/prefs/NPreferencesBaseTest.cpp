/*
 * Checks what happens when a preference file cannot be read: its bytes are kept under another
 * name, one message names both files, and the next write puts a valid file in the old place. The
 * test runs each kind of damage against both the user and the application file. A round writes a
 * good file, damages it, reads it, and then writes with the same object that failed to read.
 */
#include "prefs/NPreferencesBase.h"

#include "PreferencesFixture.h"
#include "RunXmllint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// The files beside path whose names begin with its base name and "-damaged-".
std::vector<std::string> SetAside(const std::string& path)
{
    // The stem drops the extension. A match at position 0 means that the name begins with the
    // prefix; the order of the result is that of the directory and is not sorted.
    const std::filesystem::path file(path);
    const std::string prefix = file.stem().string() + "-damaged-";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

struct Damage
{
    const char* name;
    std::function<std::string(std::string)> apply;
};

const Damage kDamages[] = {
    {"StrayLessThan", [](std::string text) { return text.insert(text.size() / 2, "<"); }},
    {"LastBytesMissing", [](std::string text) { return text.substr(0, text.size() - 40); }},
    {"OtherRoot",
     [](std::string text)
     {
         // Replaces the 11 letters and leaves the ">", in opening and closing tags alike, so the
         // text stays well-formed XML and just the names are wrong. The loop ends because the new
         // word does not contain the one searched for.
         for (std::size_t at; (at = text.find("Preferences>")) != std::string::npos;)
             text.replace(at, 11, "Workspace");
         return text;
     }},
    {"NotXML", [](std::string) { return std::string("this is not XML"); }},
};
} // namespace

class DamagedPreferenceFile : public PreferencesFixture
{
protected:
    // One kind of preference file with the means to build and write it. The write function may
    // cast to the type that make builds, so the two must agree.
    struct Subject
    {
        const char* name;
        std::string file;
        std::function<std::unique_ptr<NPreferencesBase>()> make;
        /// As the exit writes it.
        std::function<bool(NPreferencesBase&)> write;
    };

    std::vector<Subject> Subjects()
    {
        return {
            {"User", UserFile(), [this] { return std::make_unique<NUserPreferences>(application); },
             [](NPreferencesBase& p) { return p.WriteFile(); }},
            {"Application", ApplicationFile(),
             []
             {
                 auto p = std::make_unique<ApplicationPreferences>();
                 p->InitializeLocations();
                 return p;
             },
             [](NPreferencesBase& p)
             { return static_cast<ApplicationPreferences&>(p).WriteFileIfChanged(); }},
        };
    }
};

TEST_F(DamagedPreferenceFile, IsKeptUnderADatedNameBeforeTheDefaultsAreWritten)
{
    for (const Subject& subject : Subjects())
        for (const Damage& damage : kDamages)
        {
            SCOPED_TRACE(std::string(subject.name) + " " + damage.name);
            // All rounds share one folder, so copies from earlier rounds are removed first;
            // otherwise the count of one below would fail from the second round on.
            for (const std::string& old : SetAside(subject.file))
                std::filesystem::remove(old);
            ASSERT_TRUE(subject.make()->WriteFile());
            const std::string damaged = damage.apply(TempFolder::ReadBytes(subject.file));
            TempFolder::WriteBytes(subject.file, damaged);
            // Set up after the good file was written, so the single message expected comes from
            // the read.
            MessageRecorder recorder;

            const std::unique_ptr<NPreferencesBase> read = subject.make();
            EXPECT_FALSE(read->ReadFile());
            const std::vector<std::string> kept = SetAside(subject.file);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(TempFolder::ReadBytes(kept[0]), damaged);
            ASSERT_EQ(recorder.Messages().size(), 1u);
            const MessageRecorder::Message& box = recorder.Messages()[0];
            EXPECT_EQ(box.title, "Read XML");
            EXPECT_EQ(box.text, "Bad data format");
            EXPECT_NE(box.detail.find("'" + subject.file + "'"), std::string::npos) << box.detail;
            EXPECT_NE(box.detail.find("'" + kept[0] + "'"), std::string::npos) << box.detail;

            // The exit writes the defaults in the file's place; the kept copy stays as it was.
            ASSERT_TRUE(subject.write(*read));
            EXPECT_EQ(RunXmllint(subject.file), 0);
            // A new object reads the rewritten file without setting it aside, so the number of
            // kept copies stays at one.
            EXPECT_TRUE(subject.make()->ReadFile());
            EXPECT_EQ(TempFolder::ReadBytes(kept[0]), damaged);
            EXPECT_EQ(SetAside(subject.file).size(), 1u);
        }
}
