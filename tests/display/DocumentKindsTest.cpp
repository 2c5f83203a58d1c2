/*
 * Checks the names and versions given for document kind numbers, and the file information entries
 * written for a document. The second test lets WriteFileInfo write through an XmlDescription into
 * an NOutputXML, saves that to a temporary file and queries it with the external xmllint command,
 * so the result is judged by a parser other than the writer. The description must be destroyed
 * before the save, because its destructor closes the group's element.
 */
#include "display/DocumentKinds.h"

#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/Vocabulary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

// The document kinds' names and the file information of a document's description.
namespace
{
/// Writes each group as an element under the document's root, a key as an element of its group.
class XmlDescription : public DescriptionTexts
{
public:
    // Only a reference is kept, and the destructor still writes to it, so the writer must outlive
    // the description.
    explicit XmlDescription(NOutputXML& writer) : m_writer(writer) {}
    ~XmlDescription() override
    {
        // With no text set there is no element of ours to close, and an EndNode here would have no
        // matching BeginNode.
        if (m_open)
            m_writer.EndNode();
    }
    XmlDescription(const XmlDescription&) = delete;
    XmlDescription& operator=(const XmlDescription&) = delete;

    void SetText(const NTagName& group, const NTagName& key, const NBaseString& text) override
    {
        // The element begun by the first text stays open until the destructor, so the keys that
        // follow become its children in the order of the calls.
        if (!m_open)
            m_writer.BeginNode(group);
        m_open = true;
        m_writer.WriteText(key, text);
    }

private:
    NOutputXML& m_writer;
    bool m_open = false;
};

/// The output of xmllint --xpath over the file.
std::string XPath(const std::string& file, const std::string& expression)
{
    // Error output is merged in, so a failing query shows its message in the comparison. Neither
    // argument may contain a single quote, which would end the shell's quoting.
    const std::string command = "xmllint --xpath '" + expression + "' '" + file + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        std::array<char, 256> buffer{};
        // A line longer than 255 characters arrives in several pieces, which are simply joined.
        while (fgets(buffer.data(), int(buffer.size()), pipe) != nullptr)
            out += buffer.data();
        pclose(pipe);
    }
    // Trailing line ends are cut so that callers can compare with the bare value.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
} // namespace

TEST(DocumentKinds, NamesAndVersions)
{
    const char* names[] = {"Report", "Gel",   "Script", "History", "Sheet State", "Gel State",
                           "Sheet And MS-Runs State", "Image", "Spots", "Unused"};
    // The kind is the index into names, so a new kind needs its name at the same position in that
    // array.
    for (int kind = 0; kind < kDocumentKindCount; ++kind)
    {
        EXPECT_STREQ(GetDocumentKindName(kind).GetText(), names[kind]) << kind;
        EXPECT_STREQ(GetDocumentKindVersion(kind).GetText(), "1.0") << kind;
    }
    for (const int outside : {-1, kDocumentKindCount})
        EXPECT_STREQ(GetDocumentKindName(outside).GetText(), "") << outside;
}

TEST(DocumentKinds, FileInfoEntriesInOrder)
{
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("fileinfo-" + std::to_string(::getpid()) + ".xml");
    {
        NOutputXML writer{NTagName(NStr("Script"))};
        {
            // The inner block ends the description, and with it the Fileinfo element, before Save.
            XmlDescription description(writer);
            WriteFileInfo(description, int(DocumentKind::Script));
        }
        ASSERT_TRUE(writer.Save(NFilePath(NFilePath::Empty(), NStr(file.c_str()))));
    }
    const char* keys[] = {"Type",           "Version",           "User",        "Date",
                          "Application_Name", "Application_Version", "Organisation"};
    EXPECT_EQ(XPath(file, "count(/Script/Fileinfo/*)"), "7");
    // XPath positions start at 1: i = 0 asks for *[1], which must be Type.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(XPath(file, "name(/Script/Fileinfo/*[" + std::to_string(i + 1) + "])"), keys[i]);
    EXPECT_EQ(XPath(file, "string(/Script/Fileinfo/Type)"), "Script");
    EXPECT_EQ(XPath(file, "string(/Script/Fileinfo/Version)"), "1.0");
    EXPECT_EQ(XPath(file, "string(/Script/Fileinfo/Application_Name)"),
              std::string(GetProductNameForFiles().GetText()));
    // A version from the version block never keeps its commas.
    EXPECT_EQ(XPath(file, "string(/Script/Fileinfo/Application_Version)").find(','),
              std::string::npos);
    std::filesystem::remove(file);
}
