#include "base/NMessageHook.h"

#include "base/NBaseString.h"

#include <atomic>
#include <cstdio>

namespace
{
// Installed by the user-interface thread; notices may come from any thread.
constinit std::atomic<NMessageHook*> s_hook{nullptr};
constinit std::atomic<int> s_nextKey{0};

void Print(const NBaseString& text)
{
    std::fwrite(text.GetText(), 1, std::size_t(text.GetLength()), stderr);
}
} // namespace

NMessageHook* NMessageHook::Get()
{
    return s_hook.load(std::memory_order_acquire);
}

NMessageHook* NMessageHook::Install(NMessageHook* hook)
{
    return s_hook.exchange(hook, std::memory_order_acq_rel);
}

void NMessageHook::Show(Kind kind, const NBaseString& title, const NBaseString& text,
                        const NBaseString& detail, int key)
{
    if (NMessageHook* hook = Get())
    {
        hook->ShowMessage(kind, title, text, detail, key);
        return;
    }
    Print(title);
    std::fputs(": ", stderr);
    Print(text);
    if (!detail.IsEmpty())
    {
        std::fputs("\n", stderr);
        Print(detail);
    }
    std::fputs("\n", stderr);
}

int NMessageHook::NewKey()
{
    return s_nextKey.fetch_add(1, std::memory_order_relaxed);
}
