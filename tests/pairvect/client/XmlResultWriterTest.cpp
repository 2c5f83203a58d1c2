/*
 * Drives the XML result writer through its COM interface and judges it by what a temporary folder
 * holds afterwards. The fixture registers the component and creates a writer; the tests then open
 * a target path, write records in a fixed order and close them, or drop the writer midway. A call
 * reports twice: the HRESULT is expected to be S_OK even when a step is refused, and the separate
 * ok value tells 1 for done or 0 for refused. The checks cover the target, the temporary name
 * beside it and unrelated neighbours.
 */
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/xmlwriter/XmlResultWriter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Names in folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting is what lets the tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

/// Names in folder that begin with prefix.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test and
    // not a search.
    for (const std::string& name : Names(folder))
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    return names;
}

/// The id of a process that has ended and been reaped.
pid_t EndedProcess()
{
    const pid_t pid = fork();
    // The child leaves through _exit, so it neither flushes output buffers copied from the parent
    // nor runs the test program's exit handlers.
    if (pid == 0)
        _exit(0);
    int status = 0;
    // Until it is waited for, an ended child still occupies its process id and would look alive to
    // a check by id.
    waitpid(pid, &status, 0);
    return pid;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's folder or
// writer.
class XmlResultWriterComponent : public ::testing::Test
{
protected:
    XmlResultWriterComponent()
    {
        // Registration has to come before CoCreateInstance, which looks the class up by its CLSID.
        // The checks are EXPECT because ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(RunCommand({MCOM_REGSVR, XMLRESULTWRITER_COMPONENT}).exitCode, 0);
        Held<IUnknown> unknown;
        EXPECT_EQ(CoCreateInstance(CLSID_XmlResultWriter, nullptr, 23, IID_IUnknown,
                                   unknown.Out()),
                  S_OK);
        EXPECT_EQ(OleRun(unknown.p), S_OK);
        EXPECT_EQ(unknown->QueryInterface(IID_IXmlResultWriter, m_writer.Out()), S_OK);
    }

    /// Writes the smallest whole document (Open to CloseExperiment); false at the first step
    /// that fails.
    bool WriteEmptyDocument(const std::string& path, const std::string& text)
    {
        if (Open(path) != 1)
            return false;
        LONG id = 0, ok = 0;
        Text version("4.0"), value(text), empty("");
        XmlExperiment experiment{version.b, 0, value.b, value.b, empty.b, empty.b};
        if (m_writer->WriteExperiment(&experiment, &id, &ok) != S_OK || ok != 1)
            return false;
        XmlFeatureType type{version.b, 0, value.b};
        if (m_writer->AddFeatureType(&type, &id, &ok) != S_OK || ok != 1
            || m_writer->EndFeatureTypes(&ok) != S_OK || ok != 1)
            return false;
        XmlSpotMapGroup group{value.b, 0, 0, 0};
        if (m_writer->WriteSpotMapGroup(&group, &id, &ok) != S_OK || ok != 1)
            return false;
        // Closes run from the innermost element outwards, with the experiment last. The raw
        // pointer p is used because ->* is a different operator from ->.
        for (auto close : {&IXmlResultWriter::CloseSpotSetList, &IXmlResultWriter::CloseSpotMapGroup,
                           &IXmlResultWriter::CloseFeatureList, &IXmlResultWriter::CloseExperiment})
            if ((m_writer.p->*close)(&ok) != S_OK || ok != 1)
                return false;
        return true;
    }

    LONG Open(const std::string& path)
    {
        Text file(path), header("a header & more");
        // Starting at -1 keeps a call that never sets ok apart from both 1 and 0.
        LONG ok = -1;
        EXPECT_EQ(m_writer->Open(file.b, header.b, &ok), S_OK);
        return ok;
    }

    // Members are destroyed in reverse order, so m_writer goes first, while the folder and
    // registry objects still exist.
    ScopedRegistry m_registry;
    ScopedTempDir m_files;
    Held<IXmlResultWriter> m_writer;
};

TEST_F(XmlResultWriterComponent, ADocumentLeftWithoutItsCloseLeavesTheOldFile)
{
    const std::string path = m_files.Path() + "/run.xml";
    WriteFileBytes(path, "older result");
    ASSERT_EQ(Open(path), 1);
    Text version("4.0"), empty(""), name("<run & \"7\">");
    XmlExperiment experiment{version.b, 0, name.b, name.b, empty.b, empty.b};
    LONG id = 0, ok = 0;
    ASSERT_EQ(m_writer->WriteExperiment(&experiment, &id, &ok), S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(id, 1);
    // While the document is open, the output sits under a hidden name beside the target, which
    // starts with a dot, the file name and a tilde.
    EXPECT_EQ(NamesStartingWith(m_files.Path(), ".run.xml~").size(), 1u);
    // Out of order: a spot before any spot map.
    Spot spot{1, 2, 0.0f, 0.0f};
    ASSERT_EQ(m_writer->WriteSpot(&spot, &id, &ok), S_OK);
    EXPECT_EQ(ok, 0);
    // One refused step spoils the document: the later close also answers 0, and the old file
    // stays.
    ASSERT_EQ(m_writer->CloseExperiment(&ok), S_OK);
    EXPECT_EQ(ok, 0);
    // The reference is dropped by hand so the folder can be checked after the writer has gone; p
    // is cleared so no stale pointer remains.
    m_writer.p->Release();
    m_writer.p = nullptr;
    EXPECT_EQ(Names(m_files.Path()), std::vector<std::string>{"run.xml"});
    const std::string older = "older result";
    EXPECT_EQ(ReadFileBytes(path), std::vector<std::uint8_t>(older.begin(), older.end()));
}

TEST_F(XmlResultWriterComponent, AnEmptyDocumentIsWellFormedAndEscaped)
{
    const std::string path = m_files.Path() + "/empty.xml";
    ASSERT_EQ(Open(path), 1);
    LONG id = 0, ok = 0;
    Text version("4.0"), text("a < b & \"c\""), empty("");
    XmlExperiment experiment{version.b, 0, text.b, text.b, empty.b, empty.b};
    ASSERT_EQ(m_writer->WriteExperiment(&experiment, &id, &ok), S_OK);
    XmlFeatureType type{version.b, 0, text.b};
    ASSERT_EQ(m_writer->AddFeatureType(&type, &id, &ok), S_OK);
    ASSERT_EQ(m_writer->EndFeatureTypes(&ok), S_OK);
    XmlSpotMapGroup group{text.b, 0, 0, 0};
    ASSERT_EQ(m_writer->WriteSpotMapGroup(&group, &id, &ok), S_OK);
    // Ids run on across record kinds: experiment 1, feature type 2, spot map group 3.
    EXPECT_EQ(id, 3);
    for (auto close : {&IXmlResultWriter::CloseSpotSetList, &IXmlResultWriter::CloseSpotMapGroup,
                       &IXmlResultWriter::CloseFeatureList, &IXmlResultWriter::CloseExperiment})
    {
        // Reset each time, so a 1 left by the previous close cannot pass for this one.
        ok = 0;
        ASSERT_EQ((m_writer.p->*close)(&ok), S_OK);
        EXPECT_EQ(ok, 1);
    }
    EXPECT_EQ(Names(m_files.Path()), std::vector<std::string>{"empty.xml"});
    EXPECT_EQ(RunCommand({"/usr/bin/xmllint", "--noout", path}).exitCode, 0);
    // Parsing the attribute back also catches double escaping, which xmllint would accept:
    // &amp;amp; would be read as &amp; and not as &. The final newline comes from print.
    EXPECT_EQ(RunPython("import xml.etree.ElementTree as ET\n"
                        "root = ET.parse(r'''" + path + "''').getroot()\n"
                        "print(root.find('Experiment').get('path'))\n"),
              "a < b & \"c\"\n");
}

TEST_F(XmlResultWriterComponent, NeverWritesThroughALinkBesideTheResult)
{
    const std::string path = m_files.Path() + "/run.xml";
    const std::string victim = m_files.Path() + "/victim.txt";
    WriteFileBytes(victim, "precious");
    // A writer that used this easily predicted name for its temporary would follow the link and
    // overwrite victim.txt.
    std::filesystem::create_symlink(victim, path + ".tmp");
    const std::vector<std::uint8_t> precious = ReadFileBytes(victim);

    // Left without its close, then written whole.
    ASSERT_EQ(Open(path), 1);
    m_writer.p->Release();
    m_writer.p = nullptr;
    EXPECT_EQ(Names(m_files.Path()), (std::vector<std::string>{"run.xml.tmp", "victim.txt"}));
    Held<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(CLSID_XmlResultWriter, nullptr, 23, IID_IUnknown, unknown.Out()),
              S_OK);
    ASSERT_EQ(OleRun(unknown.p), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_IXmlResultWriter, m_writer.Out()), S_OK);
    ASSERT_TRUE(WriteEmptyDocument(path, "the result"));

    EXPECT_EQ(ReadFileBytes(victim), precious);
    // is_symlink looks at the link itself, so this fails if the link was replaced by a regular
    // file, even with the victim unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp"));
    EXPECT_EQ(Names(m_files.Path()),
              (std::vector<std::string>{"run.xml", "run.xml.tmp", "victim.txt"}));
    EXPECT_EQ(RunCommand({"/usr/bin/xmllint", "--noout", path}).exitCode, 0);
}

