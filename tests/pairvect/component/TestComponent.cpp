/*
 * Implements a COM server around one counter class whose object is at once the counter, its own
 * connection point container and its single connection point. A client advises a sink, then
 * FireEvents starts threads that call Fire, which passes the thread and sequence numbers to every
 * sink in a snapshot of the list. The constructor and destructor keep the object count in
 * s_counts, which GetLiveObjects reads. The registration data, the creation function and the
 * counts come together in s_server, which the export macro at the end takes.
 */
#include "TestComponent.h"

#include "pairvect/mcom/Mcom.h"

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

ModuleCounts s_counts;

class CTestCounter final : public ITestCounter,
                           public IConnectionPointContainer,
                           public IConnectionPoint
{
public:
    CTestCounter() { ++s_counts.objects; }
    ~CTestCounter() { --s_counts.objects; }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITestCounter)
            *object = static_cast<ITestCounter*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IConnectionPoint)
            *object = static_cast<IConnectionPoint*>(this);
        else
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Each successful query gives the caller a reference of its own; the failing branch has
        // returned before this.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The result of the atomic decrement is kept in a local: of several threads releasing at
        // once just one sees 0, and m_references can't be read after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT FireEvents(LONG threads, LONG eventsPerThread) override
    {
        if (threads < 1 || eventsPerThread < 0)
            return E_INVALIDARG;
        std::vector<std::thread> workers;
        // t is captured by value because the loop goes on changing it while workers run. With 2
        // threads and 3 events each, Fire runs 6 times, from (0, 0) to (1, 2).
        for (LONG t = 0; t < threads; ++t)
            workers.emplace_back([this, t, eventsPerThread] {
                for (LONG i = 0; i < eventsPerThread; ++i)
                    Fire(t, i);
            });
        // Destroying a std::thread that is still joinable ends the program, and the workers use
        // this object until they finish.
        for (std::thread& worker : workers)
            worker.join();
        return S_OK;
    }
    HRESULT GetLiveObjects(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = s_counts.objects;
        return S_OK;
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (iid != DIID_ITestCounterEvents)
            return CONNECT_E_NOCONNECTION;
        *point = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = DIID_ITestCounterEvents;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        return QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override { return m_sinks.Advise(sink, cookie); }
    HRESULT Unadvise(DWORD cookie) override { return m_sinks.Unadvise(cookie); }
    HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    void Fire(LONG thread, LONG sequence)
    {
        VARIANT arguments[2];
        VariantInit(&arguments[0]);
        VariantInit(&arguments[1]);
        arguments[0].vt = VT_I4;
        arguments[0].lVal = thread;
        arguments[1].vt = VT_I4;
        arguments[1].lVal = sequence;
        for (IUnknown* sink : m_sinks.Snapshot())
        {
            (void)DispatchCall(static_cast<IDispatch*>(sink), kTickedEvent, arguments);
            // Gives back the reference held for this entry of the snapshot.
            sink->Release();
        }
    }

    std::atomic<ULONG> m_references{1};
    SinkList m_sinks{DIID_ITestCounterEvents};
};

HRESULT CreateCounter(REFIID iid, void** object)
{
    return CreateAndQuery<CTestCounter>(iid, object);
}

const ServerRegistration kRegistration{CLSID_McomTestCounter, "Mcom Test Counter",
                                       kTestCounterProgId, kTestCounterVersionIndependentProgId,
                                       "Both", nullptr, false};

InprocServer s_server(kRegistration, CreateCounter, s_counts);

} // namespace

MCOM_INPROC_SERVER_EXPORTS(s_server)
