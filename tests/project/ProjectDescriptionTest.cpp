/*
 * Tests how a project description is written to XML and read back, together with the name, comment
 * and user information it carries. Documents come either from the program's own writer or from
 * literal text, and go through NInputXML into a fresh description. The round trip is also checked
 * from outside by xmllint and a Python script, while truncated and foreign files must be refused.
 * A MessageRecorder created before the reading collects the message boxes, so that both their
 * presence and their absence can be checked.
 */
#include "project/ProjectDescription.h"

#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NTime.h"
#include "base/Vocabulary.h"
#include "project/ImportFileManager.h"
#include "project/ProjectID.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(text.c_str()));
    return path;
}

std::string Text(const NBaseString& s)
{
    // Copies by length and not up to the first null character, so a stray null inside the text
    // would show in a comparison.
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Reads the block of the document text with the given root; false when either fails.
bool ReadBlock(const std::string& xml, ProjectDescription& description)
{
    NInputXML reader;
    if (!reader.OpenText(NStr(xml.c_str()), NTagName(NStr("Project")), NStr(""), true))
        return false;
    return description.Read(reader);
}

/// Checks the key-form names of a written project document from outside the program.
constexpr char kCheckScript[] = R"(import sys, uuid, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'Project', root.tag
assert root.find('Version').text == '17'
assert root.find('User/Creation_Date').text
assert root.find('User/Creator').text == 'ann'
uuid.UUID(root.find('Properties/Id').text)
assert root.find('Properties/Path').text == sys.argv[2]
assert root.find('Application_Name').text == 'Spexia'
assert root.find('Type').text == '2'
paths = root.findall('Imported_Files/File/Path')
assert [p.get('Status') for p in paths] == ['8', '8'], [p.get('Status') for p in paths]
assert root.find('Imported_Files/File').get('Name') == 'Files'
print('ok')
)";
} // namespace

TEST(ProjectDescription, WritesReadsBackAndUsesKeyFormNames)
{
    TempFolder tree;
    const std::string file = tree / "Exp/Exp.prj";
    ProjectDescription written;
    // SetName trims the surrounding blanks, so "Liver study" is what must come back from the file.
    written.SetName(NStr("  Liver study  "));
    // The angle brackets and the ampersand have to be escaped in the file; otherwise xmllint would
    // reject it and the comment would not come back the same.
    written.SetComment(NStr("two <classes> & more"));
    written.GetUserInfo().SetCreator(NStr("ann"));
    written.SetPath(PathOf(file));
    written.SetCurrentVersion(17);

    TempFolder::WriteBytes(tree / "imp/a.ims", "a");
    TempFolder::WriteBytes(tree / "imp/b.ims", "b");
    NFolder folder;
    // Assigns only the path part of the folder, through its base class.
    static_cast<NFilePath&>(folder) = PathOf(tree / "imp");
    ImportFileManager imported(folder);
    // One file is added with an empty group name and one with "files". Both must land in a single
    // container: the script expects the name 'Files', and reading back gives one container with
    // two entries.
    imported.AddFile(PathOf(tree / "imp/a.ims"), FileWithState::kAdded, NStr(""));
    imported.AddFile(PathOf(tree / "imp/b.ims"), FileWithState::kAdded, NStr("files"));

    // The description and the imported files go into the same writer one after the other, and the
    // document is saved once both are in.
    NOutputXML writer{NTagName(NStr("Project"))};
    ASSERT_TRUE(written.Write(writer));
    imported.Write(writer);
    ASSERT_TRUE(writer.Save(PathOf(file)));

    std::string output;
    EXPECT_EQ(RunShell("xmllint --noout '" + file + "'", output), 0) << output;
    TempFolder::WriteBytes(tree / "check.py", kCheckScript);
    // The project path is passed twice: first as the file to parse, then as the value expected in
    // Properties/Path.
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + tree / "check.py" + "' '" + file + "' '" + file + "'",
                       output),
              0)
        << output;

    MessageRecorder boxes;
    // This reader is used again below for the imported files, after the description has been read,
    // in the same order as they were written.
    NInputXML reader;
    ASSERT_TRUE(reader.Open(PathOf(file), NTagName(NStr("Project")), true, false));
    ProjectDescription read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_EQ(Text(read.GetName()), "Liver study");
    EXPECT_EQ(Text(read.GetComment()), "two <classes> & more");
    // The identifier must survive the file, so reading may not keep one generated for the new
    // object.
    EXPECT_EQ(read.GetFileIdentity().GetIdentifier(), written.GetFileIdentity().GetIdentifier());
    EXPECT_EQ(Text(read.GetUserInfo().GetCreator()), "ann");
    EXPECT_EQ(Text(read.GetUserInfo().GetCreationDate()),
              Text(written.GetUserInfo().GetCreationDate()));
    EXPECT_EQ(Text(read.GetStoredPath().GetString()), file);
    EXPECT_EQ(read.GetVersion(), 17);
    EXPECT_EQ(read.GetType(), 2);
    EXPECT_EQ(Text(read.GetApplicationName()), "Spexia");

    ImportFileManager back(folder);
    back.Read(reader);
    ASSERT_EQ(back.GetContainerCount(), 1);
    EXPECT_EQ(back.GetContainerAt(0).GetCount(), 2);
    // The file stores status 8 for both entries, as the script checks, while the state after
    // reading is 9: the stored number does not come back unchanged.
    EXPECT_EQ(back.GetContainerAt(0).GetAt(0).GetState(), 9);
    EXPECT_TRUE(boxes.Messages().empty());

    std::int32_t version = 0;
    // The version and the identifier can also be had from the path alone, without building a
    // description.
    EXPECT_TRUE(ReadFileVersion(NStr("Project"), PathOf(file), version));
    EXPECT_EQ(version, 17);
    ProjectID identity;
    EXPECT_TRUE(identity.Register(PathOf(file)));
    EXPECT_EQ(identity.GetIdentifier(), written.GetFileIdentity().GetIdentifier());
}

