// The job's threads: imports, runs and their steps.

#include "pairvect/module/CPairvection.h"

#include "pairvect/PairvectLog.h"
#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/detect/PickReferences.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoExcludeAlg.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoHistogram.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoPickRef.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotSet.h"
#include "pairvect/module/CExportXML.h"
#include "pairvect/module/PairvectPaths.h"

#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace {

// Limits only the text from which a spot map's title is made; the load itself gets the whole path.
constexpr std::size_t kMaxImagePath = 259;

} // namespace

// The reference and the thread count are taken before the thread exists, because its body may end,
// and give both back, before this method returns. When no thread can be had,
// ReleaseThreadReference undoes the same two steps here.
bool CPairvection::StartThread(std::function<void()> body)
{
    Lock lock(m_lock);
    AddRef();
    ++m_threadReferences;
    try
    {
        std::scoped_lock threadsLock(m_threadsLock);
        m_threads.emplace_back([this, body = std::move(body)] {
            // On Linux a nice value belongs to a single thread, so passing the thread id lowers
            // this worker to 19, the weakest priority, and leaves the client's threads as they
            // are.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
            body();
            ReleaseThreadReference(); // may delete the object: nothing of it is touched after
        });
    }
    catch (const std::system_error&)
    {
        ReleaseThreadReference();
        return false;
    }
    catch (const std::bad_alloc&)
    {
        ReleaseThreadReference();
        return false;
    }
    return true;
}

// Imports.

LONG CPairvection::StartImport(const ImportParameters& parameters)
{
    // State 6 is accepted too, so a client can start several imports without waiting for the
    // earlier ones. In other states the call answers 0 and leaves status and error code alone.
    if (!InState({kCollecting, kImporting}))
        return 0;
    // Gel numbers run from 1 to the number of gel images, and a gel whose spot map is already in
    // the group is refused. Unlike a call in the wrong state, this puts the whole job into state
    // 5.
    if (!m_group || parameters.gelNumber < 1 || parameters.gelNumber > m_noOfGelImages
        || m_group->GetSpotMap(parameters.gelNumber))
        return Fail(2);
    if (!StartThread([this, parameters] { ImportThread(parameters); }))
        return Fail(8);
    // The new thread may already be running, but both callers hold the object lock, so its
    // EndImport waits. Without that lock a quick import could set its final status first and have
    // it overwritten here.
    m_status = kImporting;
    return 1;
}

HRESULT CPairvection::SetGelImage(SHORT nGelNo, BSTR sFileName, SHORT nDyeLabel, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    // Tested before the dye label, so that a bad label sent during a run or after an error does
    // not change the job's state.
    if (!InState({kCollecting, kImporting}))
        return S_OK;
    // Indexed by the label plus 1: label -1 takes entry 0, DYE_UNKNOWN, and label 1 takes entry 2,
    // DYE_CY3. The range check below keeps the index within 0 to 3.
    static constexpr LONG kDyes[] = {DYE_UNKNOWN, DYE_CY2, DYE_CY3, DYE_CY5};
    if (nDyeLabel < -1 || nDyeLabel > 2)
    {
        Fail(2);
        return S_OK;
    }
    ImportParameters parameters;
    parameters.gelNumber = nGelNo;
    parameters.path = BstrToUtf8(sFileName);
    parameters.dye = kDyes[nDyeLabel + 1];
    *bRetVal = StartImport(parameters);
    return S_OK;
}

HRESULT CPairvection::SetGelImageDB(SHORT nGelNo, LONGLONG nFileKey, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    // The dye keeps its default, DYE_UNKNOWN, since this call has no label to pass on.
    ImportParameters parameters;
    parameters.gelNumber = nGelNo;
    parameters.fileKey = nFileKey;
    parameters.fromDatabase = true;
    *bRetVal = StartImport(parameters);
    return S_OK;
}

void CPairvection::EndImport(int status, int error)
{
    // A failed import's error stays: a later import's end does not hide it.
    if (m_status == kError)
        return;
    m_status = status;
    // The error argument counts only with state 5; the 0 passed with other states does not clear
    // the stored code. Callers hold the object lock.
    if (status == kError)
        m_errorCode = error;
}

