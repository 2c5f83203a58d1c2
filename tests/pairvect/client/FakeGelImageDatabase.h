#pragma once
// An in-memory IGelImageDatabase for tests, plugged in with CoRegisterClassObject under the real
// class identifier, so that whoever creates the component by its class gets this one first.

#include "pairvect/gelimagedb/GelImageDatabase.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <vector>

/// A synthetic gel image.
struct FakeGelImage
{
    SHORT width = 0;
    SHORT height = 0;
    LONG minDynamics = 0;
    LONG maxDynamics = 0;
    std::vector<USHORT> pixels;
};

/// The calls in their vtable order, for a chosen failure.
enum class FakeGelCall
{
    None,
    Login,
    OpenImage,
    GetImagePixels,
    GetHeight,
    GetWidth,
    GetMinDynamics,
    GetMaxDynamics
};

/// What the fake does; tests change it between calls.
struct FakeGelSwitches
{
    bool refuseLogin = false;
    FakeGelCall failingCall = FakeGelCall::None; // answers failingResult
    HRESULT failingResult = E_FAIL;
    bool notFound = false;          // OpenImage finds nothing
    LONG missingPixels = 0;         // GetImagePixels delivers this many values fewer
    SHORT widthChange = 0;          // GetWidth reports another size
    SHORT heightChange = 0;
};

/// The class object; every object it creates shares its images, switches and call log.
class FakeGelImageDatabase final : public IClassFactory
{
public:
    FakeGelImageDatabase();
    ~FakeGelImageDatabase();

    /// Registers under CLSID_GelImageDatabase for the fake's life.
    HRESULT Plug();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    std::mutex m_mutex; // guards everything below
    std::map<LONGLONG, FakeGelImage> m_images;
    FakeGelSwitches m_switches;
    std::vector<FakeGelCall> m_calls;
    int m_created = 0;
    std::atomic<LONG> m_liveObjects{0};
    /// When valid, OpenImage waits for it before it does anything (set before the first call).
    std::shared_future<void> m_openGate;

private:
    std::atomic<ULONG> m_references{1};
    DWORD m_cookie = 0;
};
