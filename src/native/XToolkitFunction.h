#pragma once

#include <dlfcn.h>

/// A function of GTK or GLib by name, reached through the toolkit that wx has loaded; null when
/// the loaded libraries have none of that name. Function is the function pointer type.
template <class Function> [[nodiscard]] Function ToolkitFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}