void CPairvection::FireGelEvent(DISPID member, SHORT gelNumber)
{
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I2;
    argument.iVal = gelNumber;
    FireEvent(member, &argument, 1);
}

// The image is loaded without the object lock, so client calls and other imports go on meanwhile.
// The lock is taken to fetch the database component, to place the finished map and to set the
// status.
void CPairvection::ImportThread(const ImportParameters& parameters)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool imported = false;
    try
    {
        SpotMapRecord record;
        if (parameters.fromDatabase)
        {
            char name[32];
            // The title shows the key cut to an int, at most 11 characters after the 8 of the
            // prefix, which fits the buffer. The load below uses the full key.
            std::snprintf(name, sizeof name, "DBimgId:%d", int(LONG(parameters.fileKey)));
            record.name = name;
        }
        else
            record.name = PathTitle(std::string_view(parameters.path).substr(0, kMaxImagePath));
        record.dye = parameters.dye;
        auto map = std::make_unique<CCoSpotMap>(&record);
        int loaded = 0;
        if (parameters.fromDatabase)
        {
            IGelImageDatabase* component = nullptr;
            {
                // The extra reference keeps the component alive through the load, which runs after
                // the lock is let go, even if the job drops its own reference meanwhile.
                Lock lock(m_lock);
                component = m_databaseComponent;
                if (component)
                    component->AddRef();
            }
            loaded = map->LoadImageFromDatabase(component, parameters.fileKey);
            if (component)
                component->Release();
        }
        else
            loaded = map->LoadImageFromFile(parameters.path);
        if (loaded)
        {
            // Starts as the failure event; only the two branches that end the import well replace
            // it.
            DISPID event = kFailedToImportEvent;
            {
                Lock lock(m_lock);
                const int height = map->GetImage()->GetHeight();
                const int width = map->GetImage()->GetWidth();
                if (!m_group || !m_group->SetSpotMap(parameters.gelNumber, map.get()))
                    EndImport(kError, 8);
                else
                {
                    // The group owns the map only once SetSpotMap has accepted it. After a refusal
                    // the unique_ptr still holds the map and deletes it.
                    map.release();
                    // With gels still to come the job goes back to collecting, even if other
                    // imports are running; StartImport accepts both states.
                    if (m_group->GetSpotMapCount() < m_noOfGelImages)
                    {
                        EndImport(kCollecting, 0);
                        event = kFinishedImportingEvent;
                    }
                    else
                    {
                        int error = 0;
                        // The import that completes the group checks all gels against its own
                        // image, as the run needs equal sizes. A gel without pixels gives error 8;
                        // a width of 801 against 800 gives error 4. The first error ends the loop.
                        for (SHORT number = 1; number <= m_noOfGelImages && !error; ++number)
                        {
                            const CCoSpotMap* other = m_group->GetSpotMap(number);
                            const CCoImage* image = other ? other->GetImage() : nullptr;
                            if (!image || !image->HasPixels())
                                error = 8;
                            else if (image->GetHeight() != height || image->GetWidth() != width)
                                error = 4;
                        }
                        if (error)
                            EndImport(kError, error);
                        else
                        {
                            // A full set of images is not enough for state 2: the estimate of
                            // spots must be at least 1 and a result path must be set. Otherwise
                            // the job stays in state 1.
                            EndImport(m_estNoOfSpots >= 1 && !m_resultPath.empty() ? kReady
                                                                                     : kCollecting,
                                      0);
                            event = kFinishedImportingEvent;
                        }
                    }
                }
            }
            // Fired after the lock's block has closed, so a sink can call the job from another
            // thread without blocking on this one.
            FireGelEvent(event, parameters.gelNumber);
            // Also set when the map was refused or the sizes differ: the error and the failure
            // event have been given by then, and the block below would fire that event a second
            // time.
            imported = true;
        }
    }
    catch (...)
    {
        // An exception leaving a thread's function would end the process, so it is turned into a
        // failed import.
        imported = false;
    }
    // Reached when the load answered 0 or something threw; both end as error 3.
    if (!imported)
    {
        {
            Lock lock(m_lock);
            EndImport(kError, 3);
        }
        FireGelEvent(kFailedToImportEvent, parameters.gelNumber);
    }
    CoUninitialize();
}

