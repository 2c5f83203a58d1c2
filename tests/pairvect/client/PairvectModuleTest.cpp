/*
 * Drives the module from outside, as a client would: a separate command registers the shared
 * library in a registry that belongs to the test, the runtime creates objects from those entries,
 * and the checks go through interface pointers, registry values and the library's exported
 * functions. The registry is new for each test, so a test that creates objects has to call
 * Register first; those that only read exports do without. Handles opened to reach an export stay
 * open until the fixture ends, so function pointers and tables taken from the library remain valid
 * for the whole test body.
 */
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/Pairvect.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <set>
#include <sstream>
#include <variant>

namespace {

std::string ReadText(const std::string& path)
{
    // Bytes go into the string unchanged, zeros and line ends included, so two reads of a file can
    // be compared exactly.
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

/// A client of the module: registers it into a registry of its own and creates jobs.
class PairvectClient : public ::testing::Test
{
protected:
    // The tool runs as its own process, so its result reaches the test only through the registry.
    // A failed ASSERT in here returns from this helper alone; the calling test still goes on to
    // its next statement.
    void Register(bool unregister = false)
    {
        std::vector<std::string> args{MCOM_REGSVR};
        if (unregister)
            args.push_back("-u");
        args.push_back(PAIRVECT_LIBRARY);
        const CommandResult result = RunCommand(args);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
    }

    /// A new job by the version-independent ProgID, as view interface I.
    template <typename I>
    void Create(Held<I>& job, const IID& iid)
    {
        // Both the ProgID lookup and the creation depend on registry entries, so Register has to
        // come first. Comparing the id with the compiled-in constant shows a wrong registration
        // before any object is made from it.
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"Marvent7.Pairvection", &clsid), S_OK);
        ASSERT_EQ(clsid, CLSID_Pairvection);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, job.Out()), S_OK);
    }

    /// An export of the library the runtime loaded (the same handle).
    template <typename F>
    F Export(const char* name)
    {
        // If the runtime has loaded the library already, dlopen returns that handle and raises its
        // count; in a test that creates no object, such as the type library one, this call does
        // the loading.
        void* library = dlopen(PAIRVECT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr);
        m_libraries.push_back(library);
        // A name the library does not export gives null, and F is taken on trust: the cast checks
        // nothing, so the caller has to name the function type that fits the export.
        return reinterpret_cast<F>(dlsym(library, name));
    }

    // Runs after the test body's locals are gone and before m_registry is destroyed, so the
    // handles close while the registry is still in place.
    ~PairvectClient() override
    {
        for (void* library : m_libraries)
            dlclose(library);
    }

    ScopedRegistry m_registry;
    // Holds one entry per Export call rather than per library, because every dlopen needs its own
    // dlclose.
    std::vector<void*> m_libraries;
};

// Compares whole sets, so the test fails for a missing entry point and just as well for an extra
// symbol that has become visible, for instance a helper function without hidden visibility.
TEST_F(PairvectClient, ExportsExactlyItsSevenEntryPoints)
{
    const CommandResult result = RunCommand({"/usr/bin/nm", "-D", "--defined-only", PAIRVECT_LIBRARY});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::set<std::string> names;
    std::istringstream lines(result.output);
    // Each line has three words, address, kind and name, as in "0000000000001a20 T
    // DllCanUnloadNow". Undefined symbols have no address and would put this reading out of step;
    // --defined-only keeps them off the list.
    for (std::string address, kind, name; lines >> address >> kind >> name;)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                            "DllRegisterServer", "DllUnregisterServer",
                                            "PairvectGetTypeLibrary", "PairvectGetVersionInfo",
                                            "PairvectSetLogHandler"}));
}

/// The default value of a key under HKEY_CLASSES_ROOT, or "(missing)".
std::string ClassesValue(const std::string& path, const char* name = nullptr)
{
    // With a name, reads that value instead of the default one. A missing key and a key without
    // the value give different texts, so a test can demand that a key exists and holds nothing, as
    // it does for Programmable.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ, &key) != ERROR_SUCCESS)
        return "(missing)";
    // Zero-filled, so a stored text shorter than the buffer ends in a null even when the value was
    // saved without one.
    char text[512] = {};
    DWORD size = sizeof(text);
    DWORD type = 0;
    const LSTATUS status = RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(text) : "(no value)";
}

