// Parameter sets stored with an MS-Run: saved into its data file, checked as XML from outside,
// and read back by a second process.
#include "ChildProcess.h"
#include "DetectionRuns.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <functional>
#include <sstream>
#include <string>

using namespace detection_test;

namespace
{
// Nine significant digits tell any two different floats apart, so equal texts mean equal values.
std::string Describe(const MSDetectionValues& v)
{
    std::ostringstream out;
    out.precision(9);
    out << v.massInDa << " " << v.timeMin << " " << v.contrast;
    return out.str();
}

// auxReal is left out of this text, so a difference there would have to show through IsSameAs.
std::string Describe(const MSDetectionValues2& v)
{
    std::ostringstream out;
    out.precision(9);
    out << v.dilateValue << " " << v.erodeValue << " " << v.intensityThresholdPercent << " "
        << v.xMaxDist << " " << v.yMaxDist << " " << v.yMinSize << " " << v.maxElutionDuration
        << " " << v.maxPeakWidth;
    return out.str();
}

std::string Describe(const DeisotopeValues& v)
{
    std::ostringstream out;
    out << v.minCharge << " " << v.maxCharge << " " << v.scanTolerance << " " << v.nbIsotopeMin;
    return out.str();
}

/// What python3's xml.etree finds in the file: the root's tag, its attribute names, then the
/// tags of its children.
std::string ElementsOf(const std::string& path)
{
    // The path is passed as an argument in single quotes, so it must not contain one itself. The
    // children are printed in file order and print adds a line end, which is why the expected
    // texts end with one.
    const std::string command =
        "/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as T\n"
        "r = T.parse(sys.argv[1]).getroot()\n"
        "print(r.tag, \" \".join(sorted(r.attrib)), \"|\", \" \".join(c.tag for c in r))' '" +
        path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    // An empty text matches none of the expected ones, so a failed start fails the caller's
    // comparison.
    if (pipe == nullptr)
        return "";
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    // The exit status arrives only here; a file that python cannot parse ends with a status other
    // than 0.
    EXPECT_EQ(pclose(pipe), 0) << text;
    return text;
}

/// The MS-Run's data file at dataPath, as a match set saves it; the data file's identity.
GelID WriteDataFile(Gel& gel, const std::string& dataPath)
{
    // The data file gets an identity of its own, separate from the image's. AddEntry fills in id,
    // which the identifiers text below needs, so the registration comes first.
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, msimage_test::PathOf(dataPath), 1, id);
    TagParts data;
    EXPECT_TRUE(gel.WriteMSRunDataParts(data, false, false));
    // Works on a copy, so the data version is set for the file without touching the MS-Run's own
    // info.
    GelInfo info(gel.GetInfo());
    info.dataVersion = Gel::kDataVersion;
    const NString identifiers = IdentifiersText(id, info, gel.GetHistory());
    const std::size_t size = std::size_t(identifiers.GetLength());
    // One byte more than the length, so that the copy below takes the closing zero along.
    auto text = std::make_unique<char[]>(size + 1);
    std::memcpy(text.get(), identifiers.GetText(), size + 1);
    // release() ends the unique_ptr's ownership; from here the buffer belongs to the parts.
    data.Set(kIdentifiersSlot, text.release());
    // The image's path and identifier go into the file as well, which ties the data to its image.
    EXPECT_TRUE(WriteMSRunDataFile(msimage_test::PathOf(dataPath), gel.GetId().GetPath(),
                                   gel.GetId().GetIdentifier(), 1, data));
    return id;
}

// One row per kind of parameter set. store runs in this process and read in the child; both answer
// text, so the results can be compared across the process boundary.
struct SetCase
{
    const char* what;
    int slot;
    int detector;
    /// Stores the set in the MS-Run; answers the written values.
    std::function<std::string(Gel&)> store;
    /// The stored set's values and whether it is the same as the written one.
    std::function<std::string(Gel&)> read;
    // The expected answer of ElementsOf for the stored text, including its line end.
    const char* elements;
};
} // namespace