TEST_F(XmlResultWriterComponent, RemovesOnlyTheTemporariesOfEndedWriters)
{
    const std::string path = m_files.Path() + "/run.xml";
    const std::string ended = std::to_string(EndedProcess());
    // The parent serves as a running process other than the test itself.
    const std::string live = std::to_string(getppid());
    // Each name misses the removable form in one respect: a live process id, an extra suffix,
    // capitals in the last part, another target file, or no leading dot.
    const std::vector<std::string> kept = {
        ".run.xml~" + live + "-abcdef",       // its writer is still at work
        ".run.xml~" + ended + "-abcdef.bak",  // another name
        ".run.xml~" + ended + "-ABCDEF",
        ".other.xml~" + ended + "-abcdef",
        "run.xml~" + ended + "-abcdef",
    };
    for (const std::string& name : kept)
        WriteFileBytes(m_files.Path() + "/" + name, "keep");
    // The one name that should vanish: leading dot, the target's name, an ended process id, then
    // six lower-case letters or digits.
    WriteFileBytes(m_files.Path() + "/.run.xml~" + ended + "-k1ll3d", "left by a killed writer");

    ASSERT_TRUE(WriteEmptyDocument(path, "the result"));
    std::vector<std::string> expected = kept;
    expected.push_back("run.xml");
    // The order of the kept names depends on the two process ids, so it must be worked out at run
    // time to match Names.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(m_files.Path()), expected);
}

} // namespace
