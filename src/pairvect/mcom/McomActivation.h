#pragma once
// Threads' runtime counts, activation of classes, class factories, self-registration and the
// sink list of event sources. Only in-process servers exist: a class is found among the class
// objects registered in this process first, then through its InprocServer32 library.

#include "pairvect/mcom/McomInterfaces.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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

/// Reference counting and queries of an object with one interface besides IUnknown; Derived
/// (final) is deleted at the last Release.
template <typename Derived, typename Interface, const IID& kIid>
class SingleInterfaceObject : public Interface
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != kIid)
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

protected:
    SingleInterfaceObject() = default;
    ~SingleInterfaceObject() = default;

private:
    std::atomic<ULONG> m_references{1};
};

/// Makes a T from arguments and queries it for iid; the new object goes when the query fails.
template <typename T, typename... Arguments>
HRESULT CreateAndQuery(REFIID iid, void** object, Arguments&&... arguments)
{
    auto* created = new T(std::forward<Arguments>(arguments)...);
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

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

/// What a library serving one class needs for its four entry points: DllGetClassObject,
/// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer each forward to one member.
class InprocServer
{
public:
    InprocServer(const ServerRegistration& registration, ClassFactory::CreateFunction create,
                 ModuleCounts& counts);

    /// CLASS_E_CLASSNOTAVAILABLE for another class.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
    HRESULT CanUnloadNow() const { return m_counts.CanUnloadNow(); }
    /// entry: any function of the library, by which the library's path is found.
    HRESULT Register(const void* entry) const;
    HRESULT Unregister() const;

private:
    ServerRegistration m_registration;
    ModuleCounts& m_counts;
    ClassFactory m_factory;
};

/// Defines a library's four entry points over its InprocServer (each library exports its own;
/// a function cannot be exported from another translation unit's template).
#define MCOM_INPROC_SERVER_EXPORTS(server)                                                       \
    MCOM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)             \
    {                                                                                            \
        return (server).GetClassObject(clsid, iid, object);                                     \
    }                                                                                            \
    MCOM_EXPORT HRESULT DllCanUnloadNow()                                                        \
    {                                                                                            \
        return (server).CanUnloadNow();                                                          \
    }                                                                                            \
    MCOM_EXPORT HRESULT DllRegisterServer()                                                      \
    {                                                                                            \
        return (server).Register(reinterpret_cast<const void*>(&DllCanUnloadNow));              \
    }                                                                                            \
    MCOM_EXPORT HRESULT DllUnregisterServer()                                                    \
    {                                                                                            \
        return (server).Unregister();                                                            \
    }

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