TEST(ProjectDescription, ReadingEdgeCases)
{
    const std::string id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    const std::string properties =
        "<Properties><Name> Old </Name><Id>" + id + "</Id></Properties>";
    // A project body and what reading it must give. The version is compared even when reading
    // fails; creator, date and type only when it succeeds.
    struct Case
    {
        const char* name;
        std::string body;
        bool read;
        std::int32_t version;
        std::string creator;
        std::string date;
        std::int32_t type;
        const char* box; // title of the box shown, or ""
    };
    // Without a Version element the version is 10. In a file marked 10, a Creator holding the date
    // and a Creation_Date holding "bob" come back exchanged; marked 14, they stay as stored.
    // Version 17 wants a User element and refuses User_Information. Types 0 and 2 are accepted and
    // 1 is refused with a box, while a missing type after the application name is refused without
    // one.
    const Case cases[] = {
        {"NoVersionReadsUserInformation",
         "<User_Information><Creator>bob</Creator><Creation_Date>05/03/2012 14:07:09"
         "</Creation_Date></User_Information>" + properties,
         true, 10, "bob", "05/03/2012 14:07:09", 0, ""},
        {"Version10ValuesExchanged",
         "<Version>10</Version><User_Information><Creator>05/03/2012 14:07:09</Creator>"
         "<Creation_Date>bob</Creation_Date></User_Information>" + properties,
         true, 10, "bob", "05/03/2012 14:07:09", 0, ""},
        {"Version14NotExchanged",
         "<Version>14</Version><User_Information><Creator>05/03/2012 14:07:09</Creator>"
         "<Creation_Date>bob</Creation_Date></User_Information>" + properties,
         true, 14, "05/03/2012 14:07:09", "bob", 0, ""},
        {"Version17NeedsUser",
         "<Version>17</Version><User_Information><Creator>a</Creator><Creation_Date>b"
         "</Creation_Date></User_Information>" + properties,
         false, 17, "", "", 0, "Parsing Error"},
        {"NamesIgnoringCase",
         "<VERSION>17</VERSION><user><creator>ann</creator><creation_date>01/01/2020 10:00:00"
         "</creation_date></user><properties><name>Old</name><id>" + id +
             "</id></properties><application_name>Spexia</application_name>"
             "<Application_version>3</Application_version><type>2</type>",
         true, 17, "ann", "01/01/2020 10:00:00", 2, ""},
        {"TypeZeroAccepted",
         "<Version>17</Version><User><Creator>a</Creator><Creation_Date>01/01/2020 10:00:00"
         "</Creation_Date></User>" + properties +
             "<Application_Name>X</Application_Name><Application_Version>1</Application_Version>"
             "<Type>0</Type>",
         true, 17, "a", "01/01/2020 10:00:00", 0, ""},
        {"TypeOneRefused",
         "<Version>17</Version><User><Creator>a</Creator><Creation_Date>01/01/2020 10:00:00"
         "</Creation_Date></User>" + properties +
             "<Application_Name>X</Application_Name><Application_Version>1</Application_Version>"
             "<Type>1</Type>",
         false, 17, "", "", 1, "Read error"},
        {"NoProperties",
         "<Version>17</Version><User><Creator>a</Creator><Creation_Date>b</Creation_Date></User>",
         false, 17, "", "", 0, "Parsing Error"},
        {"TypeMissingAfterApplicationName",
         "<Version>17</Version><User><Creator>a</Creator><Creation_Date>b</Creation_Date></User>" +
             properties + "<Application_Name>X</Application_Name>",
         false, 17, "", "", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the count below covers this case alone.
        MessageRecorder boxes;
        ProjectDescription description;
        EXPECT_EQ(ReadBlock("<Project>" + c.body + "</Project>", description), c.read);
        // The refused version 17 cases still report 17, so the version is taken over before the
        // later failure.
        EXPECT_EQ(description.GetVersion(), c.version);
        if (c.read)
        {
            EXPECT_EQ(Text(description.GetUserInfo().GetCreator()), c.creator);
            EXPECT_EQ(Text(description.GetUserInfo().GetCreationDate()), c.date);
            EXPECT_EQ(Text(description.GetName()), "Old");
            EXPECT_EQ(Text(description.GetFileIdentity().GetIdentifier().GetText()), id);
            EXPECT_EQ(description.GetType(), c.type);
        }
        if (*c.box == 0)
        {
            EXPECT_TRUE(boxes.Messages().empty());
        }
        else
        {
            // Asserted, because the first message is read next and again in the block below.
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages()[0].title, c.box);
        }
        // Only the refused type gives this title, so kind, text and detail are checked for that
        // case alone.
        if (std::string(c.box) == "Read error")
        {
            EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
            EXPECT_EQ(boxes.Messages()[0].text, "Not possible to open file");
            EXPECT_EQ(boxes.Messages()[0].detail, "File cannot be open with 'Spexia'.");
        }
    }
}

