/*
 * Checks activation end to end: a component is registered by an external tool, created by class ID
 * or ProgID, and used through its interfaces. Stack-allocated helper objects with readable
 * reference counts stand on the client side, so a reference that is leaked or dropped twice shows
 * up as a wrong number. Most tests call Register() first, which fills the registry files that
 * CoCreateInstance then consults. Other tests cover class objects registered in the process, the
 * global interface table, events fired from several threads, the rules for the fallback registry
 * folder and the per-thread initialization count.
 */
#include "PairvectTestSupport.h"
#include "TestComponent.h"
#include "pairvect/mcom/Mcom.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// A reference-counted object whose count the test reads.
class CountingObject final : public IUnknown
{
public:
    // Answers for IUnknown alone. Tests rely on this to provoke E_NOINTERFACE, both from Advise
    // and from a table lookup that asks for IDispatch.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown)
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_count; }
    // Never deletes: the objects are locals or members, so the count only records what callers
    // did. A balanced test ends at 1, the owner's own reference.
    ULONG Release() override { return --m_count; }
    ULONG Count() const { return m_count; }

private:
    // Atomic because threads that fetch the object from the global interface table add and release
    // references at the same time.
    std::atomic<ULONG> m_count{1};
};

/// A thread-safe event sink: keeps every (thread, sequence) pair it receives.
class EventLog final : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // A dispinterface such as the event interface has no vtable of its own, so a request for
        // it is answered with the plain IDispatch pointer.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_ITestCounterEvents)
        {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    // Like CountingObject, the sink is not deleted at zero. It lives on the test's stack and must
    // be unadvised before it goes out of scope.
    ULONG Release() override { return --m_references; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Runs on whichever thread fires the event. Member and arguments are checked before the lock
    // is taken, so a refused call leaves the log unchanged.
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                   EXCEPINFO*, UINT*) override
    {
        if (member != kTickedEvent)
            return DISP_E_MEMBERNOTFOUND;
        VARIANT thread;
        VARIANT sequence;
        // Argument 0 is the firing thread's number and argument 1 its sequence number. Both must
        // be available as VT_I4, or nothing is recorded.
        if (FAILED(DispatchArgument(*parameters, 0, VT_I4, &thread))
            || FAILED(DispatchArgument(*parameters, 1, VT_I4, &sequence)))
            return DISP_E_TYPEMISMATCH;
        // Held until return, so the pair is in the vector before a waiter can test its size.
        std::scoped_lock lock(m_mutex);
        m_events.emplace_back(thread.lVal, sequence.lVal);
        m_changed.notify_all();
        return S_OK;
    }

    // Blocks until at least count events have arrived, then returns a copy made under the lock, so
    // later events cannot disturb the caller's data. There is no timeout: ask only for a number
    // that will be fired.
    std::vector<std::pair<LONG, LONG>> WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before sleeping and after each wake-up, so events that came
        // before the call count and spurious wake-ups do no harm.
        m_changed.wait(lock, [&] { return m_events.size() >= count; });
        return m_events;
    }
    ULONG References() const { return m_references; }

private:
    std::atomic<ULONG> m_references{1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<LONG, LONG>> m_events;
};

// Gives each test a registry of its own and the means to run the registration tool against it.
class McomActivation : public ::testing::Test
{
protected:
    // Runs the registration tool as a separate process, with -u placed before the library when
    // unregistering. What it writes reaches the test through the registry files, not through
    // shared memory.
    CommandResult RegSvr(bool unregister, const std::string& library = MCOM_TEST_COMPONENT)
    {
        std::vector<std::string> args{MCOM_REGSVR};
        if (unregister)
            args.push_back("-u");
        args.push_back(library);
        return RunCommand(args);
    }

    // A failed ASSERT_EQ leaves only this helper. The test is marked as failed, but its body
    // continues after the call.
    void Register()
    {
        const CommandResult result = RegSvr(false);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
    }

    ScopedRegistry m_registry;
    // Passed as the outer object where a test asks for aggregation.
    CountingObject m_outer;
};

