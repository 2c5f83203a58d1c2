/*
 * Fixes the binary contract between a client and the library: method slots, record offsets and
 * dispids all count by position, so inserting, reordering or resizing an existing entry breaks
 * clients already built. Two interface families stem from different roots. IPairvect, ICoNormalise
 * and ICoExclude extend IMarventAlgorithmInfo and exchange packed records, while the IVasp chain
 * extends IDispatch and takes plain scalars and texts that a late-bound caller can pass. A later
 * interface derives from the earlier one and appends its methods, which keeps old slots where they
 * were. The static assertions check the record layouts for both pointer sizes at compile time.
 */
#pragma once
// What a client of libpairvect.so is written against: the class and interface identifiers, the
// interfaces with their methods in slot order, the records and enumerations of the type library,
// the dispids of the batch and event interfaces, and the library's own three exports.
//
// Every method returns S_OK; success is the LONG bRetVal (1 or 0) unless the method has another
// [out, retval] value. Arrays and records handed out are allocated with CoTaskMemAlloc and freed
// by the client, and so are the BSTR fields inside them.

#include "pairvect/mcom/McomInterfaces.h"

#include <cstddef>
#include <cstdint>

// The identifiers differ in the last byte alone: 01 to 03 for class, library and events, 10 to 13
// for the IVasp chain, 20 to 26 for the algorithm interfaces. A new identifier needs a last byte
// not yet used, or QueryInterface could not tell two interfaces apart.
inline constexpr CLSID CLSID_Pairvection = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x01}};
inline constexpr GUID LIBID_PAIRVECTLib = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x02}};
// No C++ interface with this identifier is declared in this header; a sink is described by the
// dispids of PairvectEventDispid instead.
inline constexpr IID DIID__IPairvectionEvents = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x03}};
inline constexpr IID IID_IVasp = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x10}};
inline constexpr IID IID_IVasp2 = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x11}};
inline constexpr IID IID_IVasp60 = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x12}};
inline constexpr IID IID_IVasp70 = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x13}};
inline constexpr IID IID_IMarventAlgorithmInfo = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x20}};
inline constexpr IID IID_IPairvect = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x21}};
inline constexpr IID IID_IPairvect2 = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x22}};
inline constexpr IID IID_ICoNormalise = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x23}};
inline constexpr IID IID_ICoExclude = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x24}};
inline constexpr IID IID_ICoExclude2 = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x25}};
inline constexpr IID IID_ICoExclude3 = {
    0x7C2E9A41, 0x5B13, 0x4F86, {0x9E, 0x2D, 0x41, 0x0B, 0x6C, 0x88, 0x30, 0x26}};

// The trailing .1 ties this name to one version of the class, while the name without it lets a
// client ask for the class without fixing a version. Both are handed to the registration.
inline constexpr const char* kPairvectionProgId = "Marvent7.Pairvection.1";
inline constexpr const char* kPairvectionVersionIndependentProgId = "Marvent7.Pairvection";

