/*
 * Gives COM clients access to one spot detection job: they set its input step by step and read
 * counts, records and histograms back once the status is kDone. m_status decides which calls are
 * accepted, and m_lock guards it together with the settings and results. A refused call still
 * returns S_OK and puts 0 in bRetVal; Fail also moves the job to kError with a code. Progress
 * events take another path: they go to the advised sinks through the global interface table, under
 * m_deliveryLock and m_comLock instead of m_lock.
 */
#include "pairvect/module/CPairvection.h"

#include "pairvect/PairvectLog.h"
#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoHistogram.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoPickRef.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"
#include "pairvect/module/PairvectPaths.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Counted in UTF-16 units by SetResultPath, which refuses this length itself: 259 is the longest
// path it takes.
constexpr UINT kMaxResultPath = 260;
constexpr float kOneSidedPeakHeightLimit = 36535.0f;
constexpr const char* kDescription =
    "Marvent detection algorithm, Performs spot detection in one or more images based on "
    "features in the image contrast.";
constexpr const char* kComponentMessage =
    "One of the components in the Marvent software cannot be accessed. Please save your "
    "workspace and re-install the Marvent program CD. \n\nThe database installation is not "
    "effected by this problem, so you do not have to re-install the database. If the problem "
    "appears again after re-installing, please contact Halvern support.";

const char* AlgorithmName(int number)
{
    return number == 50 ? "Marvent detection algorithm 5.0" : "Marvent detection algorithm 6.0";
}

/// A task-allocator array of count T, or none.
template <typename T>
T* AllocateArray(std::size_t count)
{
    // The memory is uninitialised, and null on failure. An array handed to the client is the
    // client's to free with CoTaskMemFree.
    return static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
}

bool InRange(float value, float maximum)
{
    return value >= 0.0f && value <= maximum; // false for NaN
}

} // namespace

// Maps a fold change onto a scale around 0 on which up and down are symmetric: 2.0 becomes 1 - 1/2
// = 0.5, -2.0 becomes 1/2 - 1 = -0.5, and 1.0 becomes 0. The threshold is kept in this form.
float FoldToUnitScale(double fold)
{
    return float(fold > 0.0 ? 1.0 - 1.0 / fold : -1.0 / fold - 1.0);
}

// The inverse of FoldToUnitScale: 0.5 gives 2, -0.5 gives -2, 0 gives 1. At 1 and -1 the divisor
// would be 0, so values from there outwards are answered with 100000 and -100000.
float UnitScaleToFold(double value)
{
    if (value >= 1.0)
        return 100000.0f;
    if (value >= 0.0)
        return float(1.0 / (1.0 - value));
    if (value > -1.0)
        return float(-1.0 / (value + 1.0));
    return -100000.0f;
}

// The threshold starts at 1.5 fold, stored as 1 - 1/1.5 = 0.333. The names are indexed by
// threshold mode: 0 to 10 are those SetThresholdMode takes, and 11, Manual, is the one
// SetThresholdValue selects.
CPairvection::CPairvection(ModuleCounts* counts)
    : m_detection(std::make_unique<CPairvectAlg>()),
      m_counts(counts),
      m_thresholdValue(FoldToUnitScale(1.5)),
      m_thresholdModeNames{"1 model S.D.", "2 model S.D.", "3 model S.D.", "1.1 fold",
                           "1.2 fold",     "1.5 fold",     "2.0 fold",     "2.5 fold",
                           "3.0 fold",     "4.0 fold",     "5.0 fold",     "Manual"},
      m_excludeFilter(std::make_unique<CCoExcludeFilter>()),
      m_algorithmDescription(kDescription)
{
    if (m_counts)
        ++m_counts->objects;
}

// Ends the job's threads before the model they work on is freed, then lets the database go and
// gives up the event sinks last.
CPairvection::~CPairvection()
{
    {
        Lock lock(m_lock);
        // Set under m_lock, where IsStopRequested reads it. The lock is given back before the
        // joins, or a thread waiting for it would never end.
        m_stop = true;
    }
    std::vector<std::thread> threads;
    {
        std::scoped_lock lock(m_threadsLock);
        threads.swap(m_threads);
    }
    // The threads have let go of the object and are ending; the one that deleted it ends on its
    // own after this.
    for (std::thread& thread : threads)
    {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the process, so the deleting thread detaches its own entry.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else if (thread.joinable())
            thread.join();
    }
    {
        Lock lock(m_lock);
        m_status = kNew;
        m_errorCode = 0;
        m_estNoOfSpots = 0;
        m_noOfGelImages = 0;
        m_histograms.clear();
        m_group.reset();
        ReleaseDatabase();
    }
    for (std::size_t i = 0; i < m_sinks.size(); ++i)
    {
        // The table holds a reference of its own, so its entry is revoked before the one kept by
        // Advise is released. The table must outlive this loop.
        if (m_tableCookies[i] && m_globalTable)
            m_globalTable->RevokeInterfaceFromGlobal(m_tableCookies[i]);
        if (m_sinks[i])
            m_sinks[i]->Release();
    }
    if (m_globalTable)
        m_globalTable->Release();
    if (m_counts)
        --m_counts->objects;
}