TEST_F(McomActivation, CreatesARegisteredComponentByProgIdAndByClsid)
{
    Register();
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"mcomtest.counter", &clsid), S_OK); // names ignore case
    EXPECT_EQ(clsid, CLSID_McomTestCounter);
    ASSERT_EQ(CLSIDFromProgID(u"McomTest.Counter.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_McomTestCounter);

    ITestCounter* counter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    LONG live = 0;
    ASSERT_EQ(counter->GetLiveObjects(&live), S_OK);
    EXPECT_EQ(live, 1);
    counter->Release();

    // The version-independent ProgID reaches the class through CurVer alone.
    HKEY key = nullptr;
    // Full access is needed because the next step deletes a subkey through this handle.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "McomTest.Counter", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(key, "CLSID"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Cleared so that the value from the earlier lookup cannot make the next comparison pass.
    clsid = {};
    ASSERT_EQ(CLSIDFromProgID(u"McomTest.Counter", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_McomTestCounter);
    IUnknown* byProgId = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&byProgId)),
              S_OK);
    byProgId->Release();
    EXPECT_EQ(CLSIDFromProgID(u"McomTest.Nothing", &clsid), CO_E_CLASSSTRING);
}

TEST_F(McomActivation, FailuresNameTheirCause)
{
    IUnknown* object = nullptr;
    // A class ID that nothing registers. The steps below add one kind of server entry at a time
    // and watch how the error changes.
    const CLSID unknown = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);

    // Only an out-of-process server: nothing here can serve it.
    const std::string classKey = "CLSID\\" + GuidToString(unknown);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (classKey + "\\LocalServer32").c_str(),
                             KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const char server[] = "/usr/bin/true";
    // REG_SZ data is stored with its terminating zero. sizeof counts it: 13 characters plus 1
    // gives 14 bytes.
    ASSERT_EQ(RegSetValueEx(key, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(server),
                            sizeof server),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);

    // A library that is not there, and one named by a relative path.
    for (const char* path : {"/nonexistent/libnothing.so", "libmcom.so"})
    {
        SCOPED_TRACE(path);
        // The second pass opens the key that the first one made and overwrites its default value,
        // so each path is tried alone.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (classKey + "\\InprocServer32").c_str(),
                                 KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // path is a pointer here, so sizeof would give the pointer's size; strlen plus 1 gives the
        // text with its zero.
        ASSERT_EQ(RegSetValueEx(key, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(path),
                                DWORD(std::strlen(path) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  CO_E_DLLNOTFOUND);
    }

    Register();
    // From here the class is properly registered, and each call breaks one condition: the
    // requested context, then aggregation, then the interface.
    EXPECT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_McomTestCounter, &m_outer, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_ALL, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              E_NOINTERFACE);
    // The pointer started as null and is shared by all the calls above, so this also shows that
    // the last failure left no object behind.
    EXPECT_EQ(object, nullptr);
}

TEST_F(McomActivation, UnregisteringRemovesExactlyTheKeysItWrote)
{
    // Another class already registered, and a value of the user's: both must stay.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}",
                             KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const char text[] = "Other Class";
    ASSERT_EQ(RegSetValueEx(key, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            sizeof text),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Taken after the foreign key is written and before registration, so it is the exact state
    // that unregistering has to bring back.
    const std::vector<std::uint8_t> before = ReadFileBytes(m_registry.ClassesFile());

    Register();
    const std::vector<std::uint8_t> registered = ReadFileBytes(m_registry.ClassesFile());
    const std::string content(registered.begin(), registered.end());
    // Stored strings show their terminating zero as \0 in the file. The InprocServer32 fragment
    // stops after the first slash because the rest of the path depends on the build; the slash
    // alone proves that the path is absolute.
    for (const std::string& expected :
         {std::string("[McomTest.Counter.1]\n@=sz:\"Mcom Test Counter\\0\"\n"),
          std::string("[McomTest.Counter\\CurVer]\n@=sz:\"McomTest.Counter.1\\0\"\n"),
          "[CLSID\\" + GuidToString(CLSID_McomTestCounter) + "\\InprocServer32]\n@=sz:\"/",
          std::string("\"ThreadingModel\"=sz:\"Both\\0\"\n")})
        EXPECT_NE(content.find(expected), std::string::npos) << expected << "\nin\n" << content;

    const CommandResult result = RegSvr(true);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // A byte comparison is stricter than looking for leftover keys: it also catches changes in
    // order or formatting.
    EXPECT_EQ(ReadFileBytes(m_registry.ClassesFile()), before);
}

TEST_F(McomActivation, RegSvrReportsALibraryWithoutEntryPoints)
{
    // The exit codes tell the failures apart: 1 for a library that cannot be used, 2 for a wrong
    // command line.
    const CommandResult missing = RegSvr(false, "/nonexistent/lib.so");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("/nonexistent/lib.so"), std::string::npos);
    const CommandResult usage = RunCommand({MCOM_REGSVR});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.errors.find("usage: mcom-regsvr [-u] <library>"), std::string::npos);
}

