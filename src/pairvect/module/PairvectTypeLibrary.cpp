/*
 * Describes the module's types as constant data: interfaces with their method names, records with
 * their sizes, enums by name. The small constexpr builders fill in the fields a kind of type
 * doesn't use, and kLibrary strings their results together in a fixed order. Rows refer to their
 * base by name and to method names by pointer, so the name arrays have to outlive the table, which
 * their static storage ensures. The two functions at the end hand out views of this data without
 * copying it.
 */
#include "pairvect/module/PairvectTypeLibrary.h"

#include <iterator>

// The order is part of the contract, since the index is the dispid less 1. The three batch
// interfaces share this array as consecutive slices: IVasp takes 0 to 22, IVasp2 takes 23 and
// IVasp60 takes 24 to 31. A name inserted in the middle would shift the dispids behind it and the
// slices in kLibrary.
const char* const kVaspMethodNames[32] = {
    "SetGelImage",          "SetResultPath",
    "SetEstNoOfSpots",      "SetThresholdMode",
    "SetThresholdValue",    "SetAreaOfInterest",
    "SetFilterVolumeLimit", "SetFilterAreaLimit",
    "SetFilterPeakHeightLimit", "SetFilterHiMassSlopeLimit",
    "SetFilterLowMassSlopeLimit", "Start",
    "GetStatus",            "GetImageHeight",
    "GetImageWidth",        "GetErrorCode",
    "GetNoOfSpots",         "GetNoOfExcludedSpots",
    "GetNoOfSimilarSpots",  "GetThresholdValue",
    "SetAbundanceMode",     "SetNoOfGelImages",
    "SetChemType",          "SetAutodetectPickReferences",
    "SetDbInfo",            "SetProject",
    "SetVaspWsName",        "SetGelImageDB",
    "SetExclusionArea",     "SetFilterPeakHeightLowLimit",
    "SetFilterPeakHeightHighLimit", "GetVaspWsId"};