// Gets the global interface table, through which events reach sinks in other apartments. Without
// it Advise answers E_UNEXPECTED and FireEvent does nothing, so construction is reported as
// failed, with E_FAIL whatever the cause.
HRESULT CPairvection::FinalConstruct()
{
    const HRESULT hr =
        CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL,
                         IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&m_globalTable));
    if (FAILED(hr) || !m_globalTable)
    {
        m_globalTable = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CPairvection::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The COM bases have different addresses, so each identifier must be answered with the pointer
    // of its own base. IUnknown goes along one fixed base, because clients compare IUnknown
    // pointers to tell whether two interfaces belong to the same object.
    IPairvect2* interactive = this;
    IVasp70* batch = this;
    if (iid == IID_IUnknown)
        *object = static_cast<IUnknown*>(interactive);
    else if (iid == IID_IPairvect || iid == IID_IPairvect2)
        *object = interactive;
    else if (iid == IID_IVasp || iid == IID_IVasp2 || iid == IID_IVasp60 || iid == IID_IVasp70
             || iid == IID_IDispatch)
        *object = batch;
    else if (iid == IID_IMarventAlgorithmInfo)
        *object = static_cast<IMarventAlgorithmInfo*>(interactive);
    else if (iid == IID_ICoNormalise)
        *object = static_cast<ICoNormalise*>(this);
    else if (iid == IID_ICoExclude || iid == IID_ICoExclude2 || iid == IID_ICoExclude3)
        *object = static_cast<ICoExclude3*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CPairvection::AddRef()
{
    return ++m_references;
}

// With two references held by job threads and one by a client, the count is 3; the client's
// release leaves 2, equal to m_threadReferences, and the job is told to stop.
ULONG CPairvection::Release()
{
    ULONG left = 0;
    {
        // Counted under the lock, as the threads' starts and ends are: once the count has
        // dropped, the last job thread may delete the object, so nothing of it is touched after.
        Lock lock(m_lock);
        left = --m_references;
        if (left != 0 && left == m_threadReferences)
            m_stop = true; // only the job's own threads hold it: they stop, the last deletes it
    }
    // The lock has ended with the block above: the destructor takes m_lock itself and then
    // destroys it.
    if (left == 0)
        delete this;
    return left;
}

// Drops a job thread's reference. Both counters change under one lock, so Release never compares
// them half updated. If this was the last reference, the object is deleted on the calling thread,
// the case in which the destructor detaches instead of joining.
void CPairvection::ReleaseThreadReference()
{
    ULONG left = 0;
    {
        Lock lock(m_lock);
        --m_threadReferences;
        left = --m_references;
    }
    if (left == 0)
        delete this;
}

// Puts the job into kError with the code GetErrorCode reports. Returning 0 lets callers use the
// result directly as the refused answer. The caller must hold m_lock.
LONG CPairvection::Fail(int code)
{
    m_status = kError;
    m_errorCode = code;
    return 0;
}

// The caller holds m_lock, so that the status cannot change between this test and the action it
// permits.
bool CPairvection::InState(std::initializer_list<int> states) const
{
    for (int state : states)
        if (m_status == state)
            return true;
    return false;
}

// The spot maps present must match the announced number of images, and both the estimate and the
// result path must be set. SetResultPath and SetEstNoOfSpots each ask, so they can come in either
// order and the later one moves the job to kReady.
bool CPairvection::InputComplete() const
{
    return m_group && m_group->GetSpotMapCount() == m_noOfGelImages && m_estNoOfSpots >= 1
           && !m_resultPath.empty();
}

// Takes a new job straight to kReady, without the collecting state. The kind, 0 batch, 1
// detection, 2 exclude filter or 3 normalisation, later selects the count in
// GetNoOfProgressEvents. A second call finds kReady and gets 0.
LONG CPairvection::Prepare(int operationKind)
{
    if (!InState({kNew}))
        return 0;
    m_status = kReady;
    m_operationKind = operationKind;
    return 1;
}

// Spot map 1 stands for the others in size checks, as AddSpotMap fails the job on a different
// size. A null answer has two causes, told apart by missingMap: no map 1, or a map whose image has
// no pixels.
CCoImage* CPairvection::FirstImage(bool* missingMap) const
{
    CCoSpotMap* map = m_group ? m_group->GetSpotMap(1) : nullptr;
    *missingMap = !map;
    CCoImage* image = map ? map->GetImage() : nullptr;
    return image && image->HasPixels() ? image : nullptr;
}

// The batch interfaces.

HRESULT CPairvection::SetResultPath(BSTR sFileName, SHORT nFileFormat, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kImporting}))
        return S_OK;
    const UINT length = SysStringLen(sFileName);
    m_resultPath = BstrToUtf8(sFileName);
    // A null BSTR has length 0 and counts as an empty path. Clearing the path keeps InputComplete
    // false.
    if (length == 0 || length >= kMaxResultPath)
    {
        m_resultPath.clear();
        Fail(2);
        return S_OK;
    }
    const std::string extension = PathExtension(m_resultPath);
    if (nFileFormat != 1 || (extension != ".XML" && extension != ".xml"))
    {
        m_resultPath.clear();
        Fail(7);
        return S_OK;
    }
    if (m_group)
        m_group->SetName(PathTitle(m_resultPath));
    if (InputComplete())
        m_status = kReady;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::SetEstNoOfSpots(SHORT nEstNoOfSpots, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kImporting}))
        return S_OK;
    if (nEstNoOfSpots < 1 || nEstNoOfSpots > 10000)
    {
        Fail(2);
        return S_OK;
    }
    m_estNoOfSpots = nEstNoOfSpots;
    if (InputComplete())
        m_status = kReady;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::SetThresholdMode(SHORT nMode, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    // The cast turns a negative mode into a large number, -1 into 65535, so one comparison refuses
    // both ends. Mode 11 is refused too: SetThresholdValue sets it along with its value.
    if (!InState({kCollecting, kReady, kImporting}) || USHORT(nMode) > 10)
        return S_OK;
    m_thresholdMode = nMode;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::SetThresholdValue(FLOAT fThreshold, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused.
    if (!InState({kCollecting, kReady, kImporting}) || !(fThreshold >= 1.0f && fThreshold <= 1000.0f))
        return S_OK;
    // A fold of 2.0 is stored as 0.5. Mode 11 marks the value as the client's own, not one of the
    // named modes.
    m_thresholdValue = FoldToUnitScale(fThreshold);
    m_thresholdMode = 11;
    *bRetVal = 1;
    return S_OK;
}

// Answers 1 for an area that may stand and 0 for one that is refused. In an image 1000 wide the
// right edge may be 999 but not 1000. With strict, opposite edges must differ; without it a single
// row, column or point passes. Four zeros are accepted and leave the filter as it is.
LONG CPairvection::CheckedArea(const AreaOfInterest& area, bool strict, bool exclude)
{
    bool missingMap = false;
    const CCoImage* image = FirstImage(&missingMap);
    // Without spot map 1 there is no size to check against: the answer is 1 but nothing is stored.
    // An image without pixels fails the job with code 3.
    if (missingMap)
        return 1;
    if (!image)
        return Fail(3);
    if (area.nLeft == 0 && area.nTop == 0 && area.nRight == 0 && area.nBottom == 0)
        return 1;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const bool ordered = strict ? area.nLeft < area.nRight && area.nTop < area.nBottom
                                : area.nRight >= area.nLeft && area.nBottom >= area.nTop;
    const bool positive = strict ? area.nLeft >= 0 && area.nTop >= 0
                                 : area.nLeft >= 0 && area.nRight >= 0;
    if (!ordered || !positive || area.nLeft >= width || area.nRight >= width
        || area.nTop >= height || area.nBottom >= height)
        return 0;
    const FilterRect rect{area.nLeft, area.nTop, area.nRight, area.nBottom};
    if (exclude)
    {
        m_excludeFilter->SetExcludeArea(rect);
        m_excludeFilter->SetUseExcludeArea(true);
    }
    else
    {
        m_excludeFilter->SetAreaOfInterest(rect);
        m_excludeFilter->SetUseAreaOfInterest(true);
    }
    return 1;
}

HRESULT CPairvection::SetAreaOfInterest(SHORT nX1, SHORT nY1, SHORT nX2, SHORT nY2,
                                        LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = InState({kReady}) ? CheckedArea({nX1, nY1, nX2, nY2}, true, false) : 0;
    return S_OK;
}

// Common path of the single-limit setters: the member pointers name the limit and the switch that
// belongs to it. Zero is in range and is stored, but turns the criterion off; a negative value,
// NaN or one above maximum is refused and changes nothing.
LONG CPairvection::SetLimit(float value, float maximum, void (CCoExcludeFilter::*setLimit)(float),
                            void (CCoExcludeFilter::*setSwitch)(bool))
{
    if (!InState({kCollecting, kReady, kImporting}) || !InRange(value, maximum))
        return 0;
    (m_excludeFilter.get()->*setLimit)(value);
    (m_excludeFilter.get()->*setSwitch)(value != 0.0f);
    return 1;
}

HRESULT CPairvection::SetFilterVolumeLimit(FLOAT fLimit, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = SetLimit(fLimit, 1e15f, &CCoExcludeFilter::SetVolumeLimit,
                        &CCoExcludeFilter::SetIncludeVolume);
    return S_OK;
}

HRESULT CPairvection::SetFilterAreaLimit(FLOAT fLimit, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal =
        SetLimit(fLimit, 1e10f, &CCoExcludeFilter::SetAreaLimit, &CCoExcludeFilter::SetIncludeArea);
    return S_OK;
}

// A first lower limit of 500 that finds an upper limit of 0 raises it to 36535; a non-zero upper
// limit is kept. A lower limit of 0 switches the rule off and leaves the upper limit alone.
LONG CPairvection::SetPeakHeightLower(float value)
{
    const LONG answer = SetLimit(value, 1e10f, &CCoExcludeFilter::SetPeakHeightLowerLimit,
                                 &CCoExcludeFilter::SetIncludePeakHeight);
    // A client with only a lower limit gets the upper limit a one-limit record gives, so that
    // switching the rule on does not exclude every spot set above an upper limit of 0.
    if (answer && value != 0.0f && m_excludeFilter->GetPeakHeightUpperLimit() == 0.0f)
        m_excludeFilter->SetPeakHeightUpperLimit(kOneSidedPeakHeightLimit);
    return answer;
}

HRESULT CPairvection::SetFilterPeakHeightLimit(FLOAT fLimit, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = SetPeakHeightLower(fLimit);
    return S_OK;
}

HRESULT CPairvection::SetFilterHiMassSlopeLimit(FLOAT fLimit, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = SetLimit(fLimit, 1e6f, &CCoExcludeFilter::SetSlopeHighMassLimit,
                        &CCoExcludeFilter::SetIncludeHiMass);
    return S_OK;
}

HRESULT CPairvection::SetFilterLowMassSlopeLimit(FLOAT fLimit, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = SetLimit(fLimit, 1e6f, &CCoExcludeFilter::SetSlopeLowMassLimit,
                        &CCoExcludeFilter::SetIncludeLowMass);
    return S_OK;
}

HRESULT CPairvection::GetStatus(SHORT* nRetVal)
{
    if (!nRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *nRetVal = SHORT(m_status);
    return S_OK;
}

// Shared by the height and width getters, with the member pointer picking the side of image 1. A
// missing map fails the job with code 8, an image without pixels with code 1, even if the job was
// already running or done.
HRESULT CPairvection::ImageSide(int (CCoImage::*side)() const, SHORT* value, LONG* bRetVal)
{
    if (!value || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kReady, kRunning, kDone}))
        return S_OK;
    bool missingMap = false;
    const CCoImage* image = FirstImage(&missingMap);
    *value = image ? SHORT((image->*side)()) : 0;
    *bRetVal = missingMap ? Fail(8) : !image ? Fail(1) : 1;
    return S_OK;
}