/// A class object for the counter's class that counts its creations.
class ReplacementFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory)
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    // Hands out the same m_object on every call, with one more reference each time. The outer
    // object is ignored, and m_created also counts calls whose interface request then fails.
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override
    {
        ++m_created;
        return m_object.QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    // Public so that the test can read it. It starts at 1 for the test's own reference, and
    // whatever the class table holds comes on top.
    std::atomic<ULONG> m_references{1};
    int m_created = 0;
    CountingObject m_object;
};

TEST_F(McomActivation, AClassObjectRegisteredInTheProcessWinsOverTheRegistry)
{
    // The registry entry must exist too, otherwise the test would show only that the class object
    // is found, not that it is preferred.
    Register();
    ReplacementFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_McomTestCounter, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(factory.m_created, 1);
    // Comparing addresses proves that the object came from this factory and not from the
    // registered library.
    EXPECT_EQ(object, &factory.m_object);
    object->Release();

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // Revoking has given back every reference that registration and activation took, so the local
    // factory may go out of scope.
    EXPECT_EQ(factory.m_references, 1u);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    ITestCounter* counter = nullptr;
    // With the class object gone, the same call reaches the library named in the registry.
    // m_created stays at 1 because the factory is no longer asked.
    ASSERT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_SERVER, IID_ITestCounter,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    EXPECT_EQ(factory.m_created, 1);
    counter->Release();
}

TEST_F(McomActivation, GlobalInterfaceTableKeepsReferencesBalanced)
{
    IGlobalInterfaceTable* table = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL,
                               IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
              S_OK);
    CountingObject object;
    DWORD first = 0;
    DWORD second = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IUnknown, &first), S_OK);
    ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IUnknown, &second), S_OK);
    EXPECT_NE(first, 0u);
    // The same object registered twice gets two separate cookies, the later one larger, and each
    // must be revoked by itself.
    EXPECT_GT(second, first);
    // One reference for the test plus one for each of the two registrations.
    EXPECT_EQ(object.Count(), 3u);

    // Fetched from other threads, each copy released by its thread.
    std::vector<std::thread> threads;
    // The threads count successes instead of asserting, so a failed fetch appears as a total below
    // 4.
    std::atomic<int> fetched{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            IUnknown* copy = nullptr;
            if (table->GetInterfaceFromGlobal(first, IID_IUnknown,
                                              reinterpret_cast<void**>(&copy))
                == S_OK)
            {
                ++fetched;
                copy->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(fetched, 4);
    // Read after all threads are joined. Each fetch added a reference and each thread released it,
    // so the count is back at 3.
    EXPECT_EQ(object.Count(), 3u);

    // The table passes the object's own refusal on, since CountingObject knows only IUnknown.
    IDispatch* wrong = nullptr;
    EXPECT_EQ(table->GetInterfaceFromGlobal(first, IID_IDispatch,
                                            reinterpret_cast<void**>(&wrong)),
              E_NOINTERFACE);
    ASSERT_EQ(table->RevokeInterfaceFromGlobal(first), S_OK);
    ASSERT_EQ(table->RevokeInterfaceFromGlobal(second), S_OK);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(second), E_INVALIDARG);
    // Two revocations take the count from 3 to 1. The refused third one must not release anything.
    EXPECT_EQ(object.Count(), 1u);
    table->Release();
}