TEST_F(PairvectClient, RegistersItsKeysAndRemovesAllButTheClsidKey)
{
    // Puts a key of another class into the hive first. The text to compare with is then not empty,
    // and unregistering must leave this neighbour alone.
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Other.Class\\CLSID", KEY_ALL_ACCESS, &other),
              ERROR_SUCCESS);
    RegCloseKey(other);
    const std::string before = ReadText(m_registry.ClassesFile());

    Register();
    const std::string clsid = GuidToString(CLSID_Pairvection);
    const std::string classKey = "CLSID\\" + clsid;
    const std::string library = GuidToString(LIBID_PAIRVECTLib);
    EXPECT_EQ(ClassesValue("Marvent7.Pairvection.1"), "Pairvection Class");
    EXPECT_EQ(ClassesValue("Marvent7.Pairvection.1\\CLSID"), clsid);
    EXPECT_EQ(ClassesValue("Marvent7.Pairvection"), "Pairvection Class");
    EXPECT_EQ(ClassesValue("Marvent7.Pairvection\\CLSID"), clsid);
    EXPECT_EQ(ClassesValue("Marvent7.Pairvection\\CurVer"), "Marvent7.Pairvection.1");
    EXPECT_EQ(ClassesValue(classKey), "Pairvection Class");
    EXPECT_EQ(ClassesValue(classKey + "\\ProgID"), "Marvent7.Pairvection.1");
    EXPECT_EQ(ClassesValue(classKey + "\\VersionIndependentProgID"), "Marvent7.Pairvection");
    EXPECT_EQ(ClassesValue(classKey + "\\Programmable"), "(no value)");
    // The registration holds the absolute path with links resolved, so the build's path goes
    // through realpath before the comparison. That call may write up to PATH_MAX bytes, which is
    // 4096 on Linux.
    char resolved[4096];
    ASSERT_NE(realpath(PAIRVECT_LIBRARY, resolved), nullptr);
    EXPECT_EQ(ClassesValue(classKey + "\\InprocServer32"), resolved);
    EXPECT_EQ(ClassesValue(classKey + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(ClassesValue(classKey + "\\TypeLib"), library);
    EXPECT_EQ(ClassesValue("TypeLib\\" + library + "\\1.1"), "Pairvect Type Library Marvent V7.0");
    // Below the library id come the version, the language 0 and the platform. The entry names the
    // same file as InprocServer32: the module serves as its own type library.
    EXPECT_EQ(ClassesValue("TypeLib\\" + library + "\\1.1\\0\\linux64"), resolved);

    Register(true);
    // Only the CLSID key stays, and it is empty: deleting it gives the hive of before.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
    // Compares the full text of the hive's file, so one key left over, or a change to Other.Class,
    // is enough to fail.
    EXPECT_EQ(ReadText(m_registry.ClassesFile()), before);
}

// The test works on addresses: interfaces that derive from one another can share a pointer,
// separate chains have pointers of their own. Clients may rely on which view answers which query,
// so a change in the order of the base classes shows up here.
TEST_F(PairvectClient, AnswersQueriesWithItsViewsInOrder)
{
    Register();
    Held<IUnknown> unknown;
    Create(unknown, IID_IUnknown);
    // Gives the reference back at once and returns the bare address. It remains usable only
    // because unknown keeps the object alive until the end of the test.
    const auto view = [&](const IID& iid) {
        void* object = nullptr;
        EXPECT_EQ(unknown->QueryInterface(iid, &object), S_OK);
        static_cast<IUnknown*>(object)->Release();
        return object;
    };
    void* interactive = view(IID_IPairvect);
    // In COM the pointer returned for IUnknown is the object's identity and has to be the same for
    // every query; here it is the pointer of the IPairvect view.
    EXPECT_EQ(view(IID_IUnknown), interactive);
    EXPECT_EQ(unknown.p, interactive);
    EXPECT_EQ(view(IID_IPairvect2), interactive);
    EXPECT_EQ(view(IID_IMarventAlgorithmInfo), interactive);
    void* batch = view(IID_IVasp70);
    // IDispatch belongs to the batch view, so late-bound calls reach the IVasp methods and not
    // those of IPairvect.
    for (const IID* iid : {&IID_IVasp, &IID_IVasp2, &IID_IVasp60, &IID_IDispatch})
        EXPECT_EQ(view(*iid), batch);
    void* exclude = view(IID_ICoExclude);
    EXPECT_EQ(view(IID_ICoExclude3), exclude);
    void* normalise = view(IID_ICoNormalise);
    // A set drops duplicates, so a size of 5 means that no two of the five pointers are equal.
    EXPECT_EQ((std::set<void*>{interactive, batch, exclude, normalise,
                               view(IID_IConnectionPointContainer)})
                  .size(),
              5u);
    // Starts as a non-null value, so the null found afterwards must have been written by the
    // refused query.
    void* none = &none;
    EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    // Views 3 and 4 answer the algorithm information of view 2.
    LONG answer = 0;
    // The algorithm chosen through one view has to show in the others: 50 comes back as version
    // "5.0" from the normalise view and inside the name from the exclude view. The casts from
    // void* hold because the checks above found the derived interfaces at the same addresses.
    ASSERT_EQ(static_cast<IPairvect2*>(interactive)->SetCurrentAlgorithm(50, &answer), S_OK);
    EXPECT_EQ(answer, 1);
    BSTR version = nullptr;
    ASSERT_EQ(static_cast<ICoNormalise*>(normalise)->GetAlgorithmVersion(&version), S_OK);
    EXPECT_EQ(BstrToUtf8(version), "5.0");
    SysFreeString(version);
    BSTR name = nullptr;
    ASSERT_EQ(static_cast<ICoExclude3*>(exclude)->GetAlgorithmName(&name), S_OK);
    EXPECT_EQ(BstrToUtf8(name), "Marvent detection algorithm 5.0");
    SysFreeString(name);
}

// DllCanUnloadNow must answer S_FALSE while an object lives or a server lock is held. The two
// causes are tested one after the other, each with the class factory already released, so that
// nothing else can explain the answer.
TEST_F(PairvectClient, RefusesAggregationAndUnloadsOnlyWhenNothingLives)
{
    Register();
    Held<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_Pairvection, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, factory.Out()),
              S_OK);
    // Fetched once the class object has loaded the library, so it asks the same loaded copy that
    // keeps the counts. The handle behind it also keeps the code mapped while the answers change.
    const auto canUnload = Export<DllCanUnloadNowFunction>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    Held<IUnknown> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.Out()), S_OK);
    // Preset to a real pointer, so that the null after the refusal proves the failing call cleared
    // its output.
    IUnknown* aggregated = outer.p;
    EXPECT_EQ(factory->CreateInstance(outer.p, IID_IUnknown, reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    factory->Release();
    // The holder is emptied by hand after the Release, so it no longer refers to the factory and
    // can be filled again below.
    factory.p = nullptr;
    EXPECT_EQ(canUnload(), S_FALSE); // the object lives
    outer->Release();
    outer.p = nullptr;
    EXPECT_EQ(canUnload(), S_OK);

    ASSERT_EQ(CoGetClassObject(CLSID_Pairvection, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, factory.Out()),
              S_OK);
    ASSERT_EQ(factory->LockServer(1), S_OK);
    factory->Release();
    factory.p = nullptr;
    EXPECT_EQ(canUnload(), S_FALSE); // the server lock
    // A second factory request takes the lock off again, which shows that the lock counts for the
    // module and is not tied to the pointer it was taken through.
    ASSERT_EQ(CoGetClassObject(CLSID_Pairvection, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, factory.Out()),
              S_OK);
    ASSERT_EQ(factory->LockServer(0), S_OK);
    factory->Release();
    factory.p = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(PairvectClient, NamesTheBatchMethodsForLateBinding)
{
    Register();
    Held<IDispatch> job;
    Create(job, IID_IDispatch);
    // The spellings differ in case from the declared names, because name lookup through IDispatch
    // must ignore case.
    std::u16string names[] = {u"setgelimage", u"GetVaspWsId", u"SETAUTODETECTPICKREFERENCES",
                              u"DetectSpot"};
    // The ids run on through the interface chain: IVasp has 23 methods, so
    // SetAutodetectPickReferences of IVasp2 is 24, and the eight of IVasp60 end with GetVaspWsId
    // at 32. DetectSpot belongs to IPairvect2, outside the batch interface, and so is unknown
    // here.
    for (auto& [name, id, hr] : std::vector<std::tuple<std::u16string*, DISPID, HRESULT>>{
             {&names[0], 1, S_OK},
             {&names[1], 32, S_OK},
             {&names[2], 24, S_OK},
             {&names[3], DISPID_UNKNOWN, DISP_E_UNKNOWNNAME}})
    {
        LPOLESTR text = name->data();
        DISPID found = 0;
        EXPECT_EQ(job->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &found), hr);
        EXPECT_EQ(found, id);
    }
    // Starts at 7 so that the expected 0 has to be written by the call.
    UINT count = 7;
    EXPECT_EQ(job->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // 33 is the first id after the last batch method.
    EXPECT_EQ(DispatchCall(job.p, 33, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(PairvectClient, DescribesItsTypeLibraryAndVersion)
{
    // One row of the table. An empty base, an empty help text and size 0 stand for what the kind
    // of type does not have; just the records carry a size.
    struct Expected
    {
        PairvectTypeKind kind;
        std::string name;
        std::string base;
        std::string help;
        std::vector<std::string> methods;
        std::int32_t size;
    };
    const std::vector<std::string> info = {"GetAlgorithmName", "GetAlgorithmDescription",
                                           "GetAlgorithmVersion", "GetNoOfProgressEvents",
                                           "StopAlgorithm", "GetNoOfAlgorithms",
                                           "SetCurrentAlgorithm", "OkToClose"};
    // Records that hold pointers grow with the pointer size. A Contour has two 4-byte numbers and
    // a BSTR: 8 + 8 = 16 bytes on a 64-bit build, 8 + 4 = 12 on a 32-bit one. SpotSet40 has five
    // BSTRs, hence 112 - 92 = 5 * 4.
    const bool lp64 = sizeof(void*) == 8;
    const std::vector<Expected> expected = {
        {kTypeDispinterface, "_IPairvectionEvents", "IDispatch", "_IPairvectionEvents Interface",
         {"ProgressEvent", "SpotsDetectedEvent", "SpotsNormalisedEvent", "SpotsExcludedEvent",
          "AlgorithmStoppedEvent", "AlgorithmSucceededEvent", "FinishedImportingEvent",
          "FailedToImportEvent", "AlgorithmFailedEvent"},
         0},
        {kTypeCoclass, "Pairvection", "", "Pairvection Class 7.0", {}, 0},
        {kTypeDualInterface, "IVasp60", "IVasp2",
         "Batch interface to Marvent Vasp module Version 6.0",
         {"SetDbInfo", "SetProject", "SetVaspWsName", "SetGelImageDB", "SetExclusionArea",
          "SetFilterPeakHeightLowLimit", "SetFilterPeakHeightHighLimit", "GetVaspWsId"},
         0},
        {kTypeDualInterface, "IVasp2", "IVasp",
         "Batch interface to Marvent Vasp module Version 5.0", {"SetAutodetectPickReferences"}, 0},
        {kTypeDualInterface, "IVasp", "IDispatch",
         "Batch interface to Marvent Vasp module Version 2.1",
         {"SetGelImage", "SetResultPath", "SetEstNoOfSpots", "SetThresholdMode",
          "SetThresholdValue", "SetAreaOfInterest", "SetFilterVolumeLimit", "SetFilterAreaLimit",
          "SetFilterPeakHeightLimit", "SetFilterHiMassSlopeLimit", "SetFilterLowMassSlopeLimit",
          "Start", "GetStatus", "GetImageHeight", "GetImageWidth", "GetErrorCode", "GetNoOfSpots",
          "GetNoOfExcludedSpots", "GetNoOfSimilarSpots", "GetThresholdValue", "SetAbundanceMode",
          "SetNoOfGelImages", "SetChemType"},
         0},
        {kTypeInterface, "IPairvect", "IMarventAlgorithmInfo", "IPairvect Interface",
         {"StartDetection", "GetDetectedNoOfSpots", "GetDetectedNoOfPickRefs", "AddSpotMap",
          "GetSpotData", "GetSpotSetData", "GetSpotRatioData", "GetSpotRefs", "AddSpotData",
          "PrepareDetection"},
         0},
        {kTypeInterface, "IMarventAlgorithmInfo", "IUnknown", "IMarventAlgorithmInfo Interface",
         info, 0},
        {kTypeRecord, "AlgSpotMap", "", "", {}, lp64 ? 48 : 36},
        {kTypeEnum, "DYE_TYPE", "", "", {}, 0},
        {kTypeRecord, "Spot", "", "", {}, 16},
        {kTypeRecord, "SpotSet40", "", "", {}, lp64 ? 112 : 92},
        {kTypeEnum, "CONFIRM_STATUS35", "", "", {}, 0},
        {kTypeEnum, "CALIBRATION_STATUS", "", "", {}, 0},
        {kTypeEnum, "PROTEIN_FUNCTION35", "", "", {}, 0},
        {kTypeEnum, "MATCH_STATUS35", "", "", {}, 0},
        {kTypeEnum, "MATCH_CONFIDENCE35", "", "", {}, 0},
        {kTypeRecord, "Contour", "", "", {}, lp64 ? 16 : 12},
        {kTypeRecord, "SpotRatio", "", "", {}, 20},
        {kTypeEnum, "RATIO_TYPE", "", "", {}, 0},
        {kTypeInterface, "IPairvect2", "IPairvect", "IPairvect2 Interface",
         {"DetectSpot", "LoginInfo", "SetGelImageDB"}, 0},
        {kTypeInterface, "ICoNormalise", "IMarventAlgorithmInfo", "ICoNormalise Interface",
         {"GetModelHistogram", "GetDataHistogram", "GetXaxis", "GetHistogramParameters",
          "StartNormalising", "PrepareNormalisation"},
         0},
        {kTypeRecord, "HistogramParameters", "", "", {}, 32},
        {kTypeInterface, "ICoExclude", "IMarventAlgorithmInfo", "ICoExclude Interface",
         {"SetExcludeFilterParameters", "SetAreaOfInterest", "AddPickReference",
          "StartExcludeFilter", "PrepareExcludeFilter"},
         0},
        {kTypeRecord, "ExcludeFilter", "", "", {}, 44},
        {kTypeRecord, "AreaOfInterest", "", "", {}, 8},
        {kTypeRecord, "PickingReference", "", "", {}, 6},
        {kTypeInterface, "ICoExclude2", "ICoExclude", "ICoExclude2 Interface",
         {"GetPickReference"}, 0},
        {kTypeInterface, "ICoExclude3", "ICoExclude2", "ICoExclude3 Interface",
         {"SetExcludeFilterParameters2", "SetExcludeArea"}, 0},
        {kTypeRecord, "ExcludeFilter2", "", "", {}, 48},
    };
    const auto library = Export<PairvectGetTypeLibraryFunction>("PairvectGetTypeLibrary");
    ASSERT_NE(library, nullptr);
    std::int32_t count = 0;
    // The table belongs to the library and is not freed here; count tells its length.
    const PairvectTypeDescription* types = library(&count);
    // An ASSERT, because the loop indexes both tables with the same i. The order of the rows is
    // part of the expectation.
    ASSERT_EQ(count, std::int32_t(expected.size()));
    for (std::int32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const PairvectTypeDescription& type = types[i];
        EXPECT_EQ(type.kind, expected[i].kind);
        EXPECT_EQ(type.name, expected[i].name);
        EXPECT_EQ(type.base, expected[i].base);
        EXPECT_EQ(type.helpString, expected[i].help);
        // Copies the names from a pointer range; a type without methods has to report a count of
        // 0, which gives the empty list of the table.
        EXPECT_EQ(std::vector<std::string>(type.methods, type.methods + type.methodCount),
                  expected[i].methods);
        EXPECT_EQ(type.recordSize, expected[i].size);
    }
    const auto version = Export<PairvectGetVersionInfoFunction>("PairvectGetVersionInfo")();
    EXPECT_STREQ(version->fileVersion, "7.0.8.54");
    EXPECT_STREQ(version->fileDescription, "Pairvection Module");
    EXPECT_STREQ(version->originalFilename, "Pairvect.DLL");
    EXPECT_STREQ(version->companyName, "Halvern");
    EXPECT_EQ(version->oleSelfRegister, 1);
}

} // namespace