HRESULT CPairvection::GetImageHeight(SHORT* nHeight, LONG* bRetVal)
{
    return ImageSide(&CCoImage::GetHeight, nHeight, bRetVal);
}

HRESULT CPairvection::GetImageWidth(SHORT* nWidth, LONG* bRetVal)
{
    return ImageSide(&CCoImage::GetWidth, nWidth, bRetVal);
}

// Unlike in the other getters, answer 1 means that the job has failed. A failure recorded with
// code 0 is reported as 8, so that 0 in nCode stands for no error.
HRESULT CPairvection::GetErrorCode(SHORT* nCode, LONG* bRetVal)
{
    if (!nCode || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    const bool failed = InState({kError});
    *nCode = failed ? SHORT(m_errorCode == 0 ? 8 : m_errorCode) : 0;
    *bRetVal = failed ? 1 : 0;
    return S_OK;
}

HRESULT CPairvection::GetNoOfSpots(SHORT* nNoOfSpots, LONG* bRetVal)
{
    if (!nNoOfSpots || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *nNoOfSpots = m_group ? SHORT(m_group->GetSpotSetCount()) : 0;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::GetNoOfExcludedSpots(SHORT* nNoOfSpots, LONG* bRetVal)
{
    if (!nNoOfSpots || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    SHORT excluded = 0;
    const LONG count = m_group ? m_group->GetSpotSetCount() : 0;
    // Spot sets count from 0, unlike spot maps, which count from 1.
    for (LONG k = 0; k < count; ++k)
        if (const CCoSpotSet* set = m_group->GetSpotSet(k);
            set && set->GetAutoAssign() == SPOT_EXCLUDED35)
            ++excluded;
    *nNoOfSpots = excluded;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::GetNoOfSimilarSpots(SHORT* nNoOfSpots, LONG* bRetVal)
{
    if (!nNoOfSpots || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *nNoOfSpots = 0;
    // The comparison is between two images, so any other number answers 1 with a count of 0.
    if (m_noOfGelImages != 2)
        return S_OK;
    // The stored ratios are compared as they are with the threshold's unit-scale value.
    SHORT similar = 0;
    // A set without a ratio between maps 1 and 2 in the current abundance mode is not counted.
    // With the threshold at 1.5 fold, 0.333, a ratio of 0.2 counts and one of -0.4 does not.
    const LONG count = m_group ? m_group->GetSpotSetCount() : 0;
    for (LONG k = 0; k < count; ++k)
        if (const CCoSpotSet* set = m_group->GetSpotSet(k))
            if (const CCoSpotRatio* ratio = set->FindRatio(1, 2, m_abundanceMode);
                ratio && std::fabs(ratio->GetRatio()) < m_thresholdValue)
                ++similar;
    *nNoOfSpots = similar;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::GetThresholdValue(FLOAT* fThreshold, LONG* bRetVal)
{
    if (!fThreshold || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    const bool done = InState({kDone});
    *fThreshold = done ? UnitScaleToFold(m_thresholdValue) : 0.0f;
    *bRetVal = done ? 1 : 0;
    return S_OK;
}

HRESULT CPairvection::SetAbundanceMode(SHORT nMode, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kReady, kImporting}) || (nMode != 0 && nMode != 1))
        return S_OK;
    m_abundanceMode = nMode;
    *bRetVal = 1;
    return S_OK;
}

// Opens a batch job: kNew becomes kCollecting, so a second call is refused. A number of 0 or less
// fails the job with code 2.
HRESULT CPairvection::SetNoOfGelImages(SHORT nNoOfGelImages, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kNew}))
        return S_OK;
    if (nNoOfGelImages <= 0)
    {
        Fail(2);
        return S_OK;
    }
    m_noOfGelImages = nNoOfGelImages;
    m_status = kCollecting;
    m_group.reset();
    try
    {
        m_group = std::make_unique<CCoSpotMapGroup>();
    }
    catch (const std::bad_alloc&)
    {
        return S_OK;
    }
    m_operationKind = 0;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::SetChemType(SHORT nChemType, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kReady, kImporting}) || USHORT(nChemType) > 1 || !m_group)
        return S_OK;
    m_group->SetChemType(nChemType);
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::SetAutodetectPickReferences(LONG bAutodetectPickReferences, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    m_autoDetectPickRefs = bAutodetectPickReferences;
    *bRetVal = 1;
    return S_OK;
}

// The answer for calls that store none of their arguments: 0, with no change to the status.
LONG CPairvection::DoNothing(LONG* bRetVal)
{
    // Also in state 6: the client would read an unwritten answer otherwise.
    *bRetVal = 0;
    return 0;
}

HRESULT CPairvection::SetDbInfo(BSTR, BSTR, BSTR, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    DoNothing(bRetVal);
    return S_OK;
}

HRESULT CPairvection::SetProject(LONGLONG, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    DoNothing(bRetVal);
    return S_OK;
}

HRESULT CPairvection::SetVaspWsName(BSTR, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    DoNothing(bRetVal);
    return S_OK;
}

// The identifiers are dropped and the answer is 0 in any state. Outside kCollecting and kImporting
// the call also fails the job with code 1, so a stray call can put a ready or running job into
// kError.
HRESULT CPairvection::SetGelImageDB(LONGLONG, LONGLONG, LONGLONG, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    DoNothing(bRetVal);
    if (!InState({kCollecting, kImporting}))
        Fail(1);
    return S_OK;
}

HRESULT CPairvection::SetExclusionArea(SHORT, SHORT, SHORT, SHORT, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    DoNothing(bRetVal);
    return S_OK;
}

HRESULT CPairvection::SetFilterPeakHeightLowLimit(FLOAT fLimit, LONG* bRetVal)
{
    return SetFilterPeakHeightLimit(fLimit, bRetVal);
}

// Both peak height limits share one switch: an upper limit of 0 turns the whole rule off, and a
// non-zero one turns it on.
HRESULT CPairvection::SetFilterPeakHeightHighLimit(FLOAT fLimit, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = SetLimit(fLimit, 1e10f, &CCoExcludeFilter::SetPeakHeightUpperLimit,
                        &CCoExcludeFilter::SetIncludePeakHeight);
    return S_OK;
}

HRESULT CPairvection::GetVaspWsId(LONGLONG* nVaspWsId, LONG* bRetVal)
{
    if (!nVaspWsId || !bRetVal)
        return E_POINTER;
    *nVaspWsId = 0;
    DoNothing(bRetVal);
    return S_OK;
}

HRESULT CPairvection::Reserved(LONGLONG, LONGLONG, LONGLONG, LONGLONG, LONG* bRetVal)
{
    return SetGelImageDB(0, 0, 0, bRetVal);
}

// IMarventAlgorithmInfo: the name follows the algorithm number, which is atomic, so the texts
// need no lock.

HRESULT CPairvection::GetAlgorithmName(BSTR* sName)
{
    if (!sName)
        return E_POINTER;
    *sName = SysAllocStringUtf8(AlgorithmName(m_algorithmNumber));
    return S_OK;
}

HRESULT CPairvection::GetAlgorithmDescription(BSTR* sDescription)
{
    if (!sDescription)
        return E_POINTER;
    *sDescription = SysAllocStringUtf8(m_algorithmDescription);
    return S_OK;
}

HRESULT CPairvection::GetAlgorithmVersion(BSTR* sVersion)
{
    if (!sVersion)
        return E_POINTER;
    // Read one time: two reads of the atomic could see different numbers if SetCurrentAlgorithm
    // ran in between.
    const int number = m_algorithmNumber;
    *sVersion = SysAllocStringUtf8(number == 50 ? "5.0" : number == 60 ? "6.0" : "");
    return S_OK;
}

HRESULT CPairvection::GetNoOfProgressEvents(SHORT* nNoOfEvents)
{
    if (!nNoOfEvents)
        return E_POINTER;
    Lock lock(m_lock);
    const int n = m_noOfGelImages;
    // Exactly the events the runs fire: one per filter and image, one per ordered pair ...
    static constexpr SHORT kDetection[] = {13, 19, 27, 37};
    static constexpr SHORT kExclude[] = {2, 4, 8, 14};
    static constexpr SHORT kNormalise[] = {1, 3, 7, 13};
    // The tables hold entries for 1 to 4 images; any other number answers 0 rather than index past
    // them.
    const bool listed = n >= 1 && n <= 4;
    switch (m_operationKind)
    {
    // A fixed 13, 4 per image and n * (n - 1) ordered pairs: one image gives 13 + 4 + 0 = 17
    // events, two give 13 + 8 + 2 = 23 and three give 13 + 12 + 6 = 31.
    case 0:
        *nNoOfEvents = n >= 0 ? SHORT(13 + 4 * n + n * (n - 1)) : 0;
        break;
    case 1:
        *nNoOfEvents = listed ? kDetection[n - 1] : 0;
        break;
    case 2:
        *nNoOfEvents = listed ? kExclude[n - 1] : 0;
        break;
    case 3:
        *nNoOfEvents = listed ? kNormalise[n - 1] : 0;
        break;
    default:
        *nNoOfEvents = 0;
    }
    return S_OK;
}

HRESULT CPairvection::StopAlgorithm(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kRunning}))
        return S_OK;
    // This asks for a stop and returns at once: the job's threads see the flag through
    // IsStopRequested, so the status may still be kRunning afterwards.
    m_stop = true;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::GetNoOfAlgorithms(SHORT* nNoOfAlgs)
{
    if (!nNoOfAlgs)
        return E_POINTER;
    *nNoOfAlgs = SHORT(m_noOfAlgorithms);
    return S_OK;
}