// Enumerations of the type library (32-bit values).
enum DYE_TYPE : std::int32_t
{
    // The values are sparse, so a dye cannot serve directly as an array index, and DYE_UNKNOWN at
    // 1000 lies well away from the real dyes.
    DYE_CY2 = 20,
    DYE_CY3 = 30,
    DYE_CY5 = 50,
    DYE_CY7 = 70,
    DYE_UNKNOWN = 1000
};
// Zero is a real state here and the missing value is 3, so a zero-filled SpotSet40 reads as
// unconfirmed and not as having no value. The same holds for the other enumerations below that end
// in a NOVALUE entry.
enum CONFIRM_STATUS35 : std::int32_t
{
    SPOT_UNCONFIRMED35 = 0,
    SPOT_INCLUDED35 = 1,
    SPOT_EXCLUDED35 = 2,
    SPOT_NOVALUE35 = 3
};
// This one has no entry for a missing value; a zero-filled record reads as
// CALIBRATION_STATUS_TEMPLATE.
enum CALIBRATION_STATUS : std::int32_t
{
    CALIBRATION_STATUS_TEMPLATE = 0,
    CALIBRATION_STATUS_MANUAL = 1,
    CALIBRATION_STATUS_CALCULATED = 2
};
enum PROTEIN_FUNCTION35 : std::int32_t
{
    FUNCTION_NONE35 = 0,
    FUNCTION_PROTEIN_OF_INTEREST35 = 1,
    FUNCTION_UNKNOWN35 = 2,
    FUNCTION_NOVALUE35 = 3
};
enum MATCH_STATUS35 : std::int32_t
{
    MATCH_UNMATCHED35 = 0,
    MATCH_UNCONFIRMED35 = 1,
    MATCH_CONFIRMED35 = 2,
    MATCH_NOVALUE35 = 3
};
// The values name kinds of match, not a rising scale: MANUAL35 is 1 and ADDED35 is 4, so compare
// for equality rather than order.
enum MATCH_CONFIDENCE35 : std::int32_t
{
    UNMATCHED35 = 0,
    MANUAL35 = 1,
    AUTO_135 = 2,
    AUTO_235 = 3,
    ADDED35 = 4,
    MATCH_CONF_NOVALUE35 = 5
};
enum RATIO_TYPE : std::int32_t
{
    VOL_RATIO = 0,
    INT_RATIO = 1,
    REG_RATIO = 2,
    BVA_SD_CORR_RATIO = 3,
    OTHER_RATIO = 4
};

// Records: an in-memory interface with 4-byte alignment (2-byte for the two short-only ones).
// A BSTR field is a pointer, so records holding texts are larger in a 64-bit process.
#pragma pack(push, 4)
struct AlgSpotMap
{
    SHORT nImageWidth;
    SHORT nImageHeight;
    FLOAT fContrast;
    FLOAT fBrightness;
    LONG nMaxDynamics;
    LONG nMinDynamics;
    // The first pointer starts at offset 20 in both process sizes. With natural alignment a 64-bit
    // compiler would move it to 24, which is why the 4-byte packing has to stay in force around
    // these records.
    BSTR sImagePath;
    BSTR sSpotMapName;
    BSTR sSpotMapComment;
    // Three pointers precede this field after offset 20, which gives 20 + 3 * 4 = 32 in a 32-bit
    // process and 20 + 3 * 8 = 44 in a 64-bit one.
    DYE_TYPE dye;
};

// Holds no pointer, so its 16 bytes are the same in both process sizes and an array of it has a
// fixed stride.
struct Spot
{
    LONG nVolume;
    LONG nPeakHeight;
    FLOAT fNormVolume;
    FLOAT fSlope;
};

// Five of the fields are texts. They account for the whole difference between the two sizes: 92
// bytes with 4-byte pointers, and 92 + 5 * 4 = 112 with 8-byte ones.
struct SpotSet40
{
    LONG nSpotNo;
    LONG nArea;
    LONG nXpos;
    LONG nYpos;
    // The enumerations have a fixed 32-bit underlying type, so this field takes four bytes
    // whatever the compiler would choose by itself.
    CONFIRM_STATUS35 autoAssign;
    CONFIRM_STATUS35 confirmStat;
    // Flags are LONG and not bool, since a one-byte bool would shift the fields after it.
    LONG bIsExcluded;
    LONG bIsConfirmed;
    LONG bTemplPicked;
    // The last field whose offset, 36, is the same in both process sizes; from the next one on the
    // offsets drift apart by four bytes for each text passed.
    BSTR sTemplComment;
    BSTR sTemplID;
    LONG nTemplMW;
    FLOAT fTemplPI;
    CALIBRATION_STATUS MWstatus;
    CALIBRATION_STATUS PIstatus;
    BSTR sTemplAC;
    BSTR sTemplName;
    FLOAT fRadius;
    PROTEIN_FUNCTION35 proteinFunction;
    BSTR sMatchComment;
    MATCH_STATUS35 matchStatus;
    MATCH_CONFIDENCE35 matchConf;
    FLOAT fSimilarity;
};

