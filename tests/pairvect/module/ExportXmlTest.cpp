/*
 * Exports a small finished job through a fake XML writer and checks the calls the exporter makes
 * on it. The factory registers itself under the writer's class identifier, so the exporter gets a
 * recording writer by the ordinary COM route. Each writer appends to the factory's log and follows
 * a copy of the factory's script, which can make one call fail. The log outlives the single
 * export, so a test that exports again clears it and sets the script first.
 */
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoHistogram.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"
#include "pairvect/module/CExportXML.h"
#include "pairvect/module/CPairvection.h"
#include "pairvect/xmlwriter/XmlResultWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

/// What the recording writer answers at its call number failAt (1-based; 0: never).
struct WriterScript
{
    int failAt = 0;
    HRESULT result = S_OK; // S_OK: answer ok 0
};

/// The outside writer as a recording fake: one line per call with its arguments, texts quoted
/// and floats as "%.4f"; identifiers count from 1 per document.
class RecordingXmlWriter final : public IXmlResultWriter
{
public:
    // The log is shared by reference, but the script is copied: changing the factory's script
    // affects only writers created afterwards.
    RecordingXmlWriter(std::vector<std::string>& log, const WriterScript& script)
        : m_log(log), m_script(script)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IXmlResultWriter || iid == IID_IXmlResultWriter3
            || iid == IID_IXmlResultWriter2 || iid == IID_IXmlResultWriterBase)
        {
            *object = static_cast<IXmlResultWriter*>(this);
            // The pointer handed out carries a reference of its own, which the receiver has to
            // release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local variable because the member is gone once the object has
        // deleted itself.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Open(BSTR path, BSTR header, LONG* ok) override
    {
        // The temporary strings from Q live until the end of the full expression, so their c_str
        // pointers stay valid throughout Call.
        return Call(ok, nullptr, "Open(%s, %s)", Q(path).c_str(), Q(header).c_str());
    }
    HRESULT WriteExperiment(XmlExperiment* r, LONG* id, LONG* ok) override
    {
        // The arguments pass through an ellipsis, where nothing converts them to the format's
        // types. Hence the casts to int for %d and to double for %.4f here and in the methods
        // below.
        return Call(ok, id, "WriteExperiment(%s, %d, %s, %s, %s, %s)", Q(r->version).c_str(),
                    int(r->reserved), Q(r->path).c_str(), Q(r->name).c_str(),
                    Q(r->comment).c_str(), Q(r->timeStamp).c_str());
    }
    HRESULT CloseExperiment(LONG* ok) override { return Call(ok, nullptr, "CloseExperiment()"); }
    HRESULT AddFeatureType(XmlFeatureType* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "AddFeatureType(%s, %d, %s)", Q(r->version).c_str(), int(r->number),
                    Q(r->description).c_str());
    }
    HRESULT EndFeatureTypes(LONG* ok) override { return Call(ok, nullptr, "EndFeatureTypes()"); }
    HRESULT CloseSpotMapGroup(LONG* ok) override
    {
        return Call(ok, nullptr, "CloseSpotMapGroup()");
    }
    HRESULT WriteGelImage(XmlGelImage* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "WriteGelImage(%s, %s, %d, %d, %.4f, %.4f, %d, %d)",
                    Q(r->path).c_str(), Q(r->relativePath).c_str(), int(r->height),
                    int(r->width), double(r->contrast), double(r->brightness),
                    int(r->maxDynamics), int(r->minDynamics));
    }
    HRESULT WriteSpot(Spot* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "WriteSpot(%d, %d, %.4f, %.4f)", int(r->nVolume),
                    int(r->nPeakHeight), double(r->fNormVolume), double(r->fSlope));
    }
    HRESULT EndSpots(LONG* ok) override { return Call(ok, nullptr, "EndSpots()"); }
    HRESULT WriteContour(Contour* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "WriteContour(%d, %d, %s)", int(r->nXpos), int(r->nYpos),
                    Q(r->sContour).c_str());
    }
    HRESULT WriteSpotRatio(XmlSpotRatio* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "WriteSpotRatio(%.4f, %.4f, %d, %d, %d)", double(r->ratio),
                    double(r->quality), int(r->type), int(r->primarySpot),
                    int(r->secondarySpot));
    }
    HRESULT EndSpotRatios(LONG* ok) override { return Call(ok, nullptr, "EndSpotRatios()"); }
    HRESULT WriteSpotRef(LONG spot, LONG* ok) override
    {
        // Operations without an identifier pass null for it, so they do not move the identifier
        // counter.
        return Call(ok, nullptr, "WriteSpotRef(%d)", int(spot));
    }
    HRESULT EndSpotRefs(LONG* ok) override { return Call(ok, nullptr, "EndSpotRefs()"); }
    HRESULT CloseSpotSetList(LONG* ok) override { return Call(ok, nullptr, "CloseSpotSetList()"); }
    HRESULT BeginFeature(XmlFeature* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "BeginFeature(%d, %d, %s)", int(r->type), int(r->reserved),
                    Q(r->text).c_str());
    }
    HRESULT CloseFeatureList(LONG* ok) override { return Call(ok, nullptr, "CloseFeatureList()"); }
    HRESULT AddFeatureValue(XmlFeatureValue* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "AddFeatureValue(%s, %s, %s, %d, %d)", Q(r->name).c_str(),
                    Q(r->value).c_str(), Q(r->extra).c_str(), int(r->referenceKind),
                    int(r->reference));
    }
    HRESULT EndFeature(LONG* ok) override { return Call(ok, nullptr, "EndFeature()"); }
    HRESULT WriteSpotMap(XmlSpotMap* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "WriteSpotMap(%s, %s, %d, %d, %d, %d, %d, %.4f, %d)",
                    Q(r->name).c_str(), Q(r->comment).c_str(), int(r->longValues[0]),
                    int(r->longValues[1]), int(r->longValues[2]), int(r->longValues[3]),
                    int(r->shortValue), double(r->meanIncludedVolume), int(r->dye));
    }
    HRESULT WriteSpotSet(SpotSet40* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id,
                    "WriteSpotSet(%d, %d, %d, %d, %d, %d, %d, %d, %d, %s, %s, %d, %.4f, %d, %d, "
                    "%s, %s, %.4f, %d, %s, %d, %d, %.4f)",
                    int(r->nSpotNo), int(r->nArea), int(r->nXpos), int(r->nYpos),
                    int(r->autoAssign), int(r->confirmStat), int(r->bIsExcluded),
                    int(r->bIsConfirmed), int(r->bTemplPicked), Q(r->sTemplComment).c_str(),
                    Q(r->sTemplID).c_str(), int(r->nTemplMW), double(r->fTemplPI),
                    int(r->MWstatus), int(r->PIstatus), Q(r->sTemplAC).c_str(),
                    Q(r->sTemplName).c_str(), double(r->fRadius), int(r->proteinFunction),
                    Q(r->sMatchComment).c_str(), int(r->matchStatus), int(r->matchConf),
                    double(r->fSimilarity));
    }
    HRESULT WriteSpotMapGroup(XmlSpotMapGroup* r, LONG* id, LONG* ok) override
    {
        return Call(ok, id, "WriteSpotMapGroup(%s, %d, %d, %d)", Q(r->name).c_str(),
                    int(r->chemType), int(r->reserved1), int(r->reserved2));
    }

