/*
 * Feeds damaged copies of old project files to the readers and checks that they fail or read
 * without leaving half-built data. Damaged() turns one good text into many broken variants, and
 * each test writes a variant to a temporary folder, reads it and compares the outcome with what
 * that kind of damage allows. The fixture data itself is not written to. The last test instead
 * builds a well-formed file whose match sets refer back to themselves, and checks that reading it
 * ends.
 */
#include "LegacyFixtures.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "legacy/PairsFile.h"
#include "legacy/Project_V1.h"
#include "legacy/Project_V2.h"
#include "msrun/GelID.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends and odd bytes as they are, so the comparison with the written
    // text further down is byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The text cut at about count places, and with about count of its bytes replaced by each of a
/// few characters that break XML or change its meaning.
std::vector<std::pair<std::string, std::string>> Damaged(const std::string& text, int count)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The division rounds down, so there can be more than count places: 100 bytes with count 12
    // give step 8 and 13 cuts, at 0, 8 up to 96. The lower limit of 1 keeps the loops moving when
    // the text is shorter than count. The first cut is the empty file, and the whole text is never
    // among the cuts.
    const std::size_t step = std::max<std::size_t>(1, text.size() / std::size_t(count));
    for (std::size_t at = 0; at < text.size(); at += step)
        out.emplace_back("cut at " + std::to_string(at), text.substr(0, at));
    // Garbling starts half a step in, so with step 8 it hits bytes 4, 12, 20 and so on, between
    // the cut places. The length stays the same, and an embedded zero byte is kept because the
    // text is a std::string.
    for (const char c : {'<', '&', '"', '\0', '\xff'})
        for (std::size_t at = step / 2; at < text.size(); at += step)
        {
            std::string garbled = text;
            garbled[at] = c;
            // Going through unsigned char names the last character 255 rather than -1 where char
            // is signed.
            out.emplace_back("byte " + std::to_string(int(static_cast<unsigned char>(c))) + " at " +
                                 std::to_string(at),
                             garbled);
        }
    return out;
}

/// Folder names of the second-generation fixture and the files of it to damage.
const char* const kV16Files[] = {
    "project.xml",
    "P16/MatchSets/20000000-0000-4000-8000-000000000000/20000000-0000-4000-8000-000000000000.txt",
    "P16/MatchSets/21000000-0000-4000-8000-000000000001/21000000-0000-4000-8000-000000000001.txt",
    "P16/MatchSets/21000000-0000-4000-8000-000000000001/master.xml",
    "P16/MatchSets/22000000-0000-4000-8000-000000000002/22000000-0000-4000-8000-000000000002.txt",
};

} // namespace

TEST(LegacyDamage, CutOrGarbledProjectFilesFailOrReadWithoutHarm)
{
    for (const char* file : kV16Files)
    {
        const std::string original = ReadText(LegacyDataDir() + "/v16/" + file);
        for (const auto& [name, text] : Damaged(original, 12))
        {
            SCOPED_TRACE(std::string(file) + " " + name);
            // Each variant gets its own copy of the whole fixture, so exactly one file is damaged
            // at a time and nothing carries over from the round before.
            TempFolder temp;
            std::filesystem::copy(LegacyDataDir() + "/v16", temp.Path(),
                                  std::filesystem::copy_options::recursive);
            TempFolder::WriteBytes(temp / file, text);
            MessageRecorder boxes;
            Workspace_V2 workspace;
            Project_V2 project(&workspace);
            // The fixture stores paths of another machine's drive. The mapper has to be set before
            // ReadFile so that, for example, D:/P16/MatchSets is looked for in P16/MatchSets of
            // the copy.
            const DriveMapper mapper(temp.Path());
            project.SetPathMapper(&mapper);
            const bool read = project.ReadFile(PathOf(temp / "project.xml"));
            // A project file that does not parse never reads as a project.
            if (std::string(file) == "project.xml" && name.rfind("cut", 0) == 0)
            {
                EXPECT_FALSE(read);
            }
            if (!read)
            {
                // A failed read must leave the root folder empty, not filled with the MS-Runs read
                // before the error.
                EXPECT_EQ(project.GetRawGels().GetRoot().GetGelCount(), 0);
            }
            // Reading must not write the file back, not even in a repaired form.
            EXPECT_EQ(ReadText(temp / file), text);
        }
    }
}

