/*
 * Finds class objects by CLSID and creates instances through them, inside one process. A lookup
 * goes through the objects registered at run time, then the built-in interface table, then a
 * shared library whose path is read from the registry; ProgIDs are turned into CLSIDs from the
 * same registry keys. The second half serves the libraries themselves: it writes and deletes those
 * keys, provides their class factory and keeps the sinks of their event sources. Shared tables are
 * guarded by mutexes, and references removed from them are released after unlocking.
 */
#include "pairvect/mcom/McomActivation.h"

#include "pairvect/mcom/McomRegistry.h"
#include "pairvect/mcom/McomStrings.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace {

// Decides only between S_OK and S_FALSE in CoInitializeEx; activation below does not consult it.
thread_local LONG t_initCount = 0;

/// The process's Global Interface Table: lives as long as the process, so its own count is
/// not kept.
class GlobalInterfaceTable final : public IGlobalInterfaceTable
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IGlobalInterfaceTable)
        {
            *object = static_cast<IGlobalInterfaceTable*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant answers that never reach zero, so QueryInterface above can hand out the pointer
    // without counting it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override
    {
        if (!object || !cookie)
            return E_INVALIDARG;
        std::scoped_lock lock(m_mutex);
        // Cookies start at 1. After 4294967295 the DWORD wraps to 0, and the table then refuses
        // new entries for good instead of reusing a cookie that may still be in use.
        if (m_next == 0)
            return E_OUTOFMEMORY; // every cookie was handed out once
        // This reference belongs to the table until RevokeInterfaceFromGlobal releases it.
        object->AddRef();
        m_entries[m_next] = Entry{object, iid};
        *cookie = m_next++;
        return S_OK;
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        // The entry's reference moves to this local, so it can be released after the lock is gone.
        IUnknown* object = nullptr;
        {
            std::scoped_lock lock(m_mutex);
            const auto found = m_entries.find(cookie);
            if (found == m_entries.end())
                return E_INVALIDARG;
            object = found->second.object;
            m_entries.erase(found);
        }
        object->Release(); // outside the lock: the last release may run any code
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        // Held through the query below: otherwise another thread could revoke the cookie and
        // release the object between the lookup and the call.
        std::scoped_lock lock(m_mutex);
        const auto found = m_entries.find(cookie);
        if (found == m_entries.end())
            return E_INVALIDARG;
        return found->second.object->QueryInterface(iid, object);
    }

private:
    struct Entry
    {
        IUnknown* object;
        IID iid;
    };
    std::mutex m_mutex;
    std::map<DWORD, Entry> m_entries;
    DWORD m_next = 1;
};

GlobalInterfaceTable& TheGlobalInterfaceTable()
{
    static GlobalInterfaceTable* table = new GlobalInterfaceTable; // never destroyed: objects
    return *table;                                                 // may outlive static cleanup
}