private:
    // The quotes make an empty text visible in the log and show where a text with commas or spaces
    // ends.
    static std::string Q(BSTR text) { return "\"" + BstrToUtf8(text) + "\""; }

    // The common end of the writer's operations: it records the line, then decides from the script
    // whether this call fails. The line is recorded first, so the failing call is itself the last
    // entry in the log.
    HRESULT Call(LONG* ok, LONG* id, const char* format, ...)
    {
        char line[4096];
        va_list arguments;
        va_start(arguments, format);
        // A longer line is cut to 4095 characters and still ends with a zero.
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        m_log.push_back(line);
        // The count is raised before the comparison, so the first call is number 1 and a failAt of
        // 0 never matches.
        const bool failing = ++m_calls == m_script.failAt;
        // A failing HRESULT returns before ok and id are written. With S_OK as the script's result
        // the call itself succeeds and only ok tells of the failure.
        if (failing && FAILED(m_script.result))
            return m_script.result;
        *ok = failing ? 0 : 1;
        // One counter serves all kinds of element: if the experiment gets 1, the next element that
        // takes an identifier gets 2, whatever its kind.
        if (id)
            *id = ++m_lastId;
        return S_OK;
    }

    std::vector<std::string>& m_log;
    WriterScript m_script;
    int m_calls = 0;
    LONG m_lastId = 0;
    // The count starts at 1 for whoever creates the writer; the factory gives that reference back
    // after its QueryInterface.
    std::atomic<ULONG> m_references{1};
};