HRESULT CPairvection::SetCurrentAlgorithm(SHORT nAlgIndex, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kNew}) || (nAlgIndex != 50 && nAlgIndex != 60))
        return S_OK;
    m_algorithmNumber = nAlgIndex;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::OkToClose(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = m_okToClose ? 1 : 0;
    return S_OK;
}

// The interactive interfaces.

HRESULT CPairvection::GetDetectedNoOfSpots(LONG* nNoOfSpots, LONG* bRetVal)
{
    if (!nNoOfSpots || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *nNoOfSpots = m_group ? m_group->GetSpotSetCount() : 0;
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::GetDetectedNoOfPickRefs(SHORT* nNoOfPickRefs, LONG* bRetVal)
{
    if (!nNoOfPickRefs || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *nNoOfPickRefs = SHORT(m_noOfDetectedPickRefs);
    *bRetVal = 1;
    return S_OK;
}

// Adds the next spot map, numbered one above those present, and moves the job to kReady. pImage
// may be null, in which case the length is not checked. The job fails with code 2 for wrong sizes,
// 8 when the map cannot be made or added, and 4 for an image of another size.
HRESULT CPairvection::AddSpotMap(AlgSpotMap* pSpotMapData, SHORT* pImage, LONG nLength,
                                 LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kReady}) || !pSpotMapData)
        return S_OK;
    const LONG width = pSpotMapData->nImageWidth;
    const LONG height = pSpotMapData->nImageHeight;
    // The image is copied as width x height values: a shorter buffer would be read past its end.
    if (width <= 0 || height <= 0 || (pImage && nLength < width * height))
    {
        Fail(2);
        return S_OK;
    }
    std::unique_ptr<CCoSpotMap> map;
    try
    {
        if (!m_group)
            m_group = std::make_unique<CCoSpotMapGroup>();
        map = std::make_unique<CCoSpotMap>(pSpotMapData,
                                           reinterpret_cast<const std::uint16_t*>(pImage));
    }
    catch (const std::bad_alloc&)
    {
        Fail(8);
        return S_OK;
    }
    const SHORT count = m_group->GetSpotMapCount();
    if (!m_group->SetSpotMap(SHORT(count + 1), map.get()))
    {
        Fail(8);
        return S_OK;
    }
    // The group owns the map from here on; on the return above the unique_ptr still frees it.
    map.release();
    // Compared after the map was added: a map of 1000 x 801 beside an earlier one of 1000 x 800
    // fails the job, and stays in the failed job's group. The new map is compared with itself too,
    // which is harmless.
    for (SHORT number = 1; number <= count + 1; ++number)
        if (const CCoSpotMap* other = m_group->GetSpotMap(number);
            other
            && (other->GetImage()->GetWidth() != width || other->GetImage()->GetHeight() != height))
        {
            Fail(4);
            return S_OK;
        }
    ++m_noOfGelImages;
    m_status = kReady;
    *bRetVal = 1;
    return S_OK;
}