struct Contour
{
    LONG nXpos;
    LONG nYpos;
    // Owned by the record it sits in, so a client that frees an array of contours must first free
    // this text in each element.
    BSTR sContour;
};

struct SpotRatio
{
    FLOAT fRatio;
    FLOAT fQuality;
    // Tells which kind of ratio fRatio holds, so two records are comparable when this field
    // agrees.
    RATIO_TYPE ratio;
    LONG nPriRef;
    LONG nSecRef;
};

// The packing leaves the offsets of these doubles alone but lowers the record's alignment to 4, so
// a field may lie at an address that is not a multiple of 8.
struct HistogramParameters
{
    DOUBLE dModelSigma;
    DOUBLE dModelCenter;
    DOUBLE dModelAmpl;
    DOUBLE dDataSD;
};

// Five limits are followed by five switches in the same order, so fAreaLimit at offset 8 belongs
// to bIncludeArea at offset 28. The final flag has no limit of its own.
struct ExcludeFilter
{
    FLOAT fVolumeLimit;
    FLOAT fPeakHeightLimit;
    FLOAT fAreaLimit;
    FLOAT fSlopeLowMassLimit;
    FLOAT fSlopeHighMassLimit;
    LONG bIncludeVolume;
    LONG bIncludePeakHeight;
    LONG bIncludeArea;
    LONG bIncludeLowMass;
    LONG bIncludeHiMass;
    LONG bFilterOnlyUnconfirmed;
};

// Splitting the peak height limit into a lower and an upper one pushes the later fields four bytes
// down: the area limit moves from 8 to 12 and the last flag from 40 to 44. The two filter records
// therefore cannot be cast into each other.
struct ExcludeFilter2
{
    FLOAT fVolumeLimit;
    FLOAT fPeakHeightLowerLimit;
    FLOAT fPeakHeightUpperLimit;
    FLOAT fAreaLimit;
    FLOAT fSlopeLowMassLimit;
    FLOAT fSlopeHighMassLimit;
    LONG bIncludeVolume;
    // One switch stands for both peak height limits above; there is no separate flag for the lower
    // and the upper one.
    LONG bIncludePeakHeight;
    LONG bIncludeArea;
    LONG bIncludeLowMass;
    LONG bIncludeHiMass;
    LONG bFilterOnlyUnconfirmed;
};
#pragma pack(pop)

#pragma pack(push, 2)
// Edges are stored as two corners, not as a corner with a width and height. SHORT limits a
// coordinate to 32767.
struct AreaOfInterest
{
    SHORT nLeft;
    SHORT nTop;
    SHORT nRight;
    SHORT nBottom;
};

// Six bytes with no padding, so consecutive elements of an array lie six bytes apart.
struct PickingReference
{
    SHORT nRadius;
    SHORT nXpos;
    SHORT nYpos;
};
#pragma pack(pop)

namespace pairvect_layout {

// The choice follows the pointer size and not a platform macro, because the pointer size is what
// changes the layouts.
inline constexpr bool kIlp32 = sizeof(void*) == 4;

/// The 32-bit process's value a, else the 64-bit one b.
constexpr std::size_t Pick(std::size_t a, std::size_t b)
{
    // Being constexpr, it can be used inside the static assertions: Pick(36, 48) is 36 where
    // pointers have four bytes and 48 where they have eight.
    return kIlp32 ? a : b;
}

} // namespace pairvect_layout

// A changed field type, order or packing stops the build here, before a client could read a record
// at the wrong offsets.
static_assert(sizeof(AlgSpotMap) == pairvect_layout::Pick(36, 48));
static_assert(offsetof(AlgSpotMap, nImageHeight) == 2 && offsetof(AlgSpotMap, fContrast) == 4
              && offsetof(AlgSpotMap, fBrightness) == 8 && offsetof(AlgSpotMap, nMaxDynamics) == 12
              && offsetof(AlgSpotMap, nMinDynamics) == 16 && offsetof(AlgSpotMap, sImagePath) == 20);