// Runs.

LONG CPairvection::StartRun(RunKind kind)
{
    // Only state 2 starts a run, and a started run leaves that state, so two runs never overlap.
    if (!InState({kReady}))
        return 0;
    // A stopped run returns the job to state 2 with the flag still set; left so, the next run
    // would stop at its first check.
    m_stop = false;
    if (!StartThread([this, kind] { RunThread(kind); }))
        return Fail(8);
    m_status = kRunning; // the thread's end waits for the lock held here
    // RunThread sets the flag back for the same three kinds, so the two conditions must stay
    // alike.
    if (kind != RunKind::Batch)
        m_okToClose = false;
    return 1;
}

HRESULT CPairvection::Start(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = StartRun(RunKind::Batch);
    return S_OK;
}

HRESULT CPairvection::StartDetection(SHORT nEstNoOfSpots, LONG bAutoDetectPickRefs,
                                     LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    // Tested here as well as in StartRun, so that a refused call does not change the settings a
    // current run is reading.
    if (!InState({kReady}))
        return S_OK;
    m_estNoOfSpots = nEstNoOfSpots;
    m_autoDetectPickRefs = bAutoDetectPickRefs;
    *bRetVal = StartRun(RunKind::Detection);
    return S_OK;
}

HRESULT CPairvection::StartExcludeFilter(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = StartRun(RunKind::Exclude);
    return S_OK;
}

HRESULT CPairvection::StartNormalising(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = StartRun(RunKind::Normalise);
    return S_OK;
}

// Builds the list of steps for the kind of run and works through it until one answers other than
// 0. A batch run detects, excludes, normalises, sets the threshold and saves; a normalising run
// does only the third and fourth of these.
void CPairvection::RunThread(RunKind kind)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int operationKind = 0;
    {
        Lock lock(m_lock);
        operationKind = m_operationKind;
    }
    std::vector<std::function<int()>> steps;
    if (kind == RunKind::Batch || kind == RunKind::Detection)
    {
        steps.push_back([this] { return RunDetection(); });
        // Mode 1 is used only for a detection run prepared with operation kind 1. A batch run gets
        // mode 2 whatever the operation kind, and a run of the filter alone gets 0.
        const int mode = kind == RunKind::Detection && operationKind == 1 ? 1 : 2;
        steps.push_back([this, mode] { return RunExcludeFilter(mode); });
    }
    else if (kind == RunKind::Exclude)
        steps.push_back([this] { return RunExcludeFilter(0); });
    steps.push_back([this] { return RunNormalisation(); });
    steps.push_back([this] { return UpdateAbundanceThreshold(); });
    if (kind == RunKind::Batch)
        steps.push_back([this] { return SaveResult(); });
    int result = 0;
    for (const auto& step : steps)
    {
        try
        {
            result = step();
        }
        catch (...)
        {
            result = 1;
        }
        if (result != 0)
            break;
    }
    // Indexed by RunKind, so the entries must keep the order of that enum.
    static constexpr DISPID kSucceeded[] = {kAlgorithmSucceededEvent, kSpotsDetectedEvent,
                                            kSpotsExcludedEvent, kSpotsNormalisedEvent};
    DISPID event = kSucceeded[int(kind)];
    {
        Lock lock(m_lock);
        // A stopped run goes back to state 2 and can be started again without new imports. A
        // failure gives error 5 whichever step it came from.
        if (result == 0)
            m_status = kDone;
        else if (result == 2)
        {
            m_status = kReady;
            event = kAlgorithmStoppedEvent;
        }
        else
        {
            m_status = kError;
            m_errorCode = 5;
            event = kAlgorithmFailedEvent;
        }
    }
    // The status is set first, so a sink that asks for it during the event sees how the run ended.
    FireEvent(event, nullptr, 0);
    CoUninitialize();
    if (kind != RunKind::Batch)
        SetOkToClose(true);
}

// Turns an algorithm's result into a step's answer. A non-zero result counts as stopped when the
// stop flag is set, else as failed. After success the flag is read again, since it may have been
// set while the progress sinks ran. The -1 lies outside the step answers, so callers test for step
// >= 0.
int CPairvection::AfterCall(int result, const char* text)
{
    if (result != 0)
        return IsStopRequested() ? 2 : 1;
    ReportProgress(text);
    return IsStopRequested() ? 2 : -1;
}

