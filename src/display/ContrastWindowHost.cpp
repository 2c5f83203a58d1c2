/*
 * Holds the one current window host behind a static pointer; with none installed, Get answers a
 * base object whose methods do nothing or return false, so callers need no null check.
 */
#include "display/ContrastWindowHost.h"

namespace
{
ContrastWindowHost s_base;
// User-interface thread only.
ContrastWindowHost* s_host = nullptr;
} // namespace

ContrastWindowHost& ContrastWindowHost::Get()
{
    return s_host != nullptr ? *s_host : s_base;
}

ContrastWindowHost* ContrastWindowHost::Install(ContrastWindowHost* host)
{
    ContrastWindowHost* previous = s_host;
    s_host = host;
    return previous;
}

bool ContrastWindowHost::IsShown()
{
    return false;
}

bool ContrastWindowHost::Open()
{
    return false;
}

void ContrastWindowHost::Close() {}

void ContrastWindowHost::Refresh() {}