/// Creates recording writers for CLSID_XmlResultWriter while it lives.
class RecordingWriterFactory final : public IClassFactory
{
public:
    // Registers itself on construction; the cookie received is needed to revoke the registration
    // again.
    RecordingWriterFactory()
    {
        EXPECT_EQ(CoRegisterClassObject(CLSID_XmlResultWriter, this, CLSCTX_INPROC_SERVER, 1,
                                        &m_cookie),
                  S_OK);
    }
    ~RecordingWriterFactory() { CoRevokeClassObject(m_cookie); }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts: the factory is a member of the fixture, so its lifetime does not follow
    // references and Release must not delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override
    {
        // Each export gets a fresh writer, whose call count and identifiers start again, while the
        // log goes on growing in the factory.
        auto* writer = new RecordingXmlWriter(log, script);
        const HRESULT hr = writer->QueryInterface(iid, object);
        // Drops the creator's reference. If QueryInterface succeeded, the caller's reference keeps
        // the writer alive; if it refused the interface, the writer is deleted here.
        writer->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    std::vector<std::string> log;
    WriterScript script;

private:
    DWORD m_cookie = 0;
};

/// A finished job: two 4 x 3 spot maps, three spot sets, one picking reference and the two
/// histograms of the pair, with the ratios of the first set.
class ExportJob : public ::testing::Test
{
protected:
    ExportJob() : m_job(new CPairvection)
    {
        // With the zone fixed to UTC, a time stamp made from the fixed clock reads the same on
        // every machine. The call to tzset makes the new setting take effect.
        setenv("TZ", "UTC", 1);
        tzset();
        // The object comes from a plain new, so FinalConstruct has to be called by hand before the
        // job is used.
        EXPECT_EQ(m_job->FinalConstruct(), S_OK);
        LONG answer = 0;
        EXPECT_EQ(m_job->PrepareDetection(0, &answer), S_OK);
        for (const char* name : {"gel A", "gel B"})
        {
            // 12 pixels for a map of 4 x 3, the same count that AddSpotMap is given.
            std::vector<SHORT> pixels(12, 9);
            // Owns the string that the record only points to, so it has to live until AddSpotMap
            // has returned.
            Text text(name);
            AlgSpotMap record{4, 3, 0.5f, 100.0f, 60000, 10, nullptr, text.b, nullptr, DYE_CY3};
            EXPECT_EQ(m_job->AddSpotMap(&record, pixels.data(), 12, &answer), S_OK);
        }
        for (LONG k = 0; k < 3; ++k)
        {
            SpotSet40 set{};
            set.nSpotNo = k + 1;
            set.nXpos = LONG(k);
            set.nYpos = 1;
            set.nArea = 5;
            // Only the third set is marked as excluded, so the export meets both states.
            set.bIsExcluded = k == 2;
            Text code("07");
            Contour contour{LONG(k), 1, code.b};
            // The volumes are 1000, 2000 and 3000 in map 1 and twice that in map 2.
            Spot spots[2] = {{1000 * (k + 1), 50, 0.0f, 0.5f}, {2000 * (k + 1), 70, 0.0f, 0.25f}};
            SHORT maps[2] = {1, 2};
            EXPECT_EQ(m_job->AddSpotData(&set, &contour, 2, spots, maps, &answer), S_OK);
            EXPECT_EQ(answer, 1);
        }
        PickingReference reference{6, 2, 1};
        EXPECT_EQ(m_job->AddPickReference(&reference, &answer), S_OK);
        CCoSpotMapGroup* group = m_job->GetSpotMapGroup();
        group->SetName("run7");
        group->GetSpotMap(1)->SetMeanIncludedVolume(1500.0f);
        // Every set gets room for two ratios, one for each direction of the pair. The slots must
        // exist before the first set's are filled below; those of the other two sets are not
        // filled here.
        for (LONG k = 0; k < 3; ++k)
            EXPECT_TRUE(group->GetSpotSet(k)->ResizeRatios(2));
        CCoSpotSet* first = group->GetSpotSet(0);
        for (int slot = 0; slot < 2; ++slot)
        {
            // Slot 0 relates spot 1 to spot 2 with the value 0.5; slot 1 swaps the two and has
            // -0.5.
            auto ratio = std::make_unique<CCoSpotRatio>(first->GetSpot(SHORT(slot + 1)),
                                                        first->GetSpot(SHORT(2 - slot)), VOL_RATIO,
                                                        SHORT(slot + 1), SHORT(2 - slot),
                                                        slot ? -0.5f : 0.5f, 0.0f);
            EXPECT_TRUE(first->SetRatio(slot, ratio));
        }
        for (SHORT p = 1; p <= 2; ++p)
        {
            auto histogram = std::make_unique<CCoHistogram>();
            histogram->primaryNumber = p;
            // 3 - p names the other map, which gives the pairs 1 and 2, then 2 and 1.
            histogram->secondaryNumber = SHORT(3 - p);
            histogram->xAxis = {-0.5, 0.0, 0.5};
            // 70000 is above 65535, so this count does not fit into 16 bits.
            histogram->data = {1.0, 70000.0, 2.0};
            histogram->model = {0.25, 3.0, 0.125};
            histogram->modelSigma = 0.1;
            // 0.30103 is the decimal logarithm of 2, the factor between the volumes of the two
            // maps; the reversed pair has the opposite sign.
            histogram->modelCenter = p == 1 ? 0.30103 : -0.30103;
            histogram->modelAmplitude = 3.0;
            histogram->dataSD = 0.05;
            m_job->GetHistograms().push_back(std::move(histogram));
        }
    }
    // The job is reference-counted, so it is released rather than deleted. This happens before the
    // members are destroyed, so the registry and the factory are still there while the job goes.
    ~ExportJob() override { static_cast<IVasp70*>(m_job)->Release(); }