int CPairvection::RunDetection()
{
    bool search = false;
    {
        Lock lock(m_lock);
        // Stays -1 when no search is made, which tells that case from a search that found nothing,
        // stored as 0.
        m_noOfDetectedPickRefs = -1;
        search = m_autoDetectPickRefs && m_group && m_group->GetSpotMapCount() >= 1;
    }
    if (search)
    {
        ReportProgress("Detecting picking references.");
        CRawImg<int> summed;
        {
            Lock lock(m_lock);
            // Without this a second run would add its finds to those of the first.
            m_excludeFilter->ClearPickRefs();
            const SHORT maps = m_group->GetSpotMapCount();
            // Spot map 1 sets the size of the sum, and images of another size are left out.
            // Without a first image the sum is 0 by 0.
            const CCoImage* first = m_group->GetSpotMap(1) ? m_group->GetSpotMap(1)->GetImage()
                                                           : nullptr;
            const int height = first ? first->GetHeight() : 0;
            const int width = first ? first->GetWidth() : 0;
            summed.Resize(height, width);
            std::vector<std::uint16_t> pixels;
            for (SHORT number = 1; number <= maps; ++number)
            {
                const CCoSpotMap* map = m_group->GetSpotMap(number);
                const CCoImage* image = map ? map->GetImage() : nullptr;
                if (!image || image->GetHeight() != height || image->GetWidth() != width)
                    continue;
                pixels.assign(image->GetPixelCount(), 0);
                if (!image->CopyPixels(pixels.size() * sizeof(std::uint16_t), pixels.data()))
                    continue;
                // An int holds the sum even in the extreme case: 32767 maps of 65535 per pixel
                // make 2147385345, just below its limit of 2147483647.
                int* sum = summed.Pixels();
                for (std::size_t i = 0; i < pixels.size(); ++i)
                    sum[i] += pixels[i];
            }
        }
        // The search takes seconds: it works on its own copy while the client's calls go on.
        if (m_beforePickRefSearch)
            m_beforePickRefSearch();
        int x1 = -1, y1 = -1, x2 = -1, y2 = -1, radius = -1, count = 0;
        DetectPickReferences(summed, x1, y1, x2, y2, radius, count);
        Lock lock(m_lock);
        // More than two finds are taken as no usable result: a count of 3 is stored as 0 and no
        // reference is added.
        if (count > 2)
            m_noOfDetectedPickRefs = 0;
        else
        {
            m_noOfDetectedPickRefs = count;
            const auto add = [this, radius](int x, int y) {
                auto reference = std::make_unique<CCoPickRef>(SHORT(x), SHORT(y), SHORT(radius));
                // The filter owns the reference once it accepts it; otherwise the unique_ptr
                // deletes it.
                if (m_excludeFilter->AddPickRef(reference.get()))
                    reference.release();
            };
            if (count >= 1)
            {
                m_pickRefX1 = x1;
                m_pickRefY1 = y1;
                m_pickRefRadius = radius;
                add(x1, y1);
            }
            if (count == 2)
            {
                m_pickRefX2 = x2;
                m_pickRefY2 = y2;
                add(x2, y2);
            }
        }
    }
    // From here the object lock is not held across the algorithm calls, so clients can still ask
    // for the status or a stop.
    CCoSpotMapGroup* group = GetSpotMapGroup();
    if (!group)
        return IsStopRequested() ? 2 : 1;
    // The order is fixed: the chain is built, then run, then its spots are read into the group. A
    // failure or a stop at one stage keeps the next from starting.
    int step = AfterCall(m_detection->BuildChain(*group, this, GetEstNoOfSpots()),
                         "Detection algorithm initialised.");
    if (step >= 0)
        return step;
    step = AfterCall(m_detection->Run(), "Detection algorithm finished.");
    if (step >= 0)
        return step;
    step = AfterCall(m_detection->RetrieveSpots(*group), "Detection data retrieved.");
    return step >= 0 ? step : 0;
}