static_assert(offsetof(AlgSpotMap, sSpotMapName) == pairvect_layout::Pick(24, 28)
              && offsetof(AlgSpotMap, sSpotMapComment) == pairvect_layout::Pick(28, 36)
              && offsetof(AlgSpotMap, dye) == pairvect_layout::Pick(32, 44));
static_assert(sizeof(Spot) == 16 && offsetof(Spot, nPeakHeight) == 4
              && offsetof(Spot, fNormVolume) == 8 && offsetof(Spot, fSlope) == 12);
// Eighteen four-byte fields and five pointers: 72 + 5 * 4 = 92, or 72 + 5 * 8 = 112.
static_assert(sizeof(SpotSet40) == pairvect_layout::Pick(92, 112));
static_assert(offsetof(SpotSet40, nArea) == 4 && offsetof(SpotSet40, nXpos) == 8
              && offsetof(SpotSet40, nYpos) == 12 && offsetof(SpotSet40, autoAssign) == 16
              && offsetof(SpotSet40, confirmStat) == 20 && offsetof(SpotSet40, bIsExcluded) == 24
              && offsetof(SpotSet40, bIsConfirmed) == 28 && offsetof(SpotSet40, bTemplPicked) == 32
              && offsetof(SpotSet40, sTemplComment) == 36);
// The gap between each pair equals four times the number of texts before the field: one text
// before sTemplID gives 40 and 44, five before fSimilarity give 88 and 108.
static_assert(offsetof(SpotSet40, sTemplID) == pairvect_layout::Pick(40, 44)
              && offsetof(SpotSet40, nTemplMW) == pairvect_layout::Pick(44, 52)
              && offsetof(SpotSet40, fTemplPI) == pairvect_layout::Pick(48, 56)
              && offsetof(SpotSet40, MWstatus) == pairvect_layout::Pick(52, 60)
              && offsetof(SpotSet40, PIstatus) == pairvect_layout::Pick(56, 64)
              && offsetof(SpotSet40, sTemplAC) == pairvect_layout::Pick(60, 68)
              && offsetof(SpotSet40, sTemplName) == pairvect_layout::Pick(64, 76)
              && offsetof(SpotSet40, fRadius) == pairvect_layout::Pick(68, 84)
              && offsetof(SpotSet40, proteinFunction) == pairvect_layout::Pick(72, 88)
              && offsetof(SpotSet40, sMatchComment) == pairvect_layout::Pick(76, 92)
              && offsetof(SpotSet40, matchStatus) == pairvect_layout::Pick(80, 100)
              && offsetof(SpotSet40, matchConf) == pairvect_layout::Pick(84, 104)
              && offsetof(SpotSet40, fSimilarity) == pairvect_layout::Pick(88, 108));
// Two LONGs put the text at 8, already a multiple of eight, so the sizes are 8 + 4 and 8 + 8.
static_assert(sizeof(Contour) == pairvect_layout::Pick(12, 16) && offsetof(Contour, nYpos) == 4
              && offsetof(Contour, sContour) == 8);
static_assert(sizeof(SpotRatio) == 20 && offsetof(SpotRatio, fQuality) == 4
              && offsetof(SpotRatio, ratio) == 8 && offsetof(SpotRatio, nPriRef) == 12
              && offsetof(SpotRatio, nSecRef) == 16);
static_assert(sizeof(HistogramParameters) == 32 && offsetof(HistogramParameters, dModelCenter) == 8
              && offsetof(HistogramParameters, dModelAmpl) == 16
              && offsetof(HistogramParameters, dDataSD) == 24);
// Eleven four-byte fields without a pointer, hence 44 in either process size.
static_assert(sizeof(ExcludeFilter) == 44 && offsetof(ExcludeFilter, fPeakHeightLimit) == 4
              && offsetof(ExcludeFilter, fAreaLimit) == 8
              && offsetof(ExcludeFilter, fSlopeLowMassLimit) == 12
              && offsetof(ExcludeFilter, fSlopeHighMassLimit) == 16
              && offsetof(ExcludeFilter, bIncludeVolume) == 20
              && offsetof(ExcludeFilter, bIncludePeakHeight) == 24
              && offsetof(ExcludeFilter, bIncludeArea) == 28
              && offsetof(ExcludeFilter, bIncludeLowMass) == 32
              && offsetof(ExcludeFilter, bIncludeHiMass) == 36
              && offsetof(ExcludeFilter, bFilterOnlyUnconfirmed) == 40);