TEST(ProjectDescription, DamagedProjectFilesAreRefusedAndChangeNothing)
{
    TempFolder tree;
    const std::string good = tree / "good.prj";
    ProjectDescription written;
    written.SetPath(PathOf(good));
    written.SetCurrentVersion(17);
    TempFolder::WriteBytes(tree / "imp/a.ims", "a");
    NFolder folder;
    static_cast<NFilePath&>(folder) = PathOf(tree / "imp");
    ImportFileManager imported(folder);
    imported.AddFile(PathOf(tree / "imp/a.ims"), FileWithState::kAdded, NStr("Group"));
    NOutputXML writer{NTagName(NStr("Project"))};
    ASSERT_TRUE(written.Write(writer));
    imported.Write(writer);
    ASSERT_TRUE(writer.Save(PathOf(good)));
    const std::string text = TempFolder::ReadBytes(good);
    // Makes sure the document really has an imported files part, so that some of the cuts fall
    // inside or after it.
    ASSERT_NE(text.find("Imported_Files"), std::string::npos);
    int count = 0;
    // The search starts at 1 to skip the '<' that opens the document; each later '<' gives a file
    // holding the text before it. For "<?xml?><Project></Project>" the cuts are at 7 and 16:
    // "<?xml?>" and "<?xml?><Project>". The last cut lacks only the closing root tag, and count
    // ends as the number of files.
    for (std::size_t at = text.find('<', 1); at != std::string::npos; at = text.find('<', at + 1))
        TempFolder::WriteBytes(tree / ("cut" + std::to_string(count++) + ".prj"),
                               text.substr(0, at));
    // Well-formed XML with another root element, so it has to be refused for its root and not for
    // damage.
    TempFolder::WriteBytes(tree / "foreign.prj", "<?xml version=\"1.0\"?><Workspace/>");
    // Taken after the damaged files are written, so that any later difference comes from the
    // reading attempts.
    const std::string before = TreeFingerprint(tree.Path());
    // The bound is inclusive: the pass with i equal to count takes the foreign file.
    for (int i = 0; i <= count; ++i)
    {
        const std::string path = i < count ? tree / ("cut" + std::to_string(i) + ".prj")
                                           : tree / "foreign.prj";
        SCOPED_TRACE(path);
        MessageRecorder boxes;
        std::int32_t version = 0;
        EXPECT_FALSE(ReadFileVersion(NStr("Project"), PathOf(path), version));
        // A failed read overwrites the 0 with 10, the same version a description without a Version
        // element gets.
        EXPECT_EQ(version, 10);
        EXPECT_EQ(boxes.Messages().size(), 1u);
        ProjectID identity;
        EXPECT_FALSE(identity.Register(PathOf(path)));
        // Still one box, the one from ReadFileVersion: Register fails silently.
        EXPECT_EQ(boxes.Messages().size(), 1u);
        NInputXML reader;
        EXPECT_FALSE(reader.Open(PathOf(path), NTagName(NStr("Project")), false, false));
    }
    EXPECT_EQ(TreeFingerprint(tree.Path()), before);
}

