/*
 * Passes messages to one handler for the whole process; the mutex keeps the handler and its
 * context a matching pair.
 */
#include "pairvect/PairvectLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex s_mutex;
PairvectLogHandler s_handler = nullptr;
void* s_context = nullptr;

} // namespace

void PairvectLog(std::string_view message)
{
    const std::string text(message);
    // Held while the handler runs, so a handler must not call back into this module's log: the
    // mutex is not recursive.
    std::scoped_lock lock(s_mutex);
    if (s_handler)
        s_handler(text.c_str(), s_context);
    else
        std::fprintf(stderr, "Pairvect: %s\n", text.c_str());
}

void SetPairvectLogHandler(PairvectLogHandler handler, void* context)
{
    std::scoped_lock lock(s_mutex);
    s_handler = handler;
    s_context = context;
}