// One limit more than ExcludeFilter, so twelve four-byte fields and 48 bytes.
static_assert(sizeof(ExcludeFilter2) == 48 && offsetof(ExcludeFilter2, fPeakHeightLowerLimit) == 4
              && offsetof(ExcludeFilter2, fPeakHeightUpperLimit) == 8
              && offsetof(ExcludeFilter2, fAreaLimit) == 12
              && offsetof(ExcludeFilter2, fSlopeLowMassLimit) == 16
              && offsetof(ExcludeFilter2, fSlopeHighMassLimit) == 20
              && offsetof(ExcludeFilter2, bIncludeVolume) == 24
              && offsetof(ExcludeFilter2, bIncludePeakHeight) == 28
              && offsetof(ExcludeFilter2, bIncludeArea) == 32
              && offsetof(ExcludeFilter2, bIncludeLowMass) == 36
              && offsetof(ExcludeFilter2, bIncludeHiMass) == 40
              && offsetof(ExcludeFilter2, bFilterOnlyUnconfirmed) == 44);
static_assert(sizeof(AreaOfInterest) == 8 && offsetof(AreaOfInterest, nTop) == 2
              && offsetof(AreaOfInterest, nRight) == 4 && offsetof(AreaOfInterest, nBottom) == 6);
static_assert(sizeof(PickingReference) == 6 && offsetof(PickingReference, nXpos) == 2
              && offsetof(PickingReference, nYpos) == 4);

/// Name, description and version of the current detection algorithm, and progress and stop.
struct IMarventAlgorithmInfo : IUnknown
{
    // The three methods of IUnknown come first, so this is slot 3 counted from zero and OkToClose
    // is slot 10. Interfaces derived from this one start at slot 11.
    virtual HRESULT GetAlgorithmName(BSTR* sName) = 0;
    virtual HRESULT GetAlgorithmDescription(BSTR* sDescription) = 0;
    virtual HRESULT GetAlgorithmVersion(BSTR* sVersion) = 0;
    // The count is itself the return value here, which is why there is no separate bRetVal.
    virtual HRESULT GetNoOfProgressEvents(SHORT* nNoOfEvents) = 0;
    virtual HRESULT StopAlgorithm(LONG* bRetVal) = 0;
    virtual HRESULT GetNoOfAlgorithms(SHORT* nNoOfAlgs) = 0;
    virtual HRESULT SetCurrentAlgorithm(SHORT nAlgIndex, LONG* bRetVal) = 0;
    virtual HRESULT OkToClose(LONG* bRetVal) = 0;
};

