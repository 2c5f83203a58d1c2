// Detects the peaks of an MS-Run file with the second detector (or the first with --detector 1),
// deisotopes them and writes the charge groups (and, when asked, the isotope peaks) as
// tab-separated tables; prints the time of reading, detection and deisotoping. Nothing is
// written into the MS-Run. The first detector reads its region itself: its reading time is
// part of the detection time.
// Usage: detect_run [--detector 1|2] [--parameters FILE.xml] [--region L,T,R,B]
//                   [--no-deisotope] INPUT.ims FEATURES.tsv [ISOTOPES.tsv]
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "detection/Deisotope.h"
#include "detection/PeakDetector1.h"
#include "detection/PeakDetector2.h"
#include "detection/RowExtractManager.h"
#include "msrun/Charge.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSImageFile.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/UserParameterInformation.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system time during a run cannot distort the figure.
// The result is in fractional seconds.
double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Counts the time spent reading bands.
class TimedReader : public RowExtractManager
{
public:
    using RowExtractManager::RowExtractManager;
    // Running total over the bands of one detection. main takes it out of the detection time and
    // adds it to the reading time.
    double seconds = 0;

protected:
    // Leaves the reading to the base class and only adds the elapsed time. A band that fails to
    // read is counted too, and its result is passed on unchanged.
    bool ReadBand(const QRect& rect, const QPoint& target, NImage<std::int32_t>& image) override
    {
        const Clock::time_point start = Clock::now();
        const bool read = RowExtractManager::ReadBand(rect, target, image);
        seconds += Since(start);
        return read;
    }
};

/// The name of the document's root element.
std::string RootName(const std::string& text)
{
    // Walks from one '<' to the next until one opens an element. For `<?xml version="1.0"?><Set
    // a="1">` the '<' at 0 is skipped as a declaration, the next one starts the name, and the
    // blank after it ends it, giving "Set".
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos)
    {
        if (text.compare(at, 2, "<?") == 0 || text.compare(at, 2, "<!") == 0)
        {
            // Steps past this '<'; otherwise find would return the same position forever.
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
        // The length leaves out the '<' itself. A name that runs to the end of the text without a
        // delimiter counts as no root, which the caller reports as no XML document.
        return end == std::string::npos ? "" : text.substr(at + 1, end - at - 1);
    }
    return "";
}

/// The sets of the file: each element read as an MS-Run reads its stored set.
bool ReadParameters(const std::string& path, bool firstDetector, MSDetectionValues& first,
                    MSDetectionValues2& detection, DeisotopeValues& deisotope)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "detect_run: cannot read %s\n", path.c_str());
        return false;
    }
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of reading the file.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string root = RootName(text);
    NInputXML reader;
    // OpenText is given the root name just found in the text, so the parameter sets may sit under
    // a root element of whatever name.
    if (root.empty() || !reader.OpenText(NStr(text.c_str()), NTagName(NStr(root.c_str())),
                                         NStr(path.c_str()), false))
    {
        std::fprintf(stderr, "detect_run: %s is no XML document\n", path.c_str());
        return false;
    }
    // Both detectors' sets use the same element name, so the file does not tell which one it
    // holds; firstDetector chooses the class that reads it. When the element is absent, the
    // caller's values stay as they were.
    if (firstDetector && reader.EnterNode(NTagName(NStr("Detection Parameters")), false))
    {
        MSDetectionParameters set;
        const bool read = set.ReadXML(reader);
        // The node is left before the result is looked at, so that the search for the deisotope
        // element below starts from the root again.
        reader.LeaveNode();
        if (!read)
        {
            std::fprintf(stderr, "detect_run: the detection parameters of %s do not read\n",
                         path.c_str());
            return false;
        }
        // Copied only after a successful read, so a set that fails half way never reaches the
        // caller.
        first = set.values;
    }
    else if (reader.EnterNode(NTagName(NStr("Detection Parameters")), false))
    {
        MSDetectionParameters2 set;
        const bool read = set.ReadXML(reader);
        reader.LeaveNode();
        if (!read)
        {
            std::fprintf(stderr, "detect_run: the detection parameters of %s do not read\n",
                         path.c_str());
            return false;
        }
        detection = set.values;
    }
    // Optional and independent of the detection set: a file may hold either one, and a missing one
    // keeps the caller's defaults.
    if (reader.EnterNode(NTagName(NStr("Deisotope Parameters")), false))
    {
        DeisotopeParameters set;
        const bool read = set.ReadXML(reader);
        reader.LeaveNode();
        if (!read)
        {
            std::fprintf(stderr, "detect_run: the deisotope parameters of %s do not read\n",
                         path.c_str());
            return false;
        }
        deisotope = set.values;
    }
    return true;
}