    bool Export(const std::string& path = "/results/run7.xml")
    {
        CExportXML exporter;
        // A clock that stands at 0 keeps the time in the document the same for every run.
        exporter.SetClock([] { return std::time_t(0); });
        const bool ok = exporter.Export(m_job, path, true);
        // The error text is copied out because the exporter ends with this function.
        m_error = exporter.GetErrorText();
        return ok;
    }

    // Members are constructed in this order: the registry is ready when the job is created, and
    // the factory is registered before the constructor's body runs.
    ScopedRegistry m_registry;
    CPairvection* m_job;
    RecordingWriterFactory m_writer;
    std::string m_error;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(ExportJob, WritesTheDocumentInTheWritersOrder)
{
    ASSERT_TRUE(Export()) << m_error;
    std::ifstream golden(SPX_TEST_DATA_DIR "/pairvect/export_operations.txt");
    // Checked separately, so that a file that cannot be opened is reported as such and not as a
    // difference in the text.
    ASSERT_TRUE(golden) << "no golden file";
    std::stringstream expected;
    expected << golden.rdbuf();
    // The whole sequence is compared at once, so a changed order, argument or identifier shows as
    // well as an absent call.
    EXPECT_EQ(Joined(m_writer.log), expected.str());
}

TEST_F(ExportJob, EachFailingCallGivesItsStepsText)
{
    ASSERT_TRUE(Export());
    // A copy, because the loop below clears the log while it still needs the calls of the
    // undisturbed export.
    const std::vector<std::string> calls = m_writer.log;
    // The step of each call, by its operation and position.
    const auto textOf = [&](std::size_t n) -> std::string {
        const std::string& call = calls[n];
        const auto starts = [&](const char* name) { return call.rfind(name, 0) == 0; };
        std::size_t featureStart = n;
        // Goes back to the nearest BeginFeature at or before this call, since a feature's values
        // and its end do not name the feature's type. It stops at the first call if there is none.
        while (featureStart > 0 && !calls[featureStart].starts_with("BeginFeature"))
            --featureStart;
        // "BeginFeature(" has 13 characters, so the character at index 13 is the type, a single
        // digit. Calls ahead of the first feature get an empty text.
        const std::string feature =
            calls[featureStart].starts_with("BeginFeature") ? calls[featureStart].substr(13, 1) : "";
        if (starts("Open"))
            return "Cannot initialise writing to file: /results/run7.xml";
        if (starts("WriteExperiment"))
            return "Cannot write experimet data to file.";
        if (starts("AddFeatureType") || starts("EndFeatureTypes"))
            return "Cannot write feature types to file.";
        if (starts("WriteSpotMapGroup"))
            return "Cannot write spot map group data to file.";
        // Counts the spot maps begun up to and including this call, hence the + 1: the second
        // WriteSpotMap, its gel image and its spots all give 2.
        const auto map = std::count_if(calls.begin(), calls.begin() + long(n) + 1,
                                       [](const std::string& c) {
                                           return c.starts_with("WriteSpotMap(");
                                       });
        // The parenthesis belongs to the name tested, because WriteSpotMapGroup starts with the
        // same letters.
        if (starts("WriteSpotMap("))
            return "Cannot write spot map data for spot map " + std::to_string(map) + " to file.";
        if (starts("WriteGelImage"))
            return "Cannot write gel image data for spot map " + std::to_string(map) + " to file.";
        // Here too the parenthesis is needed: without it WriteSpotSet, WriteSpotRatio and
        // WriteSpotRef would be taken for spots.
        if (starts("WriteSpot(") || starts("EndSpots"))
            return "Cannot write spot data for spot map " + std::to_string(map) + " to file.";
        if (starts("WriteSpotSet"))
            return "Cannot write spot set data to file.";
        if (starts("WriteContour"))
            return "Cannot write spot contour to file.";
        if (starts("WriteSpotRatio") || starts("EndSpotRatios"))
            return "Cannot write spot ratio data to file.";
        if (starts("WriteSpotRef") || starts("EndSpotRefs"))
            return "Cannot write spot ref data to file.";
        if (starts("CloseSpotSetList"))
            return "Cannot close the list of spot sets in the XML file.";
        if (starts("CloseSpotMapGroup"))
            return "Cannot close spot map group node of the XML file.";
        if (starts("CloseFeatureList"))
            return "Cannot close experimental features list in the XML file.";
        if (starts("CloseExperiment"))
            return "Cannot close the experiment node of the XML file.";
        // What is left are the calls that begin, fill and end a feature; their text depends on the
        // feature's type.
        static const std::map<std::string, std::string> features = {
            {"0", "Cannot write histogram data to file."},
            {"1", "Cannot write histogram data to file."},
            {"2", "Cannot write detection algorithm info to file."},
            {"3", "Cannot write histogram threshold data to file."},
            {"4", "Cannot write spot statistics data to file."},
            {"5", "Cannot write picking reference data to file."}};
        // A type that is not in the table throws here, so a new kind of feature cannot pass
        // unnoticed.
        return features.at(feature);
    };
    // One export for each recorded call, with that call answering ok 0 under an HRESULT of S_OK.
    for (std::size_t n = 0; n < calls.size(); ++n)
    {
        SCOPED_TRACE(calls[n]);
        m_writer.log.clear();
        // The index n counts from 0 and failAt from 1.
        m_writer.script = WriterScript{int(n + 1), S_OK};
        EXPECT_FALSE(Export());
        EXPECT_EQ(m_error, textOf(n));
        EXPECT_EQ(m_writer.log.size(), n + 1); // nothing after the failing call
    }
}

TEST_F(ExportJob, AFailingCallGivesTheRuntimesTextForItsCode)
{
    // The expected texts follow three routes: the system's text for a known code, a number counted
    // from 0x80040200 (0x80040205 gives #5), and the bare code where neither applies.
    const std::vector<std::pair<HRESULT, std::string>> cases = {
        {E_FAIL, HResultText(E_FAIL)},
        {HRESULT(0x80040205), "IDispatch error #5"},
        {HRESULT(0x80001234), "Unknown error 0x80001234"}};
    // The sink lives on this function's stack, so it has to be disconnected before the test ends.
    RecordingSink sink(DIID__IPairvectionEvents);
    DWORD cookie = 0;
    ASSERT_EQ(m_job->Advise(&sink, &cookie), S_OK);
    for (const auto& [code, text] : cases)
    {
        m_writer.log.clear();
        // Call 7 returns the failing code itself, unlike the previous test, where the call
        // succeeded and answered ok 0.
        m_writer.script = WriterScript{7, code};
        EXPECT_FALSE(Export());
        EXPECT_EQ(m_error, "Excepton caught while exporting data on XML format: " + text + "\n");
        EXPECT_EQ(m_writer.log.size(), 7u);
    }
    // The last event belongs to the last case. The job's message puts a line of its own ahead of
    // the exporter's error text.
    EXPECT_EQ(sink.Received().back().second,
              "Failed to export the Vasp document to XML format!\n"
              "Excepton caught while exporting data on XML format: Unknown error 0x80001234\n");
    ASSERT_EQ(m_job->Unadvise(cookie), S_OK);
    // A path of 259 characters is handed over whole.
    const std::string path = "/" + std::string(254, 'r') + ".xml";
    m_writer.log.clear();
    // Back to a script without failure; otherwise call 7 would fail again.
    m_writer.script = WriterScript{};
    ASSERT_TRUE(Export(path));
    // Only the start of the line is compared, up to the end of the path; the header that follows
    // is left open.
    EXPECT_TRUE(m_writer.log[0].starts_with("Open(\"" + path + "\", ")) << m_writer.log[0];
}

} // namespace