// Returns the spots of one map in spot set order, as two parallel arrays in task memory that the
// client frees. Asked without array pointers, the call answers 1 with a count of 0 and writes no
// arrays.
HRESULT CPairvection::GetSpotData(SHORT nSpotMapIndex, LONG* pnNoOfSpots, Spot** ppSpotData,
                                  LONG** ppnSpotIDs, LONG* bRetVal)
{
    if (!pnNoOfSpots || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *pnNoOfSpots = 0;
    const LONG count = m_group ? m_group->GetSpotSetCount() : 0;
    const CCoSpotMap* map = m_group ? m_group->GetSpotMap(nSpotMapIndex) : nullptr;
    if (!ppSpotData || !ppnSpotIDs || count <= 0 || !map)
    {
        *bRetVal = 1;
        return S_OK;
    }
    *ppSpotData = nullptr;
    *ppnSpotIDs = nullptr;
    // Spot k of the map belongs to spot set k; a map with fewer spots has no answer for the rest.
    if (map->GetSpotCount() < count)
        return S_OK;
    Spot* spots = AllocateArray<Spot>(std::size_t(count));
    LONG* identifiers = AllocateArray<LONG>(std::size_t(count));
    if (!spots || !identifiers)
    {
        CoTaskMemFree(spots);
        CoTaskMemFree(identifiers);
        return S_OK;
    }
    for (LONG i = 0; i < count; ++i)
    {
        // Spots of a map count from 0, so index i is also the index of the spot set it belongs to.
        const CCoSpot* spot = map->GetSpot(SHORT(i));
        spots[i] = spot->GetRecord();
        identifiers[i] = spot->GetIdentifier();
    }
    *ppSpotData = spots;
    *ppnSpotIDs = identifiers;
    *pnNoOfSpots = count;
    *bRetVal = 1;
    return S_OK;
}

// Record j and contour j describe spot set j. The arrays are task memory and each contour text is
// a BSTR of its own, so the client frees the texts before the arrays. Having no spot sets is a
// success with null arrays.
HRESULT CPairvection::GetSpotSetData(LONG* pnNoOfSpots, SpotSet40** ppSpotSets,
                                     Contour** ppContours, LONG* bRetVal)
{
    if (!pnNoOfSpots || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *pnNoOfSpots = 0;
    if (!ppSpotSets || !ppContours)
        return S_OK;
    *ppSpotSets = nullptr;
    *ppContours = nullptr;
    const LONG count = m_group ? m_group->GetSpotSetCount() : 0;
    if (count <= 0)
    {
        *bRetVal = 1;
        return S_OK;
    }
    auto* sets = AllocateArray<SpotSet40>(std::size_t(count));
    auto* contours = AllocateArray<Contour>(std::size_t(count));
    if (!sets || !contours)
    {
        CoTaskMemFree(sets);
        CoTaskMemFree(contours);
        return S_OK;
    }
    for (LONG j = 0; j < count; ++j)
    {
        // Task memory comes uninitialised: clearing the records first leaves a set without a
        // contour with start 0, 0 and a null text.
        sets[j] = SpotSet40{};
        contours[j] = Contour{};
        const CCoSpotSet* set = m_group->GetSpotSet(j);
        set->FillRecord(&sets[j]);
        if (const CCoContour* contour = set->GetContour())
        {
            contours[j].nXpos = contour->GetStartX();
            contours[j].nYpos = contour->GetStartY();
            contours[j].sContour = SysAllocStringUtf8(contour->GetCode());
        }
    }
    *ppSpotSets = sets;
    *ppContours = contours;
    *pnNoOfSpots = count;
    *bRetVal = 1;
    return S_OK;
}

// The ratios are collected first, so that the array has exactly one record per ratio, in slot
// order. A spot missing from a ratio is reported as identifier 0. A set without ratios, or an
// index with no set, answers 0.
HRESULT CPairvection::GetSpotRatioData(LONG nSpotSetIndex, SHORT* pnNoOfRefs,
                                       SpotRatio** ppSpotRatios, LONG* bRetVal)
{
    if (!pnNoOfRefs || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *pnNoOfRefs = 0;
    const CCoSpotSet* set = m_group ? m_group->GetSpotSet(nSpotSetIndex) : nullptr;
    if (!set || !ppSpotRatios)
        return S_OK;
    // Slots emptied by RemoveRatio or never filled hold no ratio to report.
    std::vector<const CCoSpotRatio*> ratios;
    for (int slot = 0; slot < set->GetRatioCount(); ++slot)
        if (const CCoSpotRatio* ratio = set->GetRatio(slot))
            ratios.push_back(ratio);
    if (ratios.empty())
        return S_OK;
    auto* records = AllocateArray<SpotRatio>(ratios.size());
    if (!records)
        return S_OK;
    for (std::size_t i = 0; i < ratios.size(); ++i)
    {
        const CCoSpot* primary = ratios[i]->GetPrimarySpot();
        const CCoSpot* secondary = ratios[i]->GetSecondarySpot();
        records[i] = SpotRatio{ratios[i]->GetRatio(), ratios[i]->GetQuality(),
                               RATIO_TYPE(ratios[i]->GetType()),
                               primary ? primary->GetIdentifier() : 0,
                               secondary ? secondary->GetIdentifier() : 0};
    }
    *ppSpotRatios = records;
    *pnNoOfRefs = SHORT(ratios.size());
    *bRetVal = 1;
    return S_OK;
}

// Entry i - 1 holds the identifier of the spot in spot map i. A position without a spot gets 0, so
// that the later entries keep their place.
HRESULT CPairvection::GetSpotRefs(LONG nSpotSetIndex, SHORT* pnNoOfRefs, LONG** ppnSpotIDs,
                                  LONG* bRetVal)
{
    if (!pnNoOfRefs || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *pnNoOfRefs = 0;
    const CCoSpotSet* set = m_group ? m_group->GetSpotSet(nSpotSetIndex) : nullptr;
    const SHORT count = set ? set->GetSpotCount() : 0;
    if (count <= 0 || !ppnSpotIDs)
        return S_OK;
    LONG* identifiers = AllocateArray<LONG>(std::size_t(count));
    if (!identifiers)
        return S_OK;
    for (SHORT i = 1; i <= count; ++i)
    {
        const CCoSpot* spot = set->GetSpot(i);
        identifiers[i - 1] = spot ? spot->GetIdentifier() : 0;
    }
    *ppnSpotIDs = identifiers;
    *pnNoOfRefs = count;
    *bRetVal = 1;
    return S_OK;
}

// For three maps {2, 3, 1} passes; {1, 1, 3} fails at the second 1 and {1, 2, 4} at the 4. The
// caller must have checked that m_group exists.
bool CPairvection::IsSpotMapPermutation(const SHORT* numbers, SHORT count) const
{
    // Position is identity: every spot map receives exactly one spot, so the numbers must be a
    // permutation of 1..n naming maps that exist.
    std::vector<bool> seen(std::size_t(std::max<SHORT>(count, 0)) + 1, false);
    for (SHORT i = 0; i < count; ++i)
    {
        const SHORT number = numbers[i];
        if (number < 1 || number > count || seen[std::size_t(number)]
            || !m_group->GetSpotMap(number))
            return false;
        seen[std::size_t(number)] = true;
    }
    return true;
}

// Enters one finished spot set: pSpots[i] goes to spot map nSpotMapIndexes[i], and the set refers
// to it under the same number. A refusal or lack of memory answers 0 and leaves the status
// unchanged.
HRESULT CPairvection::AddSpotData(SpotSet40* pSpotSet, Contour* pContour, SHORT nNoOfSpots,
                                  Spot* pSpots, SHORT* nSpotMapIndexes, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kReady}) || !pSpotSet || !pContour || !pSpots || !nSpotMapIndexes || !m_group
        || nNoOfSpots != m_group->GetSpotMapCount())
        return S_OK;
    if (!IsSpotMapPermutation(nSpotMapIndexes, nNoOfSpots))
        return S_OK;
    try
    {
        auto set = std::make_unique<CCoSpotSet>(*pSpotSet);
        set->SetContour(std::make_unique<CCoContour>(pContour->nXpos, pContour->nYpos,
                                                     BstrToUtf8(pContour->sContour)));
        // The spots are made before the first one is handed over, so running out of memory in this
        // loop leaves the maps as they were.
        std::vector<std::unique_ptr<CCoSpot>> spots;
        for (SHORT i = 0; i < nNoOfSpots; ++i)
            spots.push_back(std::make_unique<CCoSpot>(&pSpots[i]));
        for (SHORT i = 0; i < nNoOfSpots; ++i)
        {
            CCoSpot* spot = spots[std::size_t(i)].get();
            if (!m_group->GetSpotMap(nSpotMapIndexes[i])->AddSpot(spot))
                return S_OK;
            // The map owns the spot now. It must be released before SetSpot, as the return there
            // would otherwise free it a second time.
            spots[std::size_t(i)].release();
            if (!set->SetSpot(nSpotMapIndexes[i], spot))
                return S_OK;
        }
        if (!m_group->AddSpotSet(set.get()))
            return S_OK;
        set.release();
    }
    catch (const std::bad_alloc&)
    {
        return S_OK;
    }
    *bRetVal = 1;
    return S_OK;
}

// A batch detection counts its events as kind 0, like a job opened with SetNoOfGelImages; a plain
// detection is kind 1.
HRESULT CPairvection::PrepareDetection(LONG bBatch, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = Prepare(bBatch ? 0 : 1);
    return S_OK;
}

// Adds one spot set from a contour given as radii and angles, measures it and writes the results
// back into the client's records. The signature and angle arrays go in and out: they must be task
// memory, because they are freed and replaced here when the number of points changes.
HRESULT CPairvection::DetectSpot(SpotSet40* pSpotSet, SHORT* pnNoOfContourPoints,
                                 FLOAT** ppfSignature, FLOAT** ppfAngles, SHORT nNoOfSpots,
                                 Spot* pSpots, SHORT* pnSpotMapIndexes, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kReady}) || !pSpotSet || !pnNoOfContourPoints || !ppfSignature
        || !*ppfSignature || !ppfAngles || !*ppfAngles || !pSpots || !pnSpotMapIndexes
        || !m_group || nNoOfSpots != m_group->GetSpotMapCount()
        || !IsSpotMapPermutation(pnSpotMapIndexes, nNoOfSpots))
        return S_OK;
    CCoSpotSet* added = nullptr;
    try
    {
        auto set = std::make_unique<CCoSpotSet>(*pSpotSet);
        auto contour = std::make_unique<CCoContour>();
        contour->SetProfile(*ppfSignature, *ppfAngles, *pnNoOfContourPoints);
        set->SetContour(std::move(contour));
        for (SHORT i = 0; i < nNoOfSpots; ++i)
        {
            auto spot = std::make_unique<CCoSpot>();
            if (!m_group->GetSpotMap(pnSpotMapIndexes[i])->AddSpot(spot.get()))
                return S_OK;
            CCoSpot* owned = spot.release();
            if (!set->SetSpot(pnSpotMapIndexes[i], owned))
                return S_OK;
        }
        if (!m_group->AddSpotSet(set.get()))
            return S_OK;
        added = set.release();
    }
    catch (const std::bad_alloc&)
    {
        return S_OK;
    }
    // The new set is the last one, so its index, counted from 0, is the count less 1. This must
    // run before the reads below, which fetch what it measured.
    m_group->MeasureSpotSet(m_group->GetSpotSetCount() - 1);
    for (SHORT i = 0; i < nNoOfSpots; ++i)
        if (const CCoSpot* spot = added->GetSpot(pnSpotMapIndexes[i]))
            pSpots[i] = spot->GetRecord();
    pSpotSet->nArea = added->GetArea();
    pSpotSet->fRadius = added->GetRadius();
    pSpotSet->nSpotNo = added->GetSpotNumber();
    const CCoContour* contour = added->GetContour();
    const int points = contour->GetNoOfPoints();
    // The arrays fit the number of points they came with: 360 in and 360 out reuses them, 360 in
    // and 180 out replaces both.
    if (points != *pnNoOfContourPoints)
    {
        CoTaskMemFree(*ppfSignature);
        CoTaskMemFree(*ppfAngles);
        *ppfSignature = AllocateArray<FLOAT>(std::size_t(points));
        *ppfAngles = AllocateArray<FLOAT>(std::size_t(points));
        *pnNoOfContourPoints = SHORT(points);
    }
    if (points > 0 && *ppfSignature && *ppfAngles)
    {
        std::copy(contour->GetRadii(), contour->GetRadii() + points, *ppfSignature);
        std::copy(contour->GetAngles(), contour->GetAngles() + points, *ppfAngles);
    }
    *bRetVal = 1;
    return S_OK;
}