int CPairvection::RunExcludeFilter(int mode)
{
    CCoExcludeAlg algorithm;
    const int step = AfterCall(
        algorithm.RunFilter(GetSpotMapGroup(), this, &GetExcludeFilter(), mode),
        "Exclude filter processed.");
    return step >= 0 ? step : 0;
}

int CPairvection::RunNormalisation()
{
    CCoNormaliseAlg algorithm;
    double binWidth = 0.0;
    {
        // The lock covers only the copy of the bin width; the normalisation itself runs without
        // it.
        Lock lock(m_lock);
        binWidth = m_normalisationParameter;
    }
    const int step =
        AfterCall(algorithm.Normalise(GetSpotMapGroup(), this, GetHistograms(), binWidth),
                  "Normalisation completed.");
    return step >= 0 ? step : 0;
}

// Works on what the earlier steps left in the group and the histograms. A missing group or
// histogram leaves the threshold as it was and still answers 0, so this step does not fail a run
// by its answer.
int CPairvection::UpdateAbundanceThreshold()
{
    CCoSpotMapGroup* group = GetSpotMapGroup();
    if (!group)
        return 0;
    const SHORT maps = group->GetSpotMapCount();
    for (SHORT i = 1; i <= maps; ++i)
    {
        CCoSpotMap* map = group->GetSpotMap(i);
        if (!map)
            continue;
        double sum = 0.0;
        long count = 0;
        // Spots and spot sets share the index j, counted from 0, while spot maps are counted from
        // 1. Included volumes 10 and 20 beside an excluded 30 give a mean of 15.
        for (SHORT j = 0; j < map->GetSpotCount(); ++j)
            if (const CCoSpotSet* set = group->GetSpotSet(j); set && set->IsIncluded())
            {
                sum += map->GetSpot(j)->GetVolume();
                ++count;
            }
        // With no spot included the mean is 0, which avoids a division by zero.
        map->SetMeanIncludedVolume(count ? float(sum / double(count)) : 0.0f);
    }
    Lock lock(m_lock);
    // The threshold is derived only for a pair of gels, from the histogram of maps 1 and 2.
    if (m_noOfGelImages != 2 || m_histograms.empty())
        return 0;
    const CCoHistogram* histogram = FindHistogram(1, 2, RATIO_TYPE(m_abundanceMode));
    if (!histogram)
        return 0;
    const double sigma = histogram->modelSigma;
    // Used by modes 3 to 10 as entry mode - 3: mode 5 takes 1.5, stored as 1 - 1/1.5, about 0.333.
    static constexpr float kFolds[] = {1.1f, 1.2f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f};
    // Mode 0 stores sigma as it is. Modes 1 and 2 double or triple its distance from fold 1: sigma
    // 0.2 is fold 1.25, so mode 1 gives 1 + 2 * 0.25 = 1.5, stored as about 0.333, and mode 2
    // gives 1.75, about 0.429. The sum is done on folds because the unit scale is not linear.
    // Modes outside 0 to 10 leave the value unchanged.
    if (m_thresholdMode == 0)
        m_thresholdValue = float(sigma);
    else if (m_thresholdMode == 1 || m_thresholdMode == 2)
        m_thresholdValue = FoldToUnitScale(1.0 + (m_thresholdMode + 1) * (UnitScaleToFold(sigma) - 1.0));
    else if (m_thresholdMode >= 3 && m_thresholdMode <= 10)
        m_thresholdValue = FoldToUnitScale(kFolds[m_thresholdMode - 3]);
    return 0;
}

int CPairvection::SaveResult()
{
    std::string path;
    {
        // The path is copied so that the lock is not held while the file is written.
        Lock lock(m_lock);
        path = m_resultPath;
    }
    CExportXML exporter;
    const bool saved = exporter.Export(this, path, true);
    if (!saved)
        PairvectLog("The result file was not written: "
                    + (exporter.GetErrorText().empty()
                           ? std::string("the XML document writer cannot be created.")
                           : exporter.GetErrorText()));
    // A failed export becomes 1, so the batch run ends as failed. A stop noticed after a good
    // export still ends it as stopped, with the file already written.
    const int step = AfterCall(saved ? 0 : 1, "Result file saved.");
    return step >= 0 ? step : 0;
}