/// The interactive detection interface.
struct IPairvect : IMarventAlgorithmInfo
{
    virtual HRESULT StartDetection(SHORT nEstNoOfSpots, LONG bAutoDetectPickRefs,
                                   LONG* bRetVal) = 0;
    virtual HRESULT GetDetectedNoOfSpots(LONG* nNoOfSpots, LONG* bRetVal) = 0;
    virtual HRESULT GetDetectedNoOfPickRefs(SHORT* nNoOfPickRefs, LONG* bRetVal) = 0;
    // The image travels beside the record as a pointer and a length; AlgSpotMap carries the
    // dimensions but no pixel pointer.
    virtual HRESULT AddSpotMap(AlgSpotMap* pSpotMapData, SHORT* pImage, LONG nLength,
                               LONG* bRetVal) = 0;
    // The spots and their identifiers arrive as two arrays, which the client has to free
    // separately.
    virtual HRESULT GetSpotData(SHORT nSpotMapIndex, LONG* pnNoOfSpots, Spot** ppSpotData,
                                LONG** ppnSpotIDs, LONG* bRetVal) = 0;
    // Freeing this result takes two levels: the five texts in a SpotSet40 and the one in a Contour
    // first, then the two arrays, because the texts can no longer be reached once the arrays are
    // gone.
    virtual HRESULT GetSpotSetData(LONG* pnNoOfSpots, SpotSet40** ppSpotSets,
                                   Contour** ppContours, LONG* bRetVal) = 0;
    virtual HRESULT GetSpotRatioData(LONG nSpotSetIndex, SHORT* pnNoOfRefs,
                                     SpotRatio** ppSpotRatios, LONG* bRetVal) = 0;
    virtual HRESULT GetSpotRefs(LONG nSpotSetIndex, SHORT* pnNoOfRefs, LONG** ppnSpotIDs,
                                LONG* bRetVal) = 0;
    // The spot count is a SHORT here although GetSpotData and GetSpotSetData report theirs as a
    // LONG, so one call takes at most 32767 spots.
    virtual HRESULT AddSpotData(SpotSet40* pSpotSet, Contour* pContour, SHORT nNoOfSpots,
                                Spot* pSpots, SHORT* nSpotMapIndexes, LONG* bRetVal) = 0;
    // Methods stand in slot order, which says nothing about the order of calls; moving this one up
    // beside StartDetection would renumber the slots between them.
    virtual HRESULT PrepareDetection(LONG bBatch, LONG* bRetVal) = 0;
};

// Adds slots 21 to 23 behind the ten methods of IPairvect, so a client holding the older interface
// pointer is unaffected.
struct IPairvect2 : IPairvect
{
    virtual HRESULT DetectSpot(SpotSet40* pSpotSet, SHORT* pnNoOfContourPoints,
                               FLOAT** ppfSignature, FLOAT** ppfAngles, SHORT nNoOfSpots,
                               Spot* pSpots, SHORT* pnSpotMapIndexes, LONG* bRetVal) = 0;
    virtual HRESULT LoginInfo(BSTR sDataBase, BSTR sUserName, BSTR sPassWord,
                              BSTR sClientTerminal, SHORT nAppNo, LONG* bRetVal) = 0;
    // Shares its name with a method of IVasp60 that takes three image ids and no gel number. They
    // are different slots in different chains, told apart by their parameters.
    virtual HRESULT SetGelImageDB(SHORT nGelNo, LONGLONG nFileKey, LONG* bRetVal) = 0;
};

/// Ratio histograms and normalisation.
struct ICoNormalise : IMarventAlgorithmInfo
{
    // The length is a SHORT, so a histogram has at most 32767 elements. The array comes back
    // through a double pointer and has to be freed by the client.
    virtual HRESULT GetModelHistogram(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                                      DOUBLE** ppModelData, SHORT* pnLength, LONG* bRetVal) = 0;
    virtual HRESULT GetDataHistogram(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                                     DOUBLE** ppDataHist, SHORT* pnLength, LONG* bRetVal) = 0;
    virtual HRESULT GetXaxis(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                             DOUBLE** ppXaxis, SHORT* pnLength, LONG* bRetVal) = 0;
    // Unlike the three calls above, this fills a record supplied by the client, so there is
    // nothing to free afterwards.
    virtual HRESULT GetHistogramParameters(SHORT nPriSpotMap, SHORT nSecSpotMap, RATIO_TYPE type,
                                           HistogramParameters* pHistParams, LONG* bRetVal) = 0;
    virtual HRESULT StartNormalising(LONG* bRetVal) = 0;
    virtual HRESULT PrepareNormalisation(LONG* bRetVal) = 0;
};

/// The exclude filter and picking references.
struct ICoExclude : IMarventAlgorithmInfo
{
    virtual HRESULT SetExcludeFilterParameters(ExcludeFilter* pExcludeFilter, LONG* bRetVal) = 0;
    // Takes the rectangle as a record, where the IVasp method of the same name takes four separate
    // SHORTs that suit late binding.
    virtual HRESULT SetAreaOfInterest(AreaOfInterest* pAreaOfInterest, LONG* bRetVal) = 0;
    virtual HRESULT AddPickReference(PickingReference* pPickRef, LONG* bRetVal) = 0;
    virtual HRESULT StartExcludeFilter(LONG* bRetVal) = 0;
    virtual HRESULT PrepareExcludeFilter(LONG* bRetVal) = 0;
};

