/*
 * Keeps one process-wide closer pointer, null until Install sets it, without owning it.
 */
#include "project/SheetCloser.h"

namespace
{
SheetCloser* g_closer = nullptr;
} // namespace

SheetCloser* SheetCloser::Get()
{
    return g_closer;
}

SheetCloser* SheetCloser::Install(SheetCloser* closer)
{
    SheetCloser* previous = g_closer;
    g_closer = closer;
    return previous;
}
