#pragma once
// Threads' runtime counts, activation of classes, class factories, self-registration and the
// sink list of event sources. Only in-process servers exist: a class is found among the class
// objects registered in this process first, then through its InprocServer32 library.

#include "pairvect/mcom/McomInterfaces.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// Counts per thread: S_OK on a thread's first call, S_FALSE after. Apartments are not modelled.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

/// REGDB_E_CLASSNOTREG for a class with no in-process server; CO_E_DLLNOTFOUND when its library
/// does not load (its path must be absolute); CO_E_ERRORINDLL when it has no DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid,
                         void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object);
/// Follows the ProgID's CurVer when it has one, else its CLSID key; CO_E_CLASSSTRING when unknown.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
/// Makes classObject (AddRef'd) the first choice for clsid in this process until revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
/// Objects here are running once created.
HRESULT OleRun(IUnknown* object);

/// Counts of live objects and server locks of one library, for DllCanUnloadNow.
struct ModuleCounts
{
    std::atomic<LONG> objects{0};
    std::atomic<LONG> locks{0};

    HRESULT CanUnloadNow() const { return objects == 0 && locks == 0 ? S_OK : S_FALSE; }
};

/// A class factory that lives as long as its library: creation refuses aggregation and calls
/// create, which makes the object and queries it for iid.
class ClassFactory final : public IClassFactory
{
public:
    using CreateFunction = HRESULT (*)(REFIID iid, void** object);

    ClassFactory(CreateFunction create, ModuleCounts& counts);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    CreateFunction m_create;
    ModuleCounts& m_counts;
};

/// What DllRegisterServer writes for one in-process class under HKEY_CLASSES_ROOT.
struct ServerRegistration
{
    CLSID clsid;
    const char* description;              // default value of every key
    const char* progId;                   // null: no ProgID keys
    const char* versionIndependentProgId; // null: none
    const char* threadingModel;           // "Both", "Free" or "Apartment"
    const GUID* typeLibrary;              // null: no TypeLib subkey
    bool programmable;                    // writes the empty "Programmable" key
};

/// Writes the ProgID keys and CLSID\{clsid} with InprocServer32 = modulePath.
HRESULT RegisterInprocServer(const ServerRegistration& server, const std::string& modulePath);
/// Removes exactly the keys RegisterInprocServer writes; the "CLSID" key itself stays.
HRESULT UnregisterInprocServer(const ServerRegistration& server);
/// The absolute path of the loaded library holding address; empty when unknown.
std::string ModulePathOf(const void* address);

/// The sinks of one connection point: a sink is queried for the event interface and put in the
/// first free position (the list starts with 4 and doubles), and its cookie is position + 1.
class SinkList
{
public:
    explicit SinkList(const IID& eventIid);
    ~SinkList();
    SinkList(const SinkList&) = delete;
    SinkList& operator=(const SinkList&) = delete;

    HRESULT Advise(IUnknown* sink, DWORD* cookie);
    /// CONNECT_E_NOCONNECTION for a cookie that names no sink.
    HRESULT Unadvise(DWORD cookie);
    /// The advised sinks, each AddRef'd: the caller releases them; no lock is held meanwhile.
    std::vector<IUnknown*> Snapshot() const;
    const IID& EventIid() const { return m_eventIid; }

private:
    IID m_eventIid;
    mutable std::mutex m_mutex;
    std::vector<IUnknown*> m_sinks; // null at free positions
};