// The component's reference goes first, as CoUninitialize may unload the server it lives in.
// Resetting both members makes a second call do nothing.
void CPairvection::ReleaseDatabase()
{
    if (m_databaseComponent)
        m_databaseComponent->Release();
    m_databaseComponent = nullptr;
    if (m_comInitialised)
        CoUninitialize();
    m_comInitialised = false;
}

// Creates the database component and logs in. Success leaves the status at kNew, so that the job
// can still be set up afterwards. A failure of COM, the component or the login fails the job with
// code 8.
HRESULT CPairvection::LoginInfo(BSTR sDataBase, BSTR sUserName, BSTR sPassWord,
                                BSTR sClientTerminal, SHORT nAppNo, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kNew}))
        return S_OK;
    // The password only passes through to the component: the job never keeps it.
    m_database = BstrToUtf8(sDataBase);
    m_userName = BstrToUtf8(sUserName);
    m_clientTerminal = BstrToUtf8(sClientTerminal);
    m_applicationNumber = nAppNo;
    // A repeated login first gives up the earlier component, so that each successful
    // CoInitializeEx stays paired with one CoUninitialize.
    ReleaseDatabase();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    {
        Fail(8);
        return S_OK;
    }
    // S_FALSE, COM already initialised on this thread, is a success too and needs its own
    // CoUninitialize, so the flag is set for it as well.
    m_comInitialised = true;
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_GelImageDatabase, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(&unknown));
    // Each step runs only when the one before it succeeded. OleRun brings the object into its
    // running state before its interface is asked for.
    if (SUCCEEDED(hr))
        hr = OleRun(unknown);
    if (SUCCEEDED(hr))
        hr = unknown->QueryInterface(IID_IGelImageDatabase,
                                     reinterpret_cast<void**>(&m_databaseComponent));
    if (unknown)
        unknown->Release();
    if (FAILED(hr) || !m_databaseComponent)
    {
        m_databaseComponent = nullptr;
        PairvectLog(kComponentMessage);
        Fail(8);
        return S_OK;
    }
    LONG accepted = 0;
    hr = m_databaseComponent->Login(sUserName, sPassWord, sDataBase, sClientTerminal, nAppNo,
                                    &accepted);
    if (FAILED(hr) || !accepted)
    {
        Fail(8);
        return S_OK;
    }
    *bRetVal = 1;
    return S_OK;
}

// Normalisation.

const CCoHistogram* CPairvection::FindHistogram(SHORT primary, SHORT secondary,
                                                RATIO_TYPE type) const
{
    // The pair is ordered: a histogram of primary 1 and secondary 2 is not found when asked for as
    // 2 and 1. Both callers hold m_lock while they use the pointer.
    for (const auto& histogram : m_histograms)
        if (histogram && histogram->primaryNumber == primary
            && histogram->secondaryNumber == secondary && histogram->type == type)
            return histogram.get();
    return nullptr;
}

// Serves the three curve getters; the member pointer picks model, data or x axis. The client gets
// a copy in task memory, which outlives the job's histograms. A missing histogram or an empty
// curve answers 0 with length 0.
HRESULT CPairvection::Histogram(SHORT primary, SHORT secondary, RATIO_TYPE type,
                                std::vector<double> CCoHistogram::*curve, DOUBLE** values,
                                SHORT* length, LONG* bRetVal)
{
    if (!length || !bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}))
        return S_OK;
    *length = 0;
    const CCoHistogram* histogram = FindHistogram(primary, secondary, type);
    if (!histogram || (histogram->*curve).empty() || !values)
        return S_OK;
    const std::vector<double>& source = histogram->*curve;
    auto* copy = AllocateArray<DOUBLE>(source.size());
    if (!copy)
        return S_OK;
    std::copy(source.begin(), source.end(), copy);
    *values = copy;
    *length = SHORT(source.size());
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::GetModelHistogram(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                                        DOUBLE** ppModelData, SHORT* pnLength, LONG* bRetVal)
{
    return Histogram(nPriSpotMap, nSecSpotMap, type, &CCoHistogram::model, ppModelData,
                     pnLength, bRetVal);
}

