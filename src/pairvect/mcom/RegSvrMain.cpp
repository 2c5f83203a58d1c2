// mcom-regsvr [-u] <library>: loads an in-process server library and calls its
// DllRegisterServer (or, with -u, DllUnregisterServer). Exits 1 when the call fails.

#include "pairvect/mcom/Mcom.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (!library && argv[i][0] != '-')
            library = argv[i];
        else
            library = nullptr, i = argc;
    }
    if (!library || argc > 3)
    {
        std::fprintf(stderr, "usage: mcom-regsvr [-u] <library>\n");
        return 2;
    }
    // The library registers the path it is loaded from: make it absolute.
    char resolved[PATH_MAX];
    if (!realpath(library, resolved))
    {
        std::fprintf(stderr, "mcom-regsvr: %s: %s\n", library, std::strerror(errno));
        return 1;
    }
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        std::fprintf(stderr, "mcom-regsvr: cannot load %s: %s\n", resolved, dlerror());
        return 1;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<DllRegisterServerFunction>(dlsym(handle, entryName));
    if (!entry)
    {
        std::fprintf(stderr, "mcom-regsvr: %s has no %s\n", resolved, entryName);
        return 1;
    }
    const HRESULT hr = entry();
    if (FAILED(hr))
    {
        std::fprintf(stderr, "mcom-regsvr: %s in %s failed: 0x%08X %s\n", entryName, resolved,
                     unsigned(hr), HResultText(hr).c_str());
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entryName, resolved);
    return 0;
}