namespace {

constexpr const char* kEvents[] = {
    "ProgressEvent",          "SpotsDetectedEvent",      "SpotsNormalisedEvent",
    "SpotsExcludedEvent",     "AlgorithmStoppedEvent",   "AlgorithmSucceededEvent",
    "FinishedImportingEvent", "FailedToImportEvent",     "AlgorithmFailedEvent"};
constexpr const char* kAlgorithmInfo[] = {
    "GetAlgorithmName",    "GetAlgorithmDescription", "GetAlgorithmVersion",
    "GetNoOfProgressEvents", "StopAlgorithm",         "GetNoOfAlgorithms",
    "SetCurrentAlgorithm", "OkToClose"};
constexpr const char* kPairvect[] = {
    "StartDetection", "GetDetectedNoOfSpots", "GetDetectedNoOfPickRefs", "AddSpotMap",
    "GetSpotData",    "GetSpotSetData",       "GetSpotRatioData",        "GetSpotRefs",
    "AddSpotData",    "PrepareDetection"};
// Lists just what the interface adds to its base. The full set for IPairvect2 is these 3 names,
// the 10 of IPairvect and the 8 of IMarventAlgorithmInfo, found by following the base names.
constexpr const char* kPairvect2[] = {"DetectSpot", "LoginInfo", "SetGelImageDB"};
constexpr const char* kNormalise[] = {"GetModelHistogram", "GetDataHistogram", "GetXaxis",
                                      "GetHistogramParameters", "StartNormalising",
                                      "PrepareNormalisation"};
constexpr const char* kExclude[] = {"SetExcludeFilterParameters", "SetAreaOfInterest",
                                    "AddPickReference", "StartExcludeFilter",
                                    "PrepareExcludeFilter"};
constexpr const char* kExclude2[] = {"GetPickReference"};
constexpr const char* kExclude3[] = {"SetExcludeFilterParameters2", "SetExcludeArea"};

// N is deduced from the array, so the stored count follows when a name is added or removed. The
// array itself is kept as a pointer and must have static storage.
template <std::size_t N>
constexpr PairvectTypeDescription Methods(PairvectTypeKind kind, const char* name,
                                          const char* base, const char* help,
                                          const char* const (&methods)[N])
{
    return {kind, name, base, help, methods, std::int32_t(N), 0};
}

// The size comes from sizeof at the call, so it follows the structure as this build lays it out,
// padding included.
constexpr PairvectTypeDescription Record(const char* name, std::size_t size)
{
    return {kTypeRecord, name, "", "", nullptr, 0, std::int32_t(size)};
}

// An enum's row carries its name alone; its values aren't listed and its size stays 0.
constexpr PairvectTypeDescription Enum(const char* name)
{
    return {kTypeEnum, name, "", "", nullptr, 0, 0};
}

// A row may name a base that comes later, as IVasp60 does with IVasp2, so a reader has to look
// bases up by name over the whole table. The batch interfaces are written out by hand because they
// use slices of a shared array, where Methods would take its full length.
const PairvectTypeDescription kLibrary[] = {
    Methods(kTypeDispinterface, "_IPairvectionEvents", "IDispatch",
            "_IPairvectionEvents Interface", kEvents),
    {kTypeCoclass, "Pairvection", "", "Pairvection Class 7.0", nullptr, 0, 0},
    {kTypeDualInterface, "IVasp60", "IVasp2",
     "Batch interface to Marvent Vasp module Version 6.0", kVaspMethodNames + 24, 8, 0},
    {kTypeDualInterface, "IVasp2", "IVasp",
     "Batch interface to Marvent Vasp module Version 5.0", kVaspMethodNames + 23, 1, 0},
    {kTypeDualInterface, "IVasp", "IDispatch",
     "Batch interface to Marvent Vasp module Version 2.1", kVaspMethodNames, 23, 0},
    Methods(kTypeInterface, "IPairvect", "IMarventAlgorithmInfo", "IPairvect Interface",
            kPairvect),
    Methods(kTypeInterface, "IMarventAlgorithmInfo", "IUnknown",
            "IMarventAlgorithmInfo Interface", kAlgorithmInfo),
    Record("AlgSpotMap", sizeof(AlgSpotMap)),
    Enum("DYE_TYPE"),
    Record("Spot", sizeof(Spot)),
    Record("SpotSet40", sizeof(SpotSet40)),
    Enum("CONFIRM_STATUS35"),
    Enum("CALIBRATION_STATUS"),
    Enum("PROTEIN_FUNCTION35"),
    Enum("MATCH_STATUS35"),
    Enum("MATCH_CONFIDENCE35"),
    Record("Contour", sizeof(Contour)),
    Record("SpotRatio", sizeof(SpotRatio)),
    Enum("RATIO_TYPE"),
    Methods(kTypeInterface, "IPairvect2", "IPairvect", "IPairvect2 Interface", kPairvect2),
    Methods(kTypeInterface, "ICoNormalise", "IMarventAlgorithmInfo", "ICoNormalise Interface",
            kNormalise),
    Record("HistogramParameters", sizeof(HistogramParameters)),
    Methods(kTypeInterface, "ICoExclude", "IMarventAlgorithmInfo", "ICoExclude Interface",
            kExclude),
    Record("ExcludeFilter", sizeof(ExcludeFilter)),
    Record("AreaOfInterest", sizeof(AreaOfInterest)),
    Record("PickingReference", sizeof(PickingReference)),
    Methods(kTypeInterface, "ICoExclude2", "ICoExclude", "ICoExclude2 Interface", kExclude2),
    Methods(kTypeInterface, "ICoExclude3", "ICoExclude2", "ICoExclude3 Interface", kExclude3),
    Record("ExcludeFilter2", sizeof(ExcludeFilter2)),
};
// Stops the build when a row is added or lost, which would break the count the header promises.
static_assert(std::size(kLibrary) == 29);

constexpr PairvectVersionInfo kVersion{"7.0.8.54",      "Pairvection Module", "Pairvect",
                                       "Pairvect.DLL",  "Pairvect Module",    "Halvern",
                                       1};

} // namespace

// The span points at static data and stays valid as long as the module is loaded.
std::span<const PairvectTypeDescription> PairvectTypeLibrary()
{
    return kLibrary;
}

const PairvectVersionInfo& PairvectVersion()
{
    return kVersion;
}