/// Class object of the Global Interface Table: every creation answers the one table.
class GlobalInterfaceTableFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory)
        {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The table is shared, so repeated creations give the same pointer, and cookies from one
        // are valid through another.
        return TheGlobalInterfaceTable().QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

struct RegisteredClass
{
    CLSID clsid;
    IUnknown* classObject;
    DWORD context;
};

struct ClassTable
{
    // Guards the two maps and the cookie counter.
    std::mutex mutex;
    std::map<DWORD, RegisteredClass> classes;
    DWORD nextCookie = 1;
    std::map<std::string, void*> libraries; // loaded by path, never unloaded
};

// Allocated once and never freed, so destructors running at process exit can still revoke their
// classes.
ClassTable& TheClassTable()
{
    static ClassTable* table = new ClassTable;
    return *table;
}

/// The default value of HKCR\path as text; empty when missing or not REG_SZ.
std::string ReadDefaultText(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string text;
    DWORD type = 0;
    DWORD size = 0;
    // The first query gets only the type and size, the second the bytes. If the second fails, size
    // is set to 0 because the call may have changed it, and the result is empty.
    if (RegQueryValueEx(key, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ)
    {
        text.resize(size);
        if (RegQueryValueEx(key, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size)
            != ERROR_SUCCESS)
            size = 0;
        text.resize(size);
        // The stored size includes the terminator SetText writes: "abc" is read as 4 bytes and cut
        // back to 3 here.
        if (const auto zero = text.find('\0'); zero != std::string::npos)
            text.resize(zero);
    }
    RegCloseKey(key);
    return text;
}

bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Resolves a class through its InprocServer32 key and asks that library's DllGetClassObject for
// the class object. The reference that call yields goes straight to the caller.
HRESULT GetInprocClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    const std::string classKey = "CLSID\\" + GuidToString(clsid);
    const std::string path = ReadDefaultText(classKey + "\\InprocServer32");
    if (path.empty())
        return REGDB_E_CLASSNOTREG; // also a class with only a local or remote server
    // A relative path would make dlopen depend on the working directory or its search path.
    if (path.front() != '/')
        return CO_E_DLLNOTFOUND;
    void* library = nullptr;
    {
        // The lock covers both lookup and load, so two threads asking for the same path share one
        // handle. A failed load is not recorded, and the next request tries again.
        ClassTable& table = TheClassTable();
        std::scoped_lock lock(table.mutex);
        auto found = table.libraries.find(path);
        if (found == table.libraries.end())
        {
            // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL
            // keeps the equally named entry points of different servers apart.
            library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library)
            {
                std::fprintf(stderr, "mcom: cannot load %s: %s\n", path.c_str(), dlerror());
                return CO_E_DLLNOTFOUND;
            }
            found = table.libraries.emplace(path, library).first;
        }
        library = found->second;
    }
    auto entry = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    if (!entry)
        return CO_E_ERRORINDLL;
    // Called without the table lock, so the library may itself activate or register classes.
    return entry(clsid, iid, object);
}

} // namespace

HRESULT CoInitializeEx(void* /*reserved*/, DWORD flags)
{
    if (flags != COINIT_MULTITHREADED && flags != COINIT_APARTMENTTHREADED)
        return E_INVALIDARG;
    // The count is tested before it grows: the first call sees 0 and gives S_OK, the second sees 1
    // and gives S_FALSE.
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Surplus calls are ignored, so the count cannot go negative and the next CoInitializeEx still
    // gives S_OK.
    if (t_initCount > 0)
        --t_initCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* /*serverInfo*/, REFIID iid,
                         void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IUnknown* registered = nullptr;
    {
        ClassTable& table = TheClassTable();
        std::scoped_lock lock(table.mutex);
        // The map is ordered by cookie, so of several registrations for one class the earliest
        // wins. One shared context bit is enough to match.
        for (const auto& [cookie, entry] : table.classes)
            if (entry.clsid == clsid && (entry.context & context) != 0)
            {
                registered = entry.classObject;
                // Taken under the lock, so a concurrent CoRevokeClassObject cannot drop the last
                // reference before the query below.
                registered->AddRef();
                break;
            }
    }
    // A registered object settles the lookup: if it lacks the interface, that error is returned
    // and the library is not tried.
    if (registered)
    {
        const HRESULT hr = registered->QueryInterface(iid, object);
        registered->Release();
        return hr;
    }
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    if (clsid == CLSID_StdGlobalInterfaceTable)
    {
        // Reached only when no registered object matched, so a process can put its own object in
        // front of the built-in one.
        static GlobalInterfaceTableFactory factory;
        return factory.QueryInterface(iid, object);
    }
    return GetInprocClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory is needed only for this one creation; its reference is given back whether or not
    // that succeeded.
    factory->Release();
    return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    std::string name = Utf16ToUtf8(progId);
    // The name becomes part of a registry path, where a backslash would reach into a subkey.
    if (name.empty() || name.find('\\') != std::string::npos)
        return CO_E_CLASSSTRING;
    // A version-independent ProgID names its current version; one step is followed.
    const std::string current = ReadDefaultText(name + "\\CurVer");
    // CurVer counts only if its target has a CLSID key. With "A.B" pointing to "A.B.2", the CLSID
    // is read from "A.B.2" when that key exists, and otherwise from "A.B" itself.
    if (!current.empty() && current.find('\\') == std::string::npos
        && KeyExists(current + "\\CLSID"))
        name = current;
    const std::optional<GUID> guid = GuidFromString(ReadDefaultText(name + "\\CLSID"));
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context,
                              DWORD /*flags*/, DWORD* cookie)
{
    if (!classObject || !cookie)
        return E_INVALIDARG;
    ClassTable& table = TheClassTable();
    std::scoped_lock lock(table.mutex);
    // The table's own reference, given up in CoRevokeClassObject.
    classObject->AddRef();
    *cookie = table.nextCookie++;
    table.classes.emplace(*cookie, RegisteredClass{clsid, classObject, context});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* classObject = nullptr;
    {
        ClassTable& table = TheClassTable();
        std::scoped_lock lock(table.mutex);
        const auto found = table.classes.find(cookie);
        if (found == table.classes.end())
            return E_INVALIDARG;
        classObject = found->second.classObject;
        table.classes.erase(found);
    }
    // Released after unlocking, because a final release may run code that calls back into this
    // table.
    classObject->Release();
    return S_OK;
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}

