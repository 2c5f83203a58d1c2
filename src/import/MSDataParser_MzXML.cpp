/*
 * Turns the scans handed over by the mzXML reader into one image and its precursor records. Parse
 * resets the state and starts the reader, which calls back with the header, each scan and the end
 * of the run. MS1 points arrive either as mass and intensity pairs or in a compact ruler form
 * expanded here, and m_lastMS1Number ties MS/MS scans to their MS1 scan.
 */
#include "import/MSDataParser_MzXML.h"

#include "import/ElementNode.h"
#include "import/Error.h"
#include "import/SAXReading.h"
#include "import/ScanElt.h"

#include <algorithm>
#include <limits>

bool MSDataParser_MzXML::Parse(const NFilePath& inputPath,
                               const ParsedTmpFileManager::Parameters& parameters)
{
    m_parameters = &parameters;
    m_scanCount = 0;
    m_scansSeen = 0;
    m_ms1Written = 0;
    m_lastMS1Number = 0;
    // Nothing comes before the first scan, whose time may be negative.
    m_previousTime = -std::numeric_limits<double>::infinity();
    return ParseSingleImage(inputPath, [&](ParseWarning& warning) {
        ReadMzXml(SAXInput{&inputPath, {}}, *this, warning);
    });
}

void MSDataParser_MzXML::HeaderIsStored(ElementNode& header)
{
    m_scanCount = header.FindAttribute("scanCount")->GetInt();
    m_scansSeen = 0;
}

void MSDataParser_MzXML::ScanIsStored(ScanElt& scan)
{
    ReportElementProgress(m_scansSeen, m_scanCount);

    const double time = scan.GetRetentionTime();
    if (scan.GetMSLevel() == 1)
    {
        const bool accepted = m_parameters->AcceptsScan(time, double(m_scansSeen));
        // A time lower than that of the previous scan of any level counts as the end, like leaving
        // the window. Before the first written MS1 scan, such a scan is merely skipped.
        if (!accepted || time < m_previousTime)
        {
            if (m_ms1Written > 0)
            {
                // The image header is written first because the throw abandons the remaining
                // scans.
                EndOfRun();
                throw Error("EndTestTimeOrScanRange", "End Time Or Scan Range");
            }
        }
        else
        {
            ++GetImageHeaderRecord().scanCount;
            SetScanHeader(scan.GetNumber(), time, 0);
            CheckWritten(WriteScanHeader(false));
            if (!scan.IsRuler())
            {
                // In batches that stay in the cache: mass and intensity in turn.
                constexpr int kBatch = 1024;
                double pairs[2 * kBatch];
                const int count = scan.GetPointCount();
                for (int i = 0; i < count; i += kBatch)
                {
                    // The last batch may be short: 2500 points go out as 1024, 1024 and 452.
                    const int n = std::min(kBatch, count - i);
                    scan.GetPairs(i, n, pairs);
                    CheckWritten(StorePoints(pairs, n, *m_parameters));
                }
            }
            else
            {
                double mass = 0;
                double step = 0;
                const int count = scan.GetPointCount();
                for (int i = 0; i < count; ++i)
                {
                    const double value = scan.GetSingle(i);
                    // In ruler form -1 is a marker followed by a start mass and a step; the other
                    // values are intensities at evenly spaced masses. The values -1, 500, 0.5, 7,
                    // 9 give 7 at 500 and 9 at 500.5. A marker without both values after it ends
                    // the scan.
                    if (value == -1.0)
                    {
                        if (count - i - 1 < 2)
                            break;
                        mass = scan.GetSingle(i + 1);
                        step = scan.GetSingle(i + 2);
                        i += 2;
                        continue;
                    }
                    CheckWritten(StorePoint(mass, value, *m_parameters));
                    mass += step;
                }
            }
            CheckWritten(WriteScanHeader(true));
            m_lastMS1Number = scan.GetNumber();
            ++m_ms1Written;
        }
    }
    else if (scan.GetMSLevel() == 2)
    {
        // The scan window is tested with the number of the parent MS1 scan, not with this scan's
        // own.
        if (m_parameters->AcceptsScan(time, double(m_lastMS1Number)) &&
            m_parameters->AcceptsMass(scan.GetPrecursorMass()))
        {
            const std::string label =
                FormatText("%d(ms %d)", scan.GetNumber(), m_lastMS1Number);
            AddPrecursor(m_lastMS1Number, scan.GetNumber(), time, scan.GetPrecursorMass(),
                         NStr(label.c_str()));
        }
    }
    ++m_scansSeen;
    m_previousTime = time;
}

void MSDataParser_MzXML::EndOfRun()
{
    CheckWritten(WriteImageHeader(true));
}