TEST(StoredParameterSets, SaveAndReadBackInASecondProcess)
{
    TestCommandHost commands;
    TempFolder temp;
    MSDetectionValues2 second;
    second.dilateValue = 0;
    second.erodeValue = 3;
    // This value and 0.333333 have no exact binary form, so a text written with too few digits
    // would come back as a different number.
    second.intensityThresholdPercent = 0.0237f;
    second.xMaxDist = 1;
    second.yMinSize = 4;
    second.maxElutionDuration = 12.5f;
    second.maxPeakWidth = 0.333333f;
    second.auxReal = 0.0f; // as the window makes it
    const MSDetectionValues first{0.15f, 2, 75};
    const DeisotopeValues deisotope{2, 4, 6, 2};
    const SetCase cases[] = {
        {"second detector", GelMS::kDetectionSlot, 1,
         [&](Gel& gel)
         {
             gel.SetDetectionParameters(MSDetectionParameters2::Create(second));
             return Describe(second);
         },
         [&](Gel& gel)
         {
             // The cast gives null both when nothing is stored and when the other detector's set
             // came back, so either case reads "no set".
             const auto* set = dynamic_cast<const MSDetectionParameters2*>(gel.GetDetectionParameters());
             if (set == nullptr)
                 return std::string("no set");
             // Joins two checks: the values as text and the set's own comparison with a freshly
             // made one.
             return Describe(set->values) + (set->IsSameAs(*MSDetectionParameters2::Create(second))
                                                 ? " same"
                                                 : " different");
         },
         "Detection_Parameters Date User Version | Dilate_Value Erode_Value "
         "Intensity_Threshold_Percent X_Max_Dist Y_Max_Dist Y_Min_Size Max_Elution_Duration "
         "Max_Peak_Width\n"},
        {"first detector", GelMS::kDetectionSlot, 0,
         [&](Gel& gel)
         {
             gel.SetDetectionParameters(MSDetectionParameters::Create(first));
             return Describe(first);
         },
         [&](Gel& gel)
         {
             const auto* set = dynamic_cast<const MSDetectionParameters*>(gel.GetDetectionParameters());
             if (set == nullptr)
                 return std::string("no set");
             return Describe(set->values) + (set->IsSameAs(*MSDetectionParameters::Create(first))
                                                 ? " same"
                                                 : " different");
         },
         "Detection_Parameters Date User Version | MassInDa TimeMin Contrast\n"},
        {"deisotoping", GelMS::kDeisotopeSlot, 1,
         [&](Gel& gel)
         {
             gel.SetDeisotopeParameters(DeisotopeParameters::Create(deisotope));
             return Describe(deisotope);
         },
         [&](Gel& gel)
         {
             const DeisotopeParameters* set = gel.GetDeisotopeParameters();
             if (set == nullptr)
                 return std::string("no set");
             return Describe(set->values) + (set->IsSameAs(*DeisotopeParameters::Create(deisotope))
                                                 ? " same"
                                                 : " different");
         },
         "Deisotope_Parameters Date User Version | MinCharge MaxCharge ScanTolerance "
         "NbIsotopeMin\n"},
    };
    int count = 0;
    for (const SetCase& c : cases)
    {
        // Both detection cases use the same slot and differ in the detector chosen here. It is set
        // before the run is opened and stays set while the child reads.
        SetCurrentDetector(c.detector);
        const std::string path = temp / ("run" + std::to_string(++count) + ".ims");
        // A data file is named like its image.
        const std::string dataPath = temp / ("run" + std::to_string(count) + ".gda");
        std::string written;
        // Declared outside the block because the child opens the run by this identity after the
        // block has ended.
        GelID dataId;
        {
            // The inner block lets go of this run before the child opens it, so what the child
            // reads has to come from the files.
            Ptr<Gel> gel = OpenRun(path, Image(4, Row(6, 10)));
            written = c.store(*gel);
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts)) << c.what;
            dataId = WriteDataFile(*gel, dataPath);
            EXPECT_EQ(RunXmllint(dataPath), 0) << c.what;
            const std::string* text = gel->GetParameterSetText(c.slot);
            // Ends the test here, since the text is dereferenced just below.
            ASSERT_NE(text, nullptr) << c.what;
            const std::string xml = path + ".set.xml";
            TempFolder::WriteBytes(xml, *text);
            EXPECT_EQ(RunXmllint(xml), 0) << c.what << ": " << *text;
            EXPECT_EQ(ElementsOf(xml), c.elements) << c.what;
        }
        const std::string read = RunInChild(
            [&]
            {
                Ptr<Gel> gel;
                if (!OpenGel(dataId, gel))
                    return std::string("does not open");
                return c.read(*gel);
            });
        // written was taken before saving, so this covers the whole way through the file and back.
        EXPECT_EQ(read, written + " same") << c.what;
    }
    // Leaves detector 1 selected for tests that run later in this process.
    SetCurrentDetector(1);
}
