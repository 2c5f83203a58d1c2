#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/xmlwriter/XmlResultWriter.h"

#include <gtest/gtest.h>

namespace {

class XmlResultWriterComponent : public ::testing::Test
{
protected:
    XmlResultWriterComponent()
    {
        EXPECT_EQ(RunCommand({MCOM_REGSVR, XMLRESULTWRITER_COMPONENT}).exitCode, 0);
        Held<IUnknown> unknown;
        EXPECT_EQ(CoCreateInstance(CLSID_XmlResultWriter, nullptr, 23, IID_IUnknown,
                                   unknown.Out()),
                  S_OK);
        EXPECT_EQ(OleRun(unknown.p), S_OK);
        EXPECT_EQ(unknown->QueryInterface(IID_IXmlResultWriter, m_writer.Out()), S_OK);
    }

    LONG Open(const std::string& path)
    {
        Text file(path), header("a header & more");
        LONG ok = -1;
        EXPECT_EQ(m_writer->Open(file.b, header.b, &ok), S_OK);
        return ok;
    }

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
    EXPECT_TRUE(FileExists(path + ".tmp"));
    // Out of order: a spot before any spot map.
    Spot spot{1, 2, 0.0f, 0.0f};
    ASSERT_EQ(m_writer->WriteSpot(&spot, &id, &ok), S_OK);
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(m_writer->CloseExperiment(&ok), S_OK);
    EXPECT_EQ(ok, 0);
    m_writer.p->Release();
    m_writer.p = nullptr;
    EXPECT_FALSE(FileExists(path + ".tmp"));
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
    EXPECT_EQ(id, 3);
    for (auto close : {&IXmlResultWriter::CloseSpotSetList, &IXmlResultWriter::CloseSpotMapGroup,
                       &IXmlResultWriter::CloseFeatureList, &IXmlResultWriter::CloseExperiment})
    {
        ok = 0;
        ASSERT_EQ((m_writer.p->*close)(&ok), S_OK);
        EXPECT_EQ(ok, 1);
    }
    EXPECT_FALSE(FileExists(path + ".tmp"));
    EXPECT_EQ(RunCommand({"/usr/bin/xmllint", "--noout", path}).exitCode, 0);
    EXPECT_EQ(RunPython("import xml.etree.ElementTree as ET\n"
                        "root = ET.parse(r'''" + path + "''').getroot()\n"
                        "print(root.find('Experiment').get('path'))\n"),
              "a < b & \"c\"\n");
}

} // namespace
