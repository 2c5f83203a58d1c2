#pragma once
// Small objects of the runtime's tests: interface and text holders, and an event sink.

#include "pairvect/mcom/Mcom.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

/// Releases an interface pointer when it goes.
template <typename T>
struct Held
{
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

/// A BSTR freed when it goes.
struct Text
{
    explicit Text(const std::string& text) : b(SysAllocStringUtf8(text)) {}
    ~Text() { SysFreeString(b); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR b;
};

/// A sink on the test's stack that answers its event interface (or, when deaf, only IDispatch)
/// and keeps every event it receives from any thread: the dispid and the one argument as text
/// (a VT_I2 as "#n"), then calls its handler, if any, with the dispid on the firing thread.
class RecordingSink final : public IDispatch
{
public:
    explicit RecordingSink(const IID& events, bool deaf = false) : m_events(events), m_deaf(deaf)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || (!m_deaf && iid == m_events))
        {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                   EXCEPINFO*, UINT*) override
    {
        std::string argument;
        if (parameters && parameters->cArgs == 1)
        {
            const VARIANT& value = parameters->rgvarg[0];
            argument = value.vt == VT_BSTR ? BstrToUtf8(value.bstrVal)
                                           : "#" + std::to_string(value.iVal);
        }
        {
            std::scoped_lock lock(m_mutex);
            m_received.emplace_back(member, argument);
        }
        if (m_handler)
            m_handler(member);
        return S_OK;
    }
    /// Set before the sink is advised.
    void OnEvent(std::function<void(DISPID)> handler) { m_handler = std::move(handler); }

    std::vector<std::pair<DISPID, std::string>> Received()
    {
        std::scoped_lock lock(m_mutex);
        return m_received;
    }
    ULONG References() const { return m_references; }

private:
    IID m_events;
    bool m_deaf;
    std::function<void(DISPID)> m_handler;
    std::atomic<ULONG> m_references{1};
    std::mutex m_mutex;
    std::vector<std::pair<DISPID, std::string>> m_received;
};