// Keeps a reference to counts, which must therefore outlive the factory.
ClassFactory::ClassFactory(CreateFunction create, ModuleCounts& counts)
    : m_create(create), m_counts(counts)
{
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory)
    {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef()
{
    // Handed-out references keep the library in use, as an object would.
    return ULONG(++m_counts.locks + 1);
}

// Never deletes the factory, which is not allocated on its own. The result is the lock count plus
// one, LockServer's locks included: from 0 locks, AddRef gives 2 and the matching Release gives 1.
ULONG ClassFactory::Release()
{
    return ULONG(--m_counts.locks + 1);
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Turns a failed allocation into a result code, so that it does not cross the interface as an
    // exception.
    try
    {
        return m_create(iid, object);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

// Shares its counter with AddRef and Release, so each lock needs exactly one unlock before the
// library can report itself unloadable.
HRESULT ClassFactory::LockServer(BOOL lock)
{
    if (lock)
        ++m_counts.locks;
    else
        --m_counts.locks;
    return S_OK;
}

namespace {

// Creates the key if needed and sets one value in it; a null name means the default value.
LSTATUS SetText(const std::string& path, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS)
        return status;
    // An empty default value is not written, so such an entry only creates its key, as
    // "Programmable" needs. The size passed includes the terminating zero.
    if (name || !text.empty())
        status = RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               DWORD(text.size() + 1));
    RegCloseKey(key);
    return status;
}

// A key that is already gone counts as deleted, so unregistering twice succeeds.
LSTATUS DeleteTreeIfPresent(const std::string& path)
{
    const LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

} // namespace

HRESULT RegisterInprocServer(const ServerRegistration& server, const std::string& modulePath)
{
    // Also catches the empty path ModulePathOf gives when it cannot find the library.
    // GetInprocClassObject would refuse a path that is not absolute.
    if (modulePath.empty() || modulePath.front() != '/')
        return E_UNEXPECTED;
    const std::string clsid = GuidToString(server.clsid);
    const std::string classKey = "CLSID\\" + clsid;
    const std::string description = server.description;
    struct Entry
    {
        std::string path;
        const char* name;
        std::string text;
    };
    // Collected first and then written in this order. A key added here must lie under one of the
    // trees UnregisterInprocServer deletes, or it would be left behind.
    std::vector<Entry> entries;
    if (server.progId)
    {
        entries.push_back({server.progId, nullptr, description});
        entries.push_back({std::string(server.progId) + "\\CLSID", nullptr, clsid});
    }
    if (server.versionIndependentProgId)
    {
        const std::string key = server.versionIndependentProgId;
        entries.push_back({key, nullptr, description});
        entries.push_back({key + "\\CLSID", nullptr, clsid});
        if (server.progId)
            entries.push_back({key + "\\CurVer", nullptr, server.progId});
    }
    entries.push_back({classKey, nullptr, description});
    if (server.progId)
        entries.push_back({classKey + "\\ProgID", nullptr, server.progId});
    if (server.versionIndependentProgId)
        entries.push_back(
            {classKey + "\\VersionIndependentProgID", nullptr, server.versionIndependentProgId});
    if (server.programmable)
        entries.push_back({classKey + "\\Programmable", nullptr, {}});
    entries.push_back({classKey + "\\InprocServer32", nullptr, modulePath});
    entries.push_back({classKey + "\\InprocServer32", "ThreadingModel", server.threadingModel});
    if (server.typeLibrary)
        entries.push_back({classKey + "\\TypeLib", nullptr, GuidToString(*server.typeLibrary)});
    // Stops at the first failure; keys written before it stay in the registry.
    for (const Entry& entry : entries)
        if (const LSTATUS status = SetText(entry.path, entry.name, entry.text);
            status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(DWORD(status));
    return S_OK;
}

HRESULT UnregisterInprocServer(const ServerRegistration& server)
{
    std::vector<std::string> keys;
    if (server.progId)
        keys.push_back(server.progId);
    if (server.versionIndependentProgId)
        keys.push_back(server.versionIndependentProgId);
    // Names the subkey of this class alone, since other classes share the "CLSID" key above it.
    keys.push_back("CLSID\\" + GuidToString(server.clsid));
    for (const std::string& key : keys)
        if (const LSTATUS status = DeleteTreeIfPresent(key); status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(DWORD(status));
    return S_OK;
}

std::string ModulePathOf(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    // The loader may report the name as it was given to dlopen; realpath makes it absolute and
    // resolves symbolic links.
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return {};
    return resolved;
}

// The registration is copied, but its strings and type library GUID are pointers that must stay
// valid as long as the server.
InprocServer::InprocServer(const ServerRegistration& registration,
                           ClassFactory::CreateFunction create, ModuleCounts& counts)
    : m_registration(registration), m_counts(counts), m_factory(create, counts)
{
}

HRESULT InprocServer::GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != m_registration.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    // A successful query counts as a lock, so CanUnloadNow answers S_FALSE until the caller
    // releases the factory.
    return m_factory.QueryInterface(iid, object);
}

HRESULT InprocServer::Register(const void* entry) const
{
    return RegisterInprocServer(m_registration, ModulePathOf(entry));
}

HRESULT InprocServer::Unregister() const
{
    return UnregisterInprocServer(m_registration);
}

SinkList::SinkList(const IID& eventIid) : m_eventIid(eventIid), m_sinks(4, nullptr)
{
}

// Releases the sinks that were never unadvised.
SinkList::~SinkList()
{
    for (IUnknown* sink : m_sinks)
        if (sink)
            sink->Release();
}

HRESULT SinkList::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    // The query runs before the lock is taken, since it executes the sink's code. The reference it
    // returns is the one the list keeps.
    IUnknown* eventSink = nullptr;
    if (const HRESULT hr = sink->QueryInterface(m_eventIid, reinterpret_cast<void**>(&eventSink));
        FAILED(hr))
        return hr;
    std::scoped_lock lock(m_mutex);
    std::size_t position = 0;
    while (position < m_sinks.size() && m_sinks[position])
        ++position;
    // With all 4 positions taken, position is 4, the list grows to 8 and the new sink gets cookie
    // 5. Existing sinks keep their positions, so their cookies stay valid.
    if (position == m_sinks.size())
    {
        try
        {
            m_sinks.resize(m_sinks.size() * 2, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            // The sink was not stored, so the reference from the query must be given back.
            eventSink->Release();
            return CONNECT_E_ADVISELIMIT;
        }
    }
    m_sinks[position] = eventSink;
    *cookie = DWORD(position + 1);
    return S_OK;
}

HRESULT SinkList::Unadvise(DWORD cookie)
{
    IUnknown* sink = nullptr;
    {
        std::scoped_lock lock(m_mutex);
        if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        sink = m_sinks[cookie - 1];
        // The position is cleared, not erased, because erasing would shift later sinks and change
        // their cookies. The next Advise may reuse it: once cookie 2 is revoked, a new sink can
        // receive 2.
        m_sinks[cookie - 1] = nullptr;
    }
    sink->Release();
    return S_OK;
}

std::vector<IUnknown*> SinkList::Snapshot() const
{
    // References are taken under the lock, so a sink unadvised right afterwards stays alive until
    // the caller releases it, and may still receive that event.
    std::scoped_lock lock(m_mutex);
    std::vector<IUnknown*> sinks;
    for (IUnknown* sink : m_sinks)
        if (sink)
        {
            sink->AddRef();
            sinks.push_back(sink);
        }
    return sinks;
}