HRESULT CPairvection::GetDataHistogram(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                                       DOUBLE** ppDataHist, SHORT* pnLength, LONG* bRetVal)
{
    return Histogram(nPriSpotMap, nSecSpotMap, type, &CCoHistogram::data, ppDataHist, pnLength,
                     bRetVal);
}

HRESULT CPairvection::GetXaxis(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                               DOUBLE** ppXaxis, SHORT* pnLength, LONG* bRetVal)
{
    return Histogram(nPriSpotMap, nSecSpotMap, type, &CCoHistogram::xAxis, ppXaxis, pnLength,
                     bRetVal);
}

HRESULT CPairvection::GetHistogramParameters(SHORT nPriSpotMap, SHORT nSecSpotMap,
                                             RATIO_TYPE type, HistogramParameters* pHistParams,
                                             LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kDone}) || !pHistParams)
        return S_OK;
    const CCoHistogram* histogram = FindHistogram(nPriSpotMap, nSecSpotMap, type);
    if (!histogram)
        return S_OK;
    *pHistParams = HistogramParameters{histogram->modelSigma, histogram->modelCenter,
                                       histogram->modelAmplitude, histogram->dataSD};
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::PrepareNormalisation(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = Prepare(3);
    return S_OK;
}

// The exclude filter.

HRESULT CPairvection::SetExcludeFilterParameters(ExcludeFilter* pExcludeFilter, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    if (!pExcludeFilter)
    {
        *bRetVal = 0;
        return S_OK;
    }
    const ExcludeFilter& in = *pExcludeFilter;
    ExcludeFilter2 filter{in.fVolumeLimit,      in.fPeakHeightLimit,   kOneSidedPeakHeightLimit,
                          in.fAreaLimit,        in.fSlopeLowMassLimit, in.fSlopeHighMassLimit,
                          in.bIncludeVolume,    in.bIncludePeakHeight, in.bIncludeArea,
                          in.bIncludeLowMass,   in.bIncludeHiMass,     in.bFilterOnlyUnconfirmed};
    return SetExcludeFilterParameters2(&filter, bRetVal);
}

// Applies a full set of criteria at once. The answer is 0 if a criterion that is switched on has a
// limit out of range; the limits of criteria switched off are neither checked nor stored.
HRESULT CPairvection::SetExcludeFilterParameters2(ExcludeFilter2* pExcludeFilter, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kCollecting, kReady}) || !pExcludeFilter)
        return S_OK;
    const ExcludeFilter2& in = *pExcludeFilter;
    CCoExcludeFilter& filter = *m_excludeFilter;
    LONG answer = 1;
    // A limit out of its range keeps the earlier one; the other criteria still apply.
    const auto limit = [&](LONG on, float value, float maximum,
                           void (CCoExcludeFilter::*set)(float)) {
        if (on && InRange(value, maximum))
            (filter.*set)(value);
        else if (on)
            answer = 0;
    };
    // The switch is set before its limit is checked, so a refused limit leaves the criterion on
    // with the limit it had before.
    filter.SetIncludeArea(in.bIncludeArea != 0);
    limit(in.bIncludeArea, in.fAreaLimit, 1e10f, &CCoExcludeFilter::SetAreaLimit);
    filter.SetIncludeVolume(in.bIncludeVolume != 0);
    limit(in.bIncludeVolume, in.fVolumeLimit, 1e15f, &CCoExcludeFilter::SetVolumeLimit);
    filter.SetIncludePeakHeight(in.bIncludePeakHeight != 0);
    if (in.bIncludePeakHeight)
    {
        // The two limits stand or fall together: 100 with 2e10 stores neither, so a new lower
        // limit is never paired with an old upper one.
        if (InRange(in.fPeakHeightLowerLimit, 1e10f) && InRange(in.fPeakHeightUpperLimit, 1e10f))
        {
            filter.SetPeakHeightUpperLimit(in.fPeakHeightUpperLimit);
            filter.SetPeakHeightLowerLimit(in.fPeakHeightLowerLimit);
        }
        else
            answer = 0;
    }
    filter.SetIncludeLowMass(in.bIncludeLowMass != 0);
    limit(in.bIncludeLowMass, in.fSlopeLowMassLimit, 1e6f, &CCoExcludeFilter::SetSlopeLowMassLimit);
    filter.SetIncludeHiMass(in.bIncludeHiMass != 0);
    limit(in.bIncludeHiMass, in.fSlopeHighMassLimit, 1e6f,
          &CCoExcludeFilter::SetSlopeHighMassLimit);
    filter.SetFilterOnlyUnconfirmed(in.bFilterOnlyUnconfirmed != 0);
    *bRetVal = answer;
    return S_OK;
}

// This form passes strict as false, so an area with equal left and right or top and bottom edges
// is accepted.
HRESULT CPairvection::SetAreaOfInterest(AreaOfInterest* pAreaOfInterest, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = InState({kReady}) && pAreaOfInterest ? CheckedArea(*pAreaOfInterest, false, false)
                                                    : 0;
    return S_OK;
}

HRESULT CPairvection::SetExcludeArea(AreaOfInterest* pExcludeArea, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal =
        InState({kReady}) && pExcludeArea ? CheckedArea(*pExcludeArea, false, true) : 0;
    return S_OK;
}

// Adds a picking reference inside image 1. The job fails with code 8 without map 1, 3 without
// pixels, 2 for a position outside and 1 for lack of memory; a reference the filter refuses
// answers 0 and leaves the status alone.
HRESULT CPairvection::AddPickReference(PickingReference* pPickRef, LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = 0;
    if (!InState({kReady}) || !pPickRef)
        return S_OK;
    bool missingMap = false;
    const CCoImage* image = FirstImage(&missingMap);
    if (missingMap || !image)
    {
        Fail(missingMap ? 8 : 3);
        return S_OK;
    }
    // Position 0 is refused as well as the image size itself: in an image 1000 wide, x runs from 1
    // to 999.
    if (pPickRef->nXpos <= 0 || pPickRef->nXpos >= image->GetWidth() || pPickRef->nYpos <= 0
        || pPickRef->nYpos >= image->GetHeight())
    {
        Fail(2);
        return S_OK;
    }
    std::unique_ptr<CCoPickRef> reference;
    try
    {
        reference =
            std::make_unique<CCoPickRef>(pPickRef->nXpos, pPickRef->nYpos, pPickRef->nRadius);
    }
    catch (const std::bad_alloc&)
    {
        Fail(1);
        return S_OK;
    }
    if (!m_excludeFilter->AddPickRef(reference.get()))
        return S_OK;
    reference.release();
    *bRetVal = 1;
    return S_OK;
}

HRESULT CPairvection::PrepareExcludeFilter(LONG* bRetVal)
{
    if (!bRetVal)
        return E_POINTER;
    Lock lock(m_lock);
    *bRetVal = Prepare(2);
    return S_OK;
}

// There is no answer argument: for a number without a reference the call returns S_OK and leaves
// the record untouched, so a client must preset the record to notice.
HRESULT CPairvection::GetPickReference(SHORT nPickRef, PickingReference* pPickRef)
{
    Lock lock(m_lock);
    const CCoPickRef* reference = m_excludeFilter->GetPickRef(nPickRef);
    if (reference && pPickRef)
        *pPickRef = PickingReference{reference->GetRadius(), reference->GetX(), reference->GetY()};
    return S_OK;
}

// The event source.

