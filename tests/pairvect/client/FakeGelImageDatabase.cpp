/*
 * Serves made-up gel images through a COM class object that the test itself owns. Plug registers
 * the class object, CreateInstance hands out FakeDatabase objects, and these read images and
 * switches from their owner and log their calls there under its one mutex. The owner must outlive
 * them, so its destructor first revokes the registration and then waits for the live objects to
 * go.
 */
#include "FakeGelImageDatabase.h"

#include "pairvect/mcom/Mcom.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

class FakeDatabase final
    : public SingleInterfaceObject<FakeDatabase, IGelImageDatabase, IID_IGelImageDatabase>
{
public:
    explicit FakeDatabase(FakeGelImageDatabase& owner) : m_owner(owner)
    {
        ++m_owner.m_liveObjects;
    }
    // The decrement is the last use of m_owner: the owner's destructor may be waiting for zero and
    // can finish right after it.
    ~FakeDatabase() { --m_owner.m_liveObjects; }

    HRESULT Login(BSTR, BSTR, BSTR, BSTR, SHORT, LONG* accepted) override
    {
        std::scoped_lock lock(m_owner.m_mutex);
        if (const HRESULT hr = Called(FakeGelCall::Login); FAILED(hr))
            return hr;
        m_loggedIn = !m_owner.m_switches.refuseLogin;
        *accepted = m_loggedIn ? 1 : 0;
        return S_OK;
    }
    HRESULT OpenImage(LONGLONG fileKey, LONG mode, LONG* found) override
    {
        // The wait comes before the lock, so a test can hold OpenImage here while other calls, and
        // the test itself, still get the mutex.
        if (m_owner.m_openGate.valid())
            m_owner.m_openGate.wait();
        std::scoped_lock lock(m_owner.m_mutex);
        if (const HRESULT hr = Called(FakeGelCall::OpenImage); FAILED(hr))
            return hr;
        *found = 0;
        // Cleared ahead of the checks below, so an open refused for its login, mode or key leaves
        // no earlier image current.
        m_current = nullptr;
        if (!m_loggedIn)
            return E_UNEXPECTED;
        if (mode != 1)
            return E_INVALIDARG;
        const auto image = m_owner.m_images.find(fileKey);
        if (image == m_owner.m_images.end() || m_owner.m_switches.notFound)
            return S_OK;
        m_current = &image->second;
        *found = 1;
        return S_OK;
    }
    HRESULT GetImagePixels(LONG* count, USHORT** pixels, LONG* ok) override
    {
        std::scoped_lock lock(m_owner.m_mutex);
        *count = 0;
        *pixels = nullptr;
        *ok = 0;
        if (const HRESULT hr = Called(FakeGelCall::GetImagePixels); FAILED(hr))
            return hr;
        if (!m_current)
            return S_OK;
        // With 2 stored pixels and missingPixels 1 the caller gets 1 value; the max keeps the
        // count from going negative. The caller owns the block and frees it with CoTaskMemFree.
        const LONG values = std::max<LONG>(
            0, LONG(m_current->pixels.size()) - m_owner.m_switches.missingPixels);
        *pixels = static_cast<USHORT*>(CoTaskMemAlloc(std::size_t(values) * sizeof(USHORT)));
        std::copy_n(m_current->pixels.begin(), values, *pixels);
        *count = values;
        *ok = 1;
        return S_OK;
    }
    HRESULT GetHeight(SHORT* height, LONG* ok) override
    {
        return Side(FakeGelCall::GetHeight, &FakeGelImage::height,
                    m_owner.m_switches.heightChange, height, ok);
    }
    HRESULT GetWidth(SHORT* width, LONG* ok) override
    {
        return Side(FakeGelCall::GetWidth, &FakeGelImage::width, m_owner.m_switches.widthChange,
                    width, ok);
    }
    HRESULT GetMinDynamics(LONG* value, LONG* ok) override
    {
        return Dynamics(FakeGelCall::GetMinDynamics, &FakeGelImage::minDynamics, value, ok);
    }
    HRESULT GetMaxDynamics(LONG* value, LONG* ok) override
    {
        return Dynamics(FakeGelCall::GetMaxDynamics, &FakeGelImage::maxDynamics, value, ok);
    }

private:
    // Expects the caller to hold m_mutex. The call is logged before the failure is chosen, so
    // failed calls are in m_calls too; no method passes None, so the default switch fails nothing.
    HRESULT Called(FakeGelCall call)
    {
        m_owner.m_calls.push_back(call);
        return m_owner.m_switches.failingCall == call ? m_owner.m_switches.failingResult : S_OK;
    }

    // Shared by GetWidth and GetHeight, which pass the member to read and the change to add: a
    // width of 2 with a change of 1 is reported as 3. Without a current image the result is S_OK
    // with ok 0.
    HRESULT Side(FakeGelCall call, SHORT FakeGelImage::*side, SHORT change, SHORT* value,
                 LONG* ok)
    {
        std::scoped_lock lock(m_owner.m_mutex);
        *value = 0;
        *ok = 0;
        if (const HRESULT hr = Called(call); FAILED(hr))
            return hr;
        if (m_current)
        {
            *value = SHORT(m_current->*side + change);
            *ok = 1;
        }
        return S_OK;
    }

    HRESULT Dynamics(FakeGelCall call, LONG FakeGelImage::*field, LONG* value, LONG* ok)
    {
        std::scoped_lock lock(m_owner.m_mutex);
        *value = 0;
        *ok = 0;
        if (const HRESULT hr = Called(call); FAILED(hr))
            return hr;
        if (m_current)
        {
            *value = m_current->*field;
            *ok = 1;
        }
        return S_OK;
    }

    FakeGelImageDatabase& m_owner;
    bool m_loggedIn = false;
    // Points into the owner's map, whose nodes stay put when other images are added; erasing the
    // open image would leave it dangling.
    const FakeGelImage* m_current = nullptr;
};

} // namespace

FakeGelImageDatabase::FakeGelImageDatabase() = default;

FakeGelImageDatabase::~FakeGelImageDatabase()
{
    // Revoking first stops new objects from being made during the wait, which gives up after 24000
    // x 5 ms, two minutes.
    if (m_cookie)
        CoRevokeClassObject(m_cookie);
    // A job that its test let go of while its thread still ran lets go of its database object
    // when that thread ends: the objects made here use this one until they go.
    for (int i = 0; i < 24000 && m_liveObjects != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

HRESULT FakeGelImageDatabase::Plug()
{
    return CoRegisterClassObject(CLSID_GelImageDatabase, this, CLSCTX_INPROC_SERVER,
                                 REGCLS_MULTIPLEUSE, &m_cookie);
}

HRESULT FakeGelImageDatabase::QueryInterface(REFIID iid, void** object)
{
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG FakeGelImageDatabase::AddRef()
{
    return ++m_references;
}

ULONG FakeGelImageDatabase::Release()
{
    // Reaching zero deletes nothing.
    return --m_references; // lives on the test's stack
}

HRESULT FakeGelImageDatabase::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    {
        // Only the counter needs the lock; the new object counts itself in the atomic
        // m_liveObjects.
        std::scoped_lock lock(m_mutex);
        ++m_created;
    }
    return CreateAndQuery<FakeDatabase>(iid, object, *this);
}

HRESULT FakeGelImageDatabase::LockServer(BOOL)
{
    return S_OK;
}
