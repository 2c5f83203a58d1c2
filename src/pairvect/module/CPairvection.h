#pragma once

#include "pairvect/detect/IPairvectJob.h"
#include "pairvect/module/Pairvect.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CCoExcludeFilter;
class CPairvectAlg;
class CCoImage;
class CCoSpotMapGroup;
struct CCoHistogram;
struct IGelImageDatabase;
struct ModuleCounts;

/// 1 - 1/a for a > 0, else -1/a - 1: a fold change on a scale in (-1, 1).
float FoldToUnitScale(double fold);
/// The inverse of FoldToUnitScale; +-100000 at and beyond the ends of the scale.
float UnitScaleToFold(double value);

/// One detection job behind the class Pairvection: the number of gel images, the spot-map
/// group, the detection, threshold and filter settings, the result file, the status and error
/// code. Views: 1 IVasp70 (with IDispatch), 2 IPairvect2 (IUnknown), 3 ICoNormalise,
/// 4 ICoExclude3, 5 IConnectionPointContainer, 6 the connection point of _IPairvectionEvents.
/// Every interface method holds the object lock (recursive: methods call getters that take it
/// again) for its whole body and returns S_OK, except E_POINTER for a missing out pointer.
/// Imports and runs work on threads of the object, each holding a
/// reference; a client's last Release while they run sets the stop flag, and the object goes
/// when the last of them ends (joining the others, leaving its own thread to end by itself).
class CPairvection final : public IVasp70,
                           public IPairvect2,
                           public ICoNormalise,
                           public ICoExclude3,
                           public IConnectionPointContainer,
                           public IConnectionPoint,
                           public IPairvectJob
{
public:
    enum Status
    {
        kNew = 0,
        kCollecting = 1,
        kReady = 2,
        kRunning = 3,
        kDone = 4,
        kError = 5,
        kImporting = 6
    };

    /// counts (or none) counts the object while it lives.
    explicit CPairvection(ModuleCounts* counts = nullptr);
    CPairvection(const CPairvection&) = delete;
    CPairvection& operator=(const CPairvection&) = delete;

    /// Gets the process's Global Interface Table; E_FAIL without it.
    HRESULT FinalConstruct();

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch of view 1: the 32 methods of IVasp, IVasp2 and IVasp60.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // IVasp
    HRESULT SetGelImage(SHORT nGelNo, BSTR sFileName, SHORT nDyeLabel, LONG* bRetVal) override;
    HRESULT SetResultPath(BSTR sFileName, SHORT nFileFormat, LONG* bRetVal) override;
    HRESULT SetEstNoOfSpots(SHORT nEstNoOfSpots, LONG* bRetVal) override;
    HRESULT SetThresholdMode(SHORT nMode, LONG* bRetVal) override;
    HRESULT SetThresholdValue(FLOAT fThreshold, LONG* bRetVal) override;
    HRESULT SetAreaOfInterest(SHORT nX1, SHORT nY1, SHORT nX2, SHORT nY2,
                              LONG* bRetVal) override;
    HRESULT SetFilterVolumeLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT SetFilterAreaLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT SetFilterPeakHeightLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT SetFilterHiMassSlopeLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT SetFilterLowMassSlopeLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT Start(LONG* bRetVal) override;
    HRESULT GetStatus(SHORT* nRetVal) override;
    HRESULT GetImageHeight(SHORT* nHeight, LONG* bRetVal) override;
    HRESULT GetImageWidth(SHORT* nWidth, LONG* bRetVal) override;
    HRESULT GetErrorCode(SHORT* nCode, LONG* bRetVal) override;
    HRESULT GetNoOfSpots(SHORT* nNoOfSpots, LONG* bRetVal) override;
    HRESULT GetNoOfExcludedSpots(SHORT* nNoOfSpots, LONG* bRetVal) override;
    HRESULT GetNoOfSimilarSpots(SHORT* nNoOfSpots, LONG* bRetVal) override;
    HRESULT GetThresholdValue(FLOAT* fThreshold, LONG* bRetVal) override;
    HRESULT SetAbundanceMode(SHORT nMode, LONG* bRetVal) override;
    HRESULT SetNoOfGelImages(SHORT nNoOfGelImages, LONG* bRetVal) override;
    HRESULT SetChemType(SHORT nChemType, LONG* bRetVal) override;
    // IVasp2
    HRESULT SetAutodetectPickReferences(LONG bAutodetectPickReferences, LONG* bRetVal) override;
    // IVasp60
    HRESULT SetDbInfo(BSTR sDb, BSTR sUsr, BSTR sPw, LONG* bRetVal) override;
    HRESULT SetProject(LONGLONG nProjectId, LONG* bRetVal) override;
    HRESULT SetVaspWsName(BSTR sWsName, LONG* bRetVal) override;
    HRESULT SetGelImageDB(LONGLONG nPrimaryImageId, LONGLONG nSecondaryImageId,
                          LONGLONG nTertiaryImageId, LONG* bRetVal) override;
    HRESULT SetExclusionArea(SHORT nX1, SHORT nY1, SHORT nX2, SHORT nY2, LONG* bRetVal) override;
    HRESULT SetFilterPeakHeightLowLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT SetFilterPeakHeightHighLimit(FLOAT fLimit, LONG* bRetVal) override;
    HRESULT GetVaspWsId(LONGLONG* nVaspWsId, LONG* bRetVal) override;
    // IVasp70
    HRESULT Reserved(LONGLONG reserved1, LONGLONG reserved2, LONGLONG reserved3,
                     LONGLONG reserved4, LONG* bRetVal) override;

    // IMarventAlgorithmInfo, the same on views 2, 3 and 4
    HRESULT GetAlgorithmName(BSTR* sName) override;
    HRESULT GetAlgorithmDescription(BSTR* sDescription) override;
    HRESULT GetAlgorithmVersion(BSTR* sVersion) override;
    HRESULT GetNoOfProgressEvents(SHORT* nNoOfEvents) override;
    HRESULT StopAlgorithm(LONG* bRetVal) override;
    HRESULT GetNoOfAlgorithms(SHORT* nNoOfAlgs) override;
    HRESULT SetCurrentAlgorithm(SHORT nAlgIndex, LONG* bRetVal) override;
    HRESULT OkToClose(LONG* bRetVal) override;

    // IPairvect
    HRESULT StartDetection(SHORT nEstNoOfSpots, LONG bAutoDetectPickRefs, LONG* bRetVal) override;
    HRESULT GetDetectedNoOfSpots(LONG* nNoOfSpots, LONG* bRetVal) override;
    HRESULT GetDetectedNoOfPickRefs(SHORT* nNoOfPickRefs, LONG* bRetVal) override;
    HRESULT AddSpotMap(AlgSpotMap* pSpotMapData, SHORT* pImage, LONG nLength,
                       LONG* bRetVal) override;
    HRESULT GetSpotData(SHORT nSpotMapIndex, LONG* pnNoOfSpots, Spot** ppSpotData,
                        LONG** ppnSpotIDs, LONG* bRetVal) override;
    HRESULT GetSpotSetData(LONG* pnNoOfSpots, SpotSet40** ppSpotSets, Contour** ppContours,
                           LONG* bRetVal) override;
    HRESULT GetSpotRatioData(LONG nSpotSetIndex, SHORT* pnNoOfRefs, SpotRatio** ppSpotRatios,
                             LONG* bRetVal) override;
    HRESULT GetSpotRefs(LONG nSpotSetIndex, SHORT* pnNoOfRefs, LONG** ppnSpotIDs,
                        LONG* bRetVal) override;
    HRESULT AddSpotData(SpotSet40* pSpotSet, Contour* pContour, SHORT nNoOfSpots, Spot* pSpots,
                        SHORT* nSpotMapIndexes, LONG* bRetVal) override;
    HRESULT PrepareDetection(LONG bBatch, LONG* bRetVal) override;
    // IPairvect2
    HRESULT DetectSpot(SpotSet40* pSpotSet, SHORT* pnNoOfContourPoints, FLOAT** ppfSignature,
                       FLOAT** ppfAngles, SHORT nNoOfSpots, Spot* pSpots,
                       SHORT* pnSpotMapIndexes, LONG* bRetVal) override;
    HRESULT LoginInfo(BSTR sDataBase, BSTR sUserName, BSTR sPassWord, BSTR sClientTerminal,
                      SHORT nAppNo, LONG* bRetVal) override;
    HRESULT SetGelImageDB(SHORT nGelNo, LONGLONG nFileKey, LONG* bRetVal) override;

    // ICoNormalise
    HRESULT GetModelHistogram(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                              DOUBLE** ppModelData, SHORT* pnLength, LONG* bRetVal) override;
    HRESULT GetDataHistogram(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                             DOUBLE** ppDataHist, SHORT* pnLength, LONG* bRetVal) override;
    HRESULT GetXaxis(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type, DOUBLE** ppXaxis,
                     SHORT* pnLength, LONG* bRetVal) override;
    HRESULT GetHistogramParameters(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                                   HistogramParameters* pHistParams, LONG* bRetVal) override;
    HRESULT StartNormalising(LONG* bRetVal) override;
    HRESULT PrepareNormalisation(LONG* bRetVal) override;

    // ICoExclude, ICoExclude2, ICoExclude3
    HRESULT SetExcludeFilterParameters(ExcludeFilter* pExcludeFilter, LONG* bRetVal) override;
    HRESULT SetAreaOfInterest(AreaOfInterest* pAreaOfInterest, LONG* bRetVal) override;
    HRESULT AddPickReference(PickingReference* pPickRef, LONG* bRetVal) override;
    HRESULT StartExcludeFilter(LONG* bRetVal) override;
    HRESULT PrepareExcludeFilter(LONG* bRetVal) override;
    HRESULT GetPickReference(SHORT nPickRef, PickingReference* pPickRef) override;
    HRESULT SetExcludeFilterParameters2(ExcludeFilter2* pExcludeFilter, LONG* bRetVal) override;
    HRESULT SetExcludeArea(AreaOfInterest* pExcludeArea, LONG* bRetVal) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    // IConnectionPoint: sinks are kept in the Global Interface Table too, so that a thread of
    // any apartment reaches them.
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    // Operations through which the module's own classes reach the job; each takes the object
    // lock for its read or write only. The references stay valid for the job's life.
    bool IsStopRequested() const override;
    /// Fires ProgressEvent with text; holds no object lock while the sinks run.
    void ReportProgress(const std::string& text) override;
    CCoSpotMapGroup* GetSpotMapGroup() const;
    std::vector<std::unique_ptr<CCoHistogram>>& GetHistograms();
    CCoExcludeFilter& GetExcludeFilter();
    SHORT GetEstNoOfSpots() const;
    const std::vector<std::string>& GetThresholdModeNames() const;
    SHORT GetThresholdMode() const;
    float GetThresholdFold() const;
    SHORT GetNoOfGelImages() const;
    int GetAbundanceMode() const;
    std::string GetVersionText() const;
    std::string GetAlgorithmNameText() const;
    /// 50 or 60; read without the lock.
    int GetAlgorithmNumber() const override;
    void SetOkToClose(bool ok);

    /// Fires event member with arguments (declared order) to every sink, in position order.
    /// One job's events are delivered one at a time, in the order they are fired.
    void FireEvent(DISPID member, VARIANT* arguments, UINT count);

    // The steps of the runs: 0 done, 1 failed, 2 stopped.
    int RunDetection();
    int RunExcludeFilter(int mode);
    int RunNormalisation();
    int UpdateAbundanceThreshold();
    int SaveResult();

private:
    friend struct CPairvectionTestAccess; // puts a job into the states that only runs reach
    friend struct CPairvectionRunAccess;  // holds a run before its picking-reference search

    ~CPairvection();

    enum class RunKind
    {
        Batch,
        Detection,
        Exclude,
        Normalise
    };
    struct ImportParameters
    {
        SHORT gelNumber = 0;
        std::string path;
        LONG dye = DYE_UNKNOWN;
        LONGLONG fileKey = 0;
        bool fromDatabase = false;
    };

    /// Runs body on a new thread at the lowest priority that holds a reference; false when no
    /// thread can be had.
    bool StartThread(std::function<void()> body);
    /// A job thread's end, or a thread that did not start: lets go of its reference, which may
    /// delete the object.
    void ReleaseThreadReference();
    /// State 2: clears the stop flag and starts the run; status 3; 1. No thread: error 8.
    LONG StartRun(RunKind kind);
    void RunThread(RunKind kind);
    void ImportThread(const ImportParameters& parameters);
    /// In states 1 and 6 with a valid gel number: starts the import; status 6; 1.
    LONG StartImport(const ImportParameters& parameters);
    /// The step's end after an algorithm call: -1 to go on, else 1 failed or 2 stopped.
    int AfterCall(int result, const char* text);
    /// The end of an import: status and error under the lock, a status 5 kept.
    void EndImport(int status, int error);
    void FireGelEvent(DISPID member, SHORT gelNumber);

    using Lock = std::scoped_lock<std::recursive_mutex>;

    /// Status 5 with code; answers 0.
    LONG Fail(int code);
    bool InState(std::initializer_list<int> states) const;
    bool InputComplete() const;
    /// State 0: status 2 with operationKind; 1. Else 0.
    LONG Prepare(int operationKind);
    /// Spot map 1's image when it has pixels, else none; *missingMap tells why.
    CCoImage* FirstImage(bool* missingMap) const;
    /// Height or width of spot map 1's image for GetImageHeight and GetImageWidth.
    HRESULT ImageSide(int (CCoImage::*side)() const, SHORT* value, LONG* bRetVal);
    LONG SetLimit(float value, float maximum, void (CCoExcludeFilter::*setLimit)(float),
                  void (CCoExcludeFilter::*setSwitch)(bool));
    LONG SetPeakHeightLower(float value);
    LONG CheckedArea(const AreaOfInterest& area, bool strict, bool exclude);
    LONG DoNothing(LONG* bRetVal);
    /// Whether numbers[0 .. count - 1] name every spot map 1 .. count once.
    bool IsSpotMapPermutation(const SHORT* numbers, SHORT count) const;
    HRESULT Histogram(SHORT primary, SHORT secondary, RATIO_TYPE type,
                      std::vector<double> CCoHistogram::*curve, DOUBLE** values,
                      SHORT* length, LONG* bRetVal);
    const CCoHistogram* FindHistogram(SHORT primary, SHORT secondary, RATIO_TYPE type) const;
    void ReleaseDatabase();

    // The detection controller, destroyed after everything it may still point at.
    std::unique_ptr<CPairvectAlg> m_detection;
    std::atomic<ULONG> m_references{1};
    ModuleCounts* m_counts;
    IGlobalInterfaceTable* m_globalTable = nullptr;

    // The connection point: sinks and their table cookies by position, under the COM lock.
    std::mutex m_comLock;
    std::vector<IUnknown*> m_sinks;
    std::vector<DWORD> m_tableCookies;

    mutable std::recursive_mutex m_lock;
    int m_errorCode = 0;
    SHORT m_estNoOfSpots = 0;
    LONG m_autoDetectPickRefs = 0;
    int m_noOfDetectedPickRefs = -1;
    int m_pickRefX1 = 0;
    int m_pickRefX2 = 0;
    int m_pickRefY1 = 0;
    int m_pickRefY2 = 0;
    int m_pickRefRadius = 0;
    SHORT m_noOfGelImages = 0;
    std::string m_resultPath;
    int m_status = kNew;
    std::unique_ptr<CCoSpotMapGroup> m_group;
    SHORT m_thresholdMode = 5;
    float m_thresholdValue;
    std::vector<std::string> m_thresholdModeNames;
    std::unique_ptr<CCoExcludeFilter> m_excludeFilter;
    bool m_stop = false;
    int m_abundanceMode = 0;
    std::vector<std::unique_ptr<CCoHistogram>> m_histograms;
    double m_normalisationParameter = 0.02;
    std::string m_versionText = "4.0";
    std::atomic<int> m_algorithmNumber{60};
    std::string m_algorithmDescription;
    int m_noOfAlgorithms = 2;
    std::string m_progressText;
    int m_operationKind = 0;
    std::string m_database;
    std::string m_userName;
    std::string m_clientTerminal;
    SHORT m_applicationNumber = 2;
    IGelImageDatabase* m_databaseComponent = nullptr;
    bool m_comInitialised = false;
    bool m_okToClose = true;

    // Called on the run thread before the picking-reference search (tests hold it there).
    std::function<void()> m_beforePickRefSearch;
    std::recursive_mutex m_deliveryLock; // one event delivery at a time, in firing order
    std::mutex m_threadsLock;
    std::vector<std::thread> m_threads;
    std::atomic<ULONG> m_threadReferences{0};
};