HRESULT CPairvection::EnumConnectionPoints(IEnumConnectionPoints**)
{
    return E_NOTIMPL;
}

// The object is its own connection point, for the one event interface; the pointer handed out
// carries a reference.
HRESULT CPairvection::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (iid != DIID__IPairvectionEvents)
        return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT CPairvection::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = DIID__IPairvectionEvents;
    return S_OK;
}

HRESULT CPairvection::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    return QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
}

// Keeps the sink's event interface in a slot and registers it in the global table. The slot index
// plus 1 is the client's cookie, as 0 stands for no connection. The sink is queried and registered
// without m_comLock held.
HRESULT CPairvection::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    if (!m_globalTable)
        return E_UNEXPECTED;
    IUnknown* eventSink = nullptr;
    if (const HRESULT hr =
            sink->QueryInterface(DIID__IPairvectionEvents, reinterpret_cast<void**>(&eventSink));
        FAILED(hr))
        return hr;
    std::size_t position = 0;
    {
        std::scoped_lock lock(m_comLock);
        // The first free slot is reused. When there is none, both lists grow to the same size, 4,
        // 8, 16, so that a slot index is valid in either.
        while (position < m_sinks.size() && m_sinks[position])
            ++position;
        try
        {
            if (position == m_sinks.size())
            {
                const std::size_t size = m_sinks.empty() ? 4 : m_sinks.size() * 2;
                m_sinks.resize(size, nullptr);
                m_tableCookies.resize(size, 0);
            }
        }
        catch (const std::bad_alloc&)
        {
            eventSink->Release();
            return CONNECT_E_ADVISELIMIT;
        }
        // Filling the slot reserves it while the lock is given up for the registration. Its table
        // cookie is still 0, so FireEvent passes over it until then.
        m_sinks[position] = eventSink;
    }
    DWORD tableCookie = 0;
    const HRESULT hr =
        m_globalTable->RegisterInterfaceInGlobal(eventSink, DIID__IPairvectionEvents, &tableCookie);
    std::scoped_lock lock(m_comLock);
    if (FAILED(hr))
    {
        m_sinks[position] = nullptr;
        eventSink->Release();
        return hr;
    }
    m_tableCookies[position] = tableCookie;
    *cookie = DWORD(position + 1);
    return S_OK;
}

// Frees slot cookie - 1. m_deliveryLock is taken before m_comLock, the same order as in FireEvent;
// the opposite order could deadlock with an event in progress.
HRESULT CPairvection::Unadvise(DWORD cookie)
{
    // Events reach sinks on the job's threads: an event being delivered ends before the sink is
    // let go, so that no call reaches it once this returns (a handler may unadvise itself).
    std::scoped_lock delivery(m_deliveryLock);
    IUnknown* sink = nullptr;
    DWORD tableCookie = 0;
    {
        std::scoped_lock lock(m_comLock);
        if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        sink = m_sinks[cookie - 1];
        tableCookie = m_tableCookies[cookie - 1];
        // Emptied under the lock, so a second Unadvise with the same cookie finds nothing. The
        // calls to the table and the sink follow with m_comLock free.
        m_sinks[cookie - 1] = nullptr;
        m_tableCookies[cookie - 1] = 0;
    }
    if (tableCookie)
        m_globalTable->RevokeInterfaceFromGlobal(tableCookie);
    sink->Release();
    return S_OK;
}

HRESULT CPairvection::EnumConnections(IEnumConnections**)
{
    return E_NOTIMPL;
}

// Delivers one event to the advised sinks in slot order, on the calling thread. The arguments are
// copied shallowly and stay the caller's, so a BSTR in them must live until this returns.
void CPairvection::FireEvent(DISPID member, VARIANT* arguments, UINT count)
{
    if (!m_globalTable)
        return; // no sink can have been advised
    std::scoped_lock delivery(m_deliveryLock);
    std::size_t positions = 0;
    {
        std::scoped_lock lock(m_comLock);
        positions = m_sinks.size();
    }
    // The arguments go in reverse order, as Invoke expects them.
    std::vector<VARIANT> reversed(arguments, arguments + count);
    std::reverse(reversed.begin(), reversed.end());
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr, count, 0};
    for (std::size_t i = 0; i < positions; ++i)
    {
        DWORD tableCookie = 0;
        {
            // The cookie is read anew for each slot, because a handler may have unadvised itself
            // or another sink since; 0 then skips the slot.
            std::scoped_lock lock(m_comLock);
            tableCookie = i < m_tableCookies.size() ? m_tableCookies[i] : 0;
        }
        // The table returns a pointer that may be called from this thread's apartment, with a
        // reference to be released after the call.
        IDispatch* sink = nullptr;
        if (!tableCookie
            || FAILED(m_globalTable->GetInterfaceFromGlobal(tableCookie, DIID__IPairvectionEvents,
                                                            reinterpret_cast<void**>(&sink)))
            || !sink)
            continue;
        (void)sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                           nullptr, nullptr, nullptr);
        // The result of Invoke is ignored, so one failing sink does not keep the event from the
        // next.
        sink->Release();
    }
}

// Operations for the module's own classes.

bool CPairvection::IsStopRequested() const
{
    // Job threads learn here of StopAlgorithm, of the last client's Release and of the destructor,
    // which set m_stop under the same lock.
    Lock lock(m_lock);
    return m_stop;
}

// The text is stored under m_lock but the event is fired without it, so that a handler on another
// thread can call methods that take the lock, such as GetStatus, without a deadlock.
void CPairvection::ReportProgress(const std::string& text)
{
    {
        Lock lock(m_lock);
        m_progressText = text;
    }
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocStringUtf8(text);
    FireEvent(kProgressEvent, &argument, 1);
    // Frees the BSTR; FireEvent has finished with its copies by now.
    VariantClear(&argument);
}

// The lock covers the fetch of the pointer, not its use: the job still owns the group, and the
// destructor frees it.
CCoSpotMapGroup* CPairvection::GetSpotMapGroup() const
{
    Lock lock(m_lock);
    return m_group.get();
}

// Returns the job's own list, used after the lock has ended; FindHistogram searches the same list
// for the clients.
std::vector<std::unique_ptr<CCoHistogram>>& CPairvection::GetHistograms()
{
    Lock lock(m_lock);
    return m_histograms;
}

CCoExcludeFilter& CPairvection::GetExcludeFilter()
{
    Lock lock(m_lock);
    return *m_excludeFilter;
}

SHORT CPairvection::GetEstNoOfSpots() const
{
    Lock lock(m_lock);
    return m_estNoOfSpots;
}

// Indexed by the value of GetThresholdMode, 0 to 11.
const std::vector<std::string>& CPairvection::GetThresholdModeNames() const
{
    return m_thresholdModeNames; // never changed
}

SHORT CPairvection::GetThresholdMode() const
{
    Lock lock(m_lock);
    return m_thresholdMode;
}

float CPairvection::GetThresholdFold() const
{
    Lock lock(m_lock);
    return UnitScaleToFold(m_thresholdValue);
}

SHORT CPairvection::GetNoOfGelImages() const
{
    Lock lock(m_lock);
    return m_noOfGelImages;
}

int CPairvection::GetAbundanceMode() const
{
    Lock lock(m_lock);
    return m_abundanceMode;
}

std::string CPairvection::GetVersionText() const
{
    Lock lock(m_lock);
    return m_versionText;
}

std::string CPairvection::GetAlgorithmNameText() const
{
    return AlgorithmName(m_algorithmNumber);
}

int CPairvection::GetAlgorithmNumber() const
{
    return m_algorithmNumber;
}

void CPairvection::SetOkToClose(bool ok)
{
    Lock lock(m_lock);
    m_okToClose = ok;
}