// Extends the chain by one slot, leaving the slots of ICoExclude unchanged.
struct ICoExclude2 : ICoExclude
{
    // Has no bRetVal, unlike the other methods of this chain that work on a picking reference; the
    // filled record is the answer.
    virtual HRESULT GetPickReference(SHORT nPickRef, PickingReference* pPickRef) = 0;
};

struct ICoExclude3 : ICoExclude2
{
    // A method of its own is needed because the 48-byte record has other offsets than the 44-byte
    // one taken by SetExcludeFilterParameters.
    virtual HRESULT SetExcludeFilterParameters2(ExcludeFilter2* pExcludeFilter,
                                                LONG* bRetVal) = 0;
    virtual HRESULT SetExcludeArea(AreaOfInterest* pExcludeArea, LONG* bRetVal) = 0;
};

/// The batch interface (dual: also reached through IDispatch by the dispids below).
struct IVasp : IDispatch
{
    // IUnknown and IDispatch fill the first seven slots, so this is slot 7 with dispid 1. The slot
    // stays dispid + 6 up to the end of IVasp60.
    virtual HRESULT SetGelImage(SHORT nGelNo, BSTR sFileName, SHORT nDyeLabel,
                                LONG* bRetVal) = 0;
    virtual HRESULT SetResultPath(BSTR sFileName, SHORT nFileFormat, LONG* bRetVal) = 0;
    virtual HRESULT SetEstNoOfSpots(SHORT nEstNoOfSpots, LONG* bRetVal) = 0;
    virtual HRESULT SetThresholdMode(SHORT nMode, LONG* bRetVal) = 0;
    virtual HRESULT SetThresholdValue(FLOAT fThreshold, LONG* bRetVal) = 0;
    virtual HRESULT SetAreaOfInterest(SHORT nX1, SHORT nY1, SHORT nX2, SHORT nY2,
                                      LONG* bRetVal) = 0;
    virtual HRESULT SetFilterVolumeLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT SetFilterAreaLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT SetFilterPeakHeightLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT SetFilterHiMassSlopeLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT SetFilterLowMassSlopeLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT Start(LONG* bRetVal) = 0;
    // The only method of the batch chain that returns a SHORT status in place of bRetVal, so the
    // dispatch table gives it an answer type of its own.
    virtual HRESULT GetStatus(SHORT* nRetVal) = 0;
    virtual HRESULT GetImageHeight(SHORT* nHeight, LONG* bRetVal) = 0;
    virtual HRESULT GetImageWidth(SHORT* nWidth, LONG* bRetVal) = 0;
    virtual HRESULT GetErrorCode(SHORT* nCode, LONG* bRetVal) = 0;
    virtual HRESULT GetNoOfSpots(SHORT* nNoOfSpots, LONG* bRetVal) = 0;
    virtual HRESULT GetNoOfExcludedSpots(SHORT* nNoOfSpots, LONG* bRetVal) = 0;
    virtual HRESULT GetNoOfSimilarSpots(SHORT* nNoOfSpots, LONG* bRetVal) = 0;
    virtual HRESULT GetThresholdValue(FLOAT* fThreshold, LONG* bRetVal) = 0;
    virtual HRESULT SetAbundanceMode(SHORT nMode, LONG* bRetVal) = 0;
    virtual HRESULT SetNoOfGelImages(SHORT nNoOfGelImages, LONG* bRetVal) = 0;
    virtual HRESULT SetChemType(SHORT nChemType, LONG* bRetVal) = 0;
};

// Dispid 24 continues directly after the 23 methods of IVasp.
struct IVasp2 : IVasp
{
    virtual HRESULT SetAutodetectPickReferences(LONG bAutodetectPickReferences,
                                                LONG* bRetVal) = 0;
};