TEST(LegacyDamage, CutOrGarbledFirstGenerationFiles)
{
    const std::string original = ReadText(LegacyDataDir() + "/v12.xml");
    for (const auto& [name, text] : Damaged(original, 40))
    {
        SCOPED_TRACE(name);
        TempFolder temp;
        TempFolder::WriteBytes(temp / "project.xml", text);
        MessageRecorder boxes;
        Workspace_V1 workspace;
        Project_V1 project(&workspace);
        const bool read = project.Read(PathOf(temp / "project.xml"));
        // Only cuts have a fixed outcome. A replaced byte may fall inside a name or comment and
        // still leave a readable project, so garbled variants may go either way.
        if (name.rfind("cut", 0) == 0)
        {
            EXPECT_FALSE(read);
        }
        if (!read)
        {
            EXPECT_EQ(project.GetGels().GetFileSet().GetCount(), 0);
        }
    }
}

TEST(LegacyDamage, CutOrGarbledPairsFiles)
{
    TempFolder temp;
    GlobalID idX;
    GlobalID idY;
    idX.Generate();
    idY.Generate();
    GelID x;
    GelID y;
    x.Bind(idX, PathOf(temp / "a/x.gel"), 0);
    y.Bind(idY, PathOf(temp / "a/y.gel"), 0);
    // The pairs file lies beside the two gel files, in pairs/<first identifier>/<second
    // identifier>. The gel files are only named through Bind and are not written here.
    const std::string path =
        temp / ("a/pairs/" + std::string(idX.GetText().GetText()) + "/" + idY.GetText().GetText());
    const std::string original = "<?xml version=\"1.0\"?>\n<Gels Gel1=\"" +
                                 std::string(idX.GetText().GetText()) + "\" Gel2=\"" +
                                 idY.GetText().GetText() +
                                 "\"><Pair Id1=\"1\" Id2=\"2\"/><Pair Id1=\"3\" Id2=\"4\"/></Gels>\n";
    for (const auto& [name, text] : Damaged(original, 30))
    {
        SCOPED_TRACE(name);
        TempFolder::WriteBytes(path, text);
        // A new recorder each round ties a box to its own variant. The front() streamed into the
        // last check is evaluated only when that check fails, which means there is a message.
        MessageRecorder boxes;
        std::vector<std::int32_t> xPeaks;
        std::vector<std::int32_t> yPeaks;
        if (ReadPairsFile(x, y, xPeaks, yPeaks))
        {
            EXPECT_EQ(xPeaks.size(), yPeaks.size());
            // The undamaged text holds two pairs, so damage may lose pairs but must not add one.
            EXPECT_LE(xPeaks.size(), 2u);
        }
        else
        {
            EXPECT_TRUE(xPeaks.empty() && yPeaks.empty());
        }
        // An unreadable pairs file is no pairs, without a box.
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    }
}

TEST(LegacyDamage, MatchSetFilesNamingTheirOwnAncestorsEndTheChain)
{
    TempFolder temp;
    std::filesystem::copy(LegacyDataDir() + "/v16", temp.Path(),
                          std::filesystem::copy_options::recursive);
    // The DIGE match set lists itself and the match set that holds it as sub-match-sets.
    const std::string file = temp / kV16Files[4];
    std::string text = ReadText(file);
    const std::string loop =
        "<Match_Set><Match_Set><Id>22000000-0000-4000-8000-000000000002</Id><Path>D:\\P16\\"
        "MatchSets</Path></Match_Set><Match_Set><Id>21000000-0000-4000-8000-000000000001</Id>"
        "<Path>D:\\P16\\MatchSets</Path></Match_Set></Match_Set>\n</Match_Set>";
    // The 12 characters replaced are the last closing tag, and loop ends with the same tag, so the
    // file stays well formed with the new list as its last child.
    text.replace(text.rfind("</Match_Set>"), 12, loop);
    TempFolder::WriteBytes(file, text);
    MessageRecorder boxes;
    Workspace_V2 workspace;
    Project_V2 project(&workspace);
    const DriveMapper mapper(temp.Path());
    project.SetPathMapper(&mapper);
    ASSERT_TRUE(project.ReadFile(PathOf(temp / "project.xml")));
    deprecated::NPop& kidney = project.GetMatchSetRoot().GetChild(0);
    ASSERT_EQ(kidney.GetChildCount(), 1);
    // Both back references are dropped, yet the match set itself is kept with its two entries.
    EXPECT_EQ(kidney.GetChild(0).GetChildCount(), 0);
    EXPECT_EQ(kidney.GetChild(0).GetGels().GetCount(), 2);
}
