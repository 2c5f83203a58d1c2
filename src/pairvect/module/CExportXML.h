#pragma once
// The result document of a batch run, written through the outside XML writer component.

#include <ctime>
#include <functional>
#include <string>

class CPairvection;
struct IXmlResultWriter;

/// One export of a job: the experiment, its feature types, the spot-map group with its spot
/// maps, gel images and spots, the spot sets with contours, ratios and spot references, and six
/// kinds of features, in the fixed order of the writer's operations. The first operation that
/// is not ok ends the export with its error text; a failing COM call ends it with the runtime's
/// text for the code.
class CExportXML
{
public:
    CExportXML();
    ~CExportXML();
    CExportXML(const CExportXML&) = delete;
    CExportXML& operator=(const CExportXML&) = delete;

    /// True when every step succeeded. With report, progress and the failure go to the job.
    bool Export(CPairvection* document, const std::string& resultPath, bool report);
    const std::string& GetErrorText() const { return m_error; }
    /// The clock of the experiment's time stamp (local time); std::time by default.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

private:
    bool CreateWriter();
    bool Steps(CPairvection& document, bool report);

    CPairvection* m_document = nullptr;
    std::string m_resultPath;
    IXmlResultWriter* m_writer = nullptr;
    std::string m_error;
    std::function<std::time_t()> m_clock;
};
