// The library's entry points: self-registration, the class factory and the module's own three.
#include "pairvect/PairvectLog.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CPairvection.h"
#include "pairvect/module/PairvectTypeLibrary.h"

#include <new>
#include <string>

namespace {

// Shared by the server and the objects it creates, and declared ahead of s_server so that it is
// constructed first and destroyed last.
ModuleCounts s_counts;

HRESULT CreatePairvection(REFIID iid, void** object)
{
    // The nothrow form turns a failed allocation into E_OUTOFMEMORY, as an exception must not
    // cross the COM boundary.
    auto* job = new (std::nothrow) CPairvection(&s_counts);
    if (!job)
        return E_OUTOFMEMORY;
    HRESULT hr = job->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = job->QueryInterface(iid, object);
    // Gives up the reference held during creation. After a successful QueryInterface the client's
    // reference keeps the object alive; after a failure this call destroys it.
    job->Release();
    return hr;
}

const ServerRegistration kRegistration{CLSID_Pairvection,
                                       "Pairvection Class",
                                       kPairvectionProgId,
                                       kPairvectionVersionIndependentProgId,
                                       "Both",
                                       &LIBID_PAIRVECTLib,
                                       true};

InprocServer s_server(kRegistration, CreatePairvection, s_counts);

const std::string kTypeLibraryKey = "TypeLib\\" + GuidToString(LIBID_PAIRVECTLib);

LSTATUS SetDefault(const std::string& path, const std::string& text)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS)
        return status;
    // A null value name addresses the key's default value, and the size includes the closing zero
    // that REG_SZ data carries.
    status = RegSetValueEx(key, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1));
    RegCloseKey(key);
    return status;
}

/// TypeLib\{library}\1.1 with its help string, the library file for locale 0 and this
/// platform, its flags and its help folder.
HRESULT RegisterTypeLibrary(const std::string& modulePath)
{
    const std::string version = kTypeLibraryKey + "\\1.1";
    // Cuts off the file name: /opt/lib/libpairvect.so gives /opt/lib. A path without a slash is
    // kept whole, because rfind then returns npos.
    const std::string folder = modulePath.substr(0, modulePath.rfind('/'));
    const std::pair<std::string, std::string> entries[] = {
        {version, kTypeLibraryHelpString},
        {version + "\\0\\linux64", modulePath},
        {version + "\\FLAGS", "0"},
        {version + "\\HELPDIR", folder},
    };
    // Stops at the first failure and leaves the keys already written in place.
    for (const auto& [path, text] : entries)
        if (const LSTATUS status = SetDefault(path, text); status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(DWORD(status));
    return S_OK;
}

HRESULT UnregisterTypeLibrary()
{
    // A key that is already gone counts as success, so unregistering twice does no harm.
    LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, kTypeLibraryKey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(DWORD(status));
    // The TypeLib key goes too once no library is left under it.
    status = RegDeleteKey(HKEY_CLASSES_ROOT, "TypeLib");
    // RegDeleteKey refuses a key that still has subkeys; that refusal means other libraries are
    // registered and is accepted as success.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_ACCESS_DENIED)
        return HRESULT_FROM_WIN32(DWORD(status));
    return S_OK;
}

} // namespace

MCOM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return s_server.GetClassObject(clsid, iid, object);
}

MCOM_EXPORT HRESULT DllCanUnloadNow()
{
    return s_server.CanUnloadNow();
}

MCOM_EXPORT HRESULT DllRegisterServer()
{
    // The address of a function inside this library is used to find the library's own file,
    // wherever it was loaded from.
    const std::string modulePath = ModulePathOf(reinterpret_cast<const void*>(&DllCanUnloadNow));
    if (const HRESULT hr = RegisterInprocServer(kRegistration, modulePath); FAILED(hr))
        return hr;
    return RegisterTypeLibrary(modulePath);
}

MCOM_EXPORT HRESULT DllUnregisterServer()
{
    // The type library is left registered when removing the class fails, so a later call can try
    // both again.
    if (const HRESULT hr = UnregisterInprocServer(kRegistration); FAILED(hr))
        return hr;
    return UnregisterTypeLibrary();
}

MCOM_EXPORT const PairvectTypeDescription* PairvectGetTypeLibrary(std::int32_t* count)
{
    // The count is optional, but the array has no end mark, so a caller needs it to walk the
    // entries. The array stays the library's property and is not freed by the client.
    if (count)
        *count = std::int32_t(PairvectTypeLibrary().size());
    return PairvectTypeLibrary().data();
}

MCOM_EXPORT const PairvectVersionInfo* PairvectGetVersionInfo()
{
    return &PairvectVersion();
}

MCOM_EXPORT void PairvectSetLogHandler(PairvectMessageHandler handler, void* context)
{
    SetPairvectLogHandler(handler, context);
}