TEST(NameAndComment, SetNameTrimsUnlessBlankOnly)
{
    NameAndComment named;
    named.SetName(NStr("  run 1 "));
    EXPECT_EQ(Text(named.GetName()), "run 1");
    // Trimming would leave nothing of a name made of blanks, so such a name is kept as it is.
    named.SetName(NStr("   "));
    EXPECT_EQ(Text(named.GetName()), "   ");
}

TEST(NameAndComment, ClearThenSetGivesExactlyTheNewTexts)
{
    struct Case
    {
        const char* name;
        const char* newName;
        const char* newComment;
    };
    const Case cases[] = {
        {"Both", "B", "second"},
        {"EmptyComment", "B", ""},
        {"ShorterThanBefore", "x", "y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NameAndComment plain;
        ProjectDescription description;
        // Runs the same steps on a plain object and on the base part of a project description. The
        // cast gives both list entries one pointer type.
        for (NameAndComment* named : {&plain, static_cast<NameAndComment*>(&description)})
        {
            // The first texts are longer than the later ones, so anything left over from them
            // would show after the new, shorter texts are set.
            named->SetName(NStr("A long first name"));
            named->SetComment(NStr("a long first comment"));
            named->Clear();
            EXPECT_EQ(Text(named->GetName()), "");
            EXPECT_EQ(Text(named->GetComment()), "");
            named->SetName(NStr(c.newName));
            named->SetComment(NStr(c.newComment));
            EXPECT_EQ(Text(named->GetName()), c.newName);
            EXPECT_EQ(Text(named->GetComment()), c.newComment);
        }
    }
}

TEST(NUserInfo, EmptyCreationDateBecomesNowInTheStoredForm)
{
    NUserInfo info;
    // An empty date is replaced by the current time. Parsing it back proves the stored form, and
    // the five seconds allow for the time between the two clock readings.
    info.SetCreationDate(NStr(""));
    NTime parsed;
    EXPECT_TRUE(parsed.Parse(info.GetCreationDate()));
    EXPECT_LT(std::abs(NTime::SecondsBetween(NTime(), parsed)), 5.0);
}