// The trailing %c catches leftovers: "10,20,300,400" converts four fields and passes,
// "10,20,300,400x" converts five and is refused, as is a text with fewer numbers. The region may
// be partly overwritten on failure, so the caller must not use it then.
bool ParseRegion(const char* text, QRect& region)
{
    char end = 0;
    return std::sscanf(text, "%d,%d,%d,%d%c", &region.left, &region.top, &region.right,
                       &region.bottom, &end) == 4 &&
           !region.IsEmpty();
}

// Converts the peak's pixel position into axis units; the first value is taken as m/z and the
// second as retention time.
void AxisValues(const Gel& gel, const BaseSpot& peak, double& mz, double& rt)
{
    double values[2] = {};
    gel.PixelToValue(peak.GetPosition(), values);
    mz = values[0];
    rt = values[1];
}

// Returns the exit status 2 for main to pass on, which tells a wrong command line from a failed
// run (1).
int Usage()
{
    std::fprintf(stderr, "usage: detect_run [--detector 1|2] [--parameters FILE.xml] "
                         "[--region L,T,R,B] [--no-deisotope] INPUT.ims FEATURES.tsv "
                         "[ISOTOPES.tsv]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string parameters;
    // An empty placeholder; hasRegion, not the rectangle, decides whether the whole image is taken
    // later.
    QRect region(0, 0, -1, -1);
    bool hasRegion = false;
    bool deisotope = true;
    bool firstDetector = false;
    int i = 1;
    // Options must precede the file names, since the loop stops at the first argument without
    // "--". An option that lacks its value at the end of the line fails its test and falls through
    // to the usage text.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i)
    {
        if (std::strcmp(argv[i], "--parameters") == 0 && i + 1 < argc)
            parameters = argv[++i];
        else if (std::strcmp(argv[i], "--region") == 0 && i + 1 < argc)
        {
            if (!ParseRegion(argv[++i], region))
                return Usage();
            hasRegion = true;
        }
        else if (std::strcmp(argv[i], "--no-deisotope") == 0)
            deisotope = false;
        else if (std::strcmp(argv[i], "--detector") == 0 && i + 1 < argc)
        {
            const std::string which = argv[++i];
            if (which != "1" && which != "2")
                return Usage();
            firstDetector = which == "1";
        }
        else
            return Usage();
    }
    if (argc - i < 2 || argc - i > 3)
        return Usage();
    const char* input = argv[i];
    const char* featuresPath = argv[i + 1];
    const char* isotopesPath = argc - i == 3 ? argv[i + 2] : nullptr;

    // The preference decides how stored sets and deisotoping read.
    SetCurrentDetector(firstDetector ? 0 : 1);
    MSDetectionValues first;
    // The run is not open yet, so its mass step is unknown; the defaults for step 0 hold until a
    // file or the run itself supplies better ones.
    first.SetDefaultsForMassStep(0.0);
    MSDetectionValues2 detection;
    DeisotopeValues deisotopeValues;
    if (!parameters.empty() &&
        !ReadParameters(parameters, firstDetector, first, detection, deisotopeValues))
        return 1;

    // One pass over the run: a decoded row is never read twice, and no window pans over it.
    DecodedRowCache::Get().SetBudget(0);
    MSImageFile::SetRowIndexEnabled(false);
    const Clock::time_point openStart = Clock::now();
    GelID id;
    Ptr<Gel> gel;
    if (!id.Register(NFilePath(NFilePath::Empty(), NStr(input))) || !OpenGel(id, gel) ||
        !gel->EnsureImage())
    {
        std::fprintf(stderr, "detect_run: %s does not open as an MS-Run\n", input);
        return 1;
    }
    // Opening the run and making sure of its image count as reading.
    double readSeconds = Since(openStart);
    if (!hasRegion)
        region = gel->GetImageRect();
    double massStep = 0.0;
    // Without a file the first detector takes the Detect Peaks window's defaults for the run.
    if (firstDetector && parameters.empty() && GetMassStep(*gel, massStep))
        first.SetDefaultsForMassStep(massStep);

    const Clock::time_point detectStart = Clock::now();
    TimedReader reader(*gel);
    NDynamicArray<BaseSpot*> peaks;
    // Only the second detector reads through the timed reader. With the first one reader.seconds
    // stays 0, so the subtraction below changes nothing.
    const bool detected = firstDetector
                              ? DetectOneMSRun(*gel, first, region, peaks)
                              : DetectPeaksByRowExtrema(*gel, detection, region, reader, peaks);
    if (!detected)
    {
        std::fprintf(stderr, "detect_run: the detection failed (no m/z axis, or rows that do "
                             "not read)\n");
        return 1;
    }
    // Of 5 s elapsed with 2 s spent in ReadBand, 3 s are reported as detection and 2 s go to
    // reading.
    const double detectSeconds = Since(detectStart) - reader.seconds;
    readSeconds += reader.seconds;
    // Only the detected peaks take part.
    gel->ReplaceSpots(peaks, false);

    const Clock::time_point deisotopeStart = Clock::now();
    // Stays empty with --no-deisotope; the features table then holds its header line alone.
    NDynamicArray<BaseSpot*> groups;
    if (deisotope && !Deisotope(*gel, deisotopeValues, region, groups))
    {
        std::fprintf(stderr, "detect_run: the deisotoping failed\n");
        return 1;
    }
    // The cast is unchecked and relies on every group being a Charge. The update belongs to the
    // deisotoping time and comes before the table reads the groups.
    for (BaseSpot* group : groups)
        static_cast<Charge*>(group)->UpdateFromIsotopes();
    const double deisotopeSeconds = Since(deisotopeStart);

    std::ofstream features(featuresPath, std::ios::binary | std::ios::trunc);
    features << "mz\trt\tcharge\tintensity\tisotopes\n";
    char line[256];
    for (const BaseSpot* spot : groups)
    {
        const auto& group = *static_cast<const Charge*>(spot);
        const BaseSpot* mono = group.GetMonoisotopicIsotope();
        // A group without a monoisotopic peak is represented by its first child, and one without
        // children by itself, so each group yields a row.
        if (mono == nullptr)
            mono = group.GetChildren().GetCount() > 0 ? group.GetChildren()[0] : &group;
        double mz = 0;
        double rt = 0;
        AxisValues(*gel, *mono, mz, rt);
        // Position and intensity are those of the representative peak, not sums over the group;
        // the last column is the number of children.
        std::snprintf(line, sizeof line, "%.5f\t%.3f\t%d\t%.6g\t%d\n", mz, rt, group.GetCharge(),
                      double(mono->GetValue(SpotValue::kIntensity)),
                      group.GetChildren().GetCount());
        features << line;
    }
    if (isotopesPath != nullptr)
    {
        std::ofstream isotopes(isotopesPath, std::ios::binary | std::ios::trunc);
        isotopes << "mz\trt\tcharge\tintensity\n";
        // Lists every detected peak, whether or not it joined a group, which is why the charge
        // column is a fixed 0.
        for (const BaseSpot* peak : peaks)
        {
            double mz = 0;
            double rt = 0;
            AxisValues(*gel, *peak, mz, rt);
            std::snprintf(line, sizeof line, "%.5f\t%.3f\t0\t%.6g\n", mz, rt,
                          double(peak->GetValue(SpotValue::kIntensity)));
            isotopes << line;
        }
        if (!isotopes)
        {
            std::fprintf(stderr, "detect_run: cannot write %s\n", isotopesPath);
            return 1;
        }
    }
    // Flushing first brings out write errors still hidden in the buffer; a file that could not be
    // opened is also caught here.
    if (!features.flush())
    {
        std::fprintf(stderr, "detect_run: cannot write %s\n", featuresPath);
        return 1;
    }
    // Children are detached from the end until none is left, and only then is the group released.
    for (BaseSpot* group : groups)
    {
        while (group->GetChildren().GetCount() > 0)
            group->RemoveChild(group->GetChildren().GetLast());
        group->Release();
    }
    // The detection benchmark parses the three times from this line with sscanf, so its wording
    // and order must change together with the pattern there.
    std::printf("read %.3f s, detection %.3f s, deisotoping %.3f s, %d isotopes, %d groups\n",
                readSeconds, detectSeconds, deisotopeSeconds, peaks.GetCount(),
                groups.GetCount());
    return 0;
}