// Its eight methods take dispids 25 to 32, from SetDbInfo to GetVaspWsId, so a reordering here
// also has to be made in the dispatch table and the list of names.
struct IVasp60 : IVasp2
{
    virtual HRESULT SetDbInfo(BSTR sDb, BSTR sUsr, BSTR sPw, LONG* bRetVal) = 0;
    virtual HRESULT SetProject(LONGLONG nProjectId, LONG* bRetVal) = 0;
    virtual HRESULT SetVaspWsName(BSTR sWsName, LONG* bRetVal) = 0;
    virtual HRESULT SetGelImageDB(LONGLONG nPrimaryImageId, LONGLONG nSecondaryImageId,
                                  LONGLONG nTertiaryImageId, LONG* bRetVal) = 0;
    virtual HRESULT SetExclusionArea(SHORT nX1, SHORT nY1, SHORT nX2, SHORT nY2,
                                     LONG* bRetVal) = 0;
    virtual HRESULT SetFilterPeakHeightLowLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT SetFilterPeakHeightHighLimit(FLOAT fLimit, LONG* bRetVal) = 0;
    virtual HRESULT GetVaspWsId(LONGLONG* nVaspWsId, LONG* bRetVal) = 0;
};

/// Not in the type library; its one method ignores its 32 bytes of arguments.
struct IVasp70 : IVasp60
{
    // Sits behind the last dispid, so it can be called through the vtable but not through Invoke.
    virtual HRESULT Reserved(LONGLONG reserved1, LONGLONG reserved2, LONGLONG reserved3,
                             LONGLONG reserved4, LONG* bRetVal) = 0;
};

/// Dispids of _IPairvectionEvents; ProgressEvent carries a VT_BSTR, the two import events a
/// VT_I2 gel number, the others nothing.
enum PairvectEventDispid : DISPID
{
    kProgressEvent = 1,
    kSpotsDetectedEvent = 2,
    kSpotsNormalisedEvent = 3,
    kSpotsExcludedEvent = 4,
    kAlgorithmStoppedEvent = 5,
    kAlgorithmSucceededEvent = 6,
    kFinishedImportingEvent = 7,
    kFailedToImportEvent = 8,
    kAlgorithmFailedEvent = 9
};

/// Dispids of the batch interfaces: IVasp 1-23, IVasp2 24, IVasp60 25-32, in slot order.
inline constexpr DISPID kFirstVaspDispid = 1;
// Invoke checks this bound before it indexes its table, so it has to match the number of rows: 23
// + 1 + 8 = 32.
inline constexpr DISPID kLastVaspDispid = 32;

/// The kinds of the type library's descriptions.
enum PairvectTypeKind : std::int32_t
{
    kTypeDispinterface = 0,
    kTypeCoclass = 1,
    kTypeDualInterface = 2,
    kTypeInterface = 3,
    kTypeRecord = 4,
    kTypeEnum = 5
};

/// One description of the type library: base and help string may be empty, methods are listed
/// for interfaces and the event interface, recordSize is this process's size of a record.
struct PairvectTypeDescription
{
    // Decides which of the later fields mean something: methods for the interface kinds,
    // recordSize for a record.
    PairvectTypeKind kind;
    const char* name;
    const char* base;
    const char* helpString;
    // An array of methodCount names; the count and not a closing null marks its end.
    const char* const* methods;
    std::int32_t methodCount;
    // Lets a client compare its own sizeof with the library's: SpotSet40 should give 92 or 112
    // depending on the process.
    std::int32_t recordSize;
};

/// The library's version block.
struct PairvectVersionInfo
{
    const char* fileVersion;
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
    const char* companyName;
    std::int32_t oleSelfRegister; // 1: the library registers itself
};

/// Receives the module's messages (UTF-8, no line break), from any thread, one at a time; a null
/// handler sends them to stderr again.
using PairvectMessageHandler = void (*)(const char* message, void* context);

// The library's own exports, found with dlsym.
using PairvectGetTypeLibraryFunction = const PairvectTypeDescription* (*)(std::int32_t* count);
using PairvectGetVersionInfoFunction = const PairvectVersionInfo* (*)();
using PairvectSetLogHandlerFunction = void (*)(PairvectMessageHandler handler, void* context);