TEST_F(McomActivation, ASinkReceivesEventsFiredFromFourThreads)
{
    Register();
    ITestCounter* counter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    IConnectionPointContainer* container = nullptr;
    // Counter, container and connection point are each held through a reference of their own, and
    // all three are released at the end.
    ASSERT_EQ(counter->QueryInterface(IID_IConnectionPointContainer,
                                      reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ITestCounterEvents, &point), S_OK);

    EventLog sink;
    EventLog second;
    CountingObject notASink;
    DWORD cookie = 0;
    DWORD secondCookie = 0;
    // The object lacks the event interface, so it is refused. It must not use up a slot either:
    // the next sink still gets cookie 1.
    EXPECT_EQ(point->Advise(&notASink, &cookie), E_NOINTERFACE);
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    ASSERT_EQ(point->Advise(&second, &secondCookie), S_OK);
    EXPECT_EQ(cookie, 1u); // position + 1
    EXPECT_EQ(secondCookie, 2u);
    // Ends the second connection before any event is fired, so just the first sink takes part in
    // what follows.
    ASSERT_EQ(point->Unadvise(secondCookie), S_OK);
    EXPECT_EQ(point->Unadvise(secondCookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(second.References(), 1u);

    constexpr LONG kThreads = 4;
    constexpr LONG kEvents = 50;
    ASSERT_EQ(counter->FireEvents(kThreads, kEvents), S_OK);
    // 4 threads with 50 events each make 200. Waiting for that number keeps the check independent
    // of whether FireEvents returns before its threads have finished.
    const auto events = sink.WaitFor(kThreads * kEvents);
    EXPECT_EQ(events.size(), std::size_t(kThreads * kEvents));
    // A set drops repeated pairs, so a size of 200 means that no event was delivered twice in
    // place of another.
    const std::set<std::pair<LONG, LONG>> distinct(events.begin(), events.end());
    EXPECT_EQ(distinct.size(), std::size_t(kThreads * kEvents));
    // Pairs sort by thread first, so the two ends of the set hold the lowest and highest thread
    // numbers, 0 and 3.
    EXPECT_EQ(distinct.begin()->first, 0);
    EXPECT_EQ(distinct.rbegin()->first, kThreads - 1);

    // The sink is a local object, so the connection must let go of it before the test returns.
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.References(), 1u);
    point->Release();
    container->Release();
    counter->Release();
}

/// Environment variables set (or, for null, removed) for the object's life.
class ScopedEnvironment
{
public:
    // Each old value is saved before its variable is changed. The pointers in values are needed
    // only during this call, because setenv copies the text.
    explicit ScopedEnvironment(const std::map<std::string, const char*>& values)
    {
        for (const auto& [name, value] : values)
        {
            const char* previous = std::getenv(name.c_str());
            // Copied into a string because a later setenv may invalidate what getenv returned. An
            // empty optional means the variable was not set, which differs from being set to empty
            // text.
            m_previous.emplace(name, previous ? std::optional<std::string>(previous)
                                              : std::nullopt);
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_previous)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    // A copy would restore the variables a second time, possibly after they had been changed
    // again.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_previous;
};

TEST_F(McomActivation, TheFallbackFolderIsUsedOnlyWhenOnlyTheUserCanWriteIt)
{
    // Declared before the environment object below, so it is destroyed after it: the variables are
    // restored while this folder still exists.
    ScopedTempDir runtime;
    const std::string folder = runtime.Path() + "/mcom";
    // With none of the four variables set, the folder carries the user's number. User 1000 would
    // get /tmp/mcom-1000/classes.reg.
    const std::string noRuntime = "/tmp/mcom-" + std::to_string(getuid()) + "/classes.reg";
    {
        // The inner block restores the real environment before the next object saves it.
        const ScopedEnvironment bare({{"MCOM_REGISTRY_DIR", nullptr},
                                      {"XDG_CONFIG_HOME", nullptr},
                                      {"HOME", nullptr},
                                      {"XDG_RUNTIME_DIR", nullptr}});
        EXPECT_EQ(RegHiveFileName(HKEY_CLASSES_ROOT), noRuntime);
    }
    const ScopedEnvironment fallback({{"MCOM_REGISTRY_DIR", nullptr},
                                      {"XDG_CONFIG_HOME", nullptr},
                                      {"HOME", nullptr},
                                      {"XDG_RUNTIME_DIR", runtime.Path().c_str()}});
    ASSERT_EQ(RegHiveFileName(HKEY_CLASSES_ROOT), folder + "/classes.reg");

    // Made by the runtime: the user's alone, and used.
    Register();
    struct stat info{};
    // lstat does not follow links, so the mode read is that of the entry itself. The mask 07777
    // includes the set-ID and sticky bits, which must be off too.
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();
    // Kept as known good content. The cases below reuse it, so a refusal there can come only from
    // the state of the folder.
    const std::vector<std::uint8_t> registered = ReadFileBytes(folder + "/classes.reg");

    // The same registry in folders that someone else could have made or filled.
    const std::string mine = runtime.Path() + "/mine";
    // plant spoils a folder that is otherwise in order. It is a plain function pointer, so the
    // lambdas cannot capture and receive both paths as arguments.
    struct Case
    {
        const char* name;
        bool needsRoot;
        void (*plant)(const std::string& folder, const std::string& mine);
    };
    const Case cases[] = {
        {"WritableByAll", false, [](const std::string& f, const std::string&) {
             ASSERT_EQ(chmod(f.c_str(), 0777), 0);
         }},
        {"WritableByTheGroup", false, [](const std::string& f, const std::string&) {
             ASSERT_EQ(chmod(f.c_str(), 0770), 0);
         }},
        {"ALinkToAFolderOfTheUser", false, [](const std::string& f, const std::string& m) {
             // Moves the folder with its contents to the second path and puts a link in its place.
             // The target still belongs to the user with mode 0700, so the link is the only thing
             // wrong.
             std::filesystem::rename(f, m);
             std::filesystem::create_directory_symlink(m, f);
         }},
        {"AnotherOwner", true, [](const std::string& f, const std::string&) {
             // Mode 0755 gives nobody else write permission, which leaves the owner as the only
             // difference.
             ASSERT_EQ(chmod(f.c_str(), 0755), 0);
             ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Giving a folder away needs root. Without it the case is reported and passed over, and
        // the other cases still decide the result.
        if (c.needsRoot && geteuid() != 0)
        {
            std::printf("[  SKIPPED ] %s needs root to give a folder to another user\n", c.name);
            continue;
        }
        // remove_all deletes a link itself and not its target, so the folder behind the link case
        // has to be removed separately.
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(mine);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        // create_directory is subject to the umask; with 022 the folder would be 0755, so the mode
        // is set explicitly.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        WriteFileBytes(folder + "/classes.reg", std::string(registered.begin(), registered.end()));
        c.plant(folder, mine);

        testing::internal::CaptureStderr();
        // The class is present in the file, yet activation reports it as not registered, because a
        // refused folder is not read. Direct registry calls below name the reason as
        // ERROR_ACCESS_DENIED.
        EXPECT_EQ(CoCreateInstance(CLSID_McomTestCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  REGDB_E_CLASSNOTREG);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", KEY_READ, &key), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", KEY_ALL_ACCESS, &key),
                  ERROR_ACCESS_DENIED);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("registry folder " + folder + " is refused"), std::string::npos)
            << report;
        // The refused create must not leave a user hive in the folder, and the classes file must
        // keep its bytes.
        EXPECT_FALSE(FileExists(folder + "/user.reg"));
        EXPECT_EQ(ReadFileBytes(folder + "/classes.reg"), registered);
    }
}

TEST(McomThreads, InitializationCountsPerThread)
{
    // A fresh thread starts without any initialization, whatever the test's main thread has done
    // before.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // The second call on a thread only raises its count and answers S_FALSE, even though it
        // asks for another threading model.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // The count belongs to the thread: this one gets S_OK although its parent is initialized.
        std::thread([] { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); })
            .join();
        // Two calls succeeded, S_FALSE included, so two are undone. The S_OK that follows proves
        // that the count had reached zero.
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

} // namespace
