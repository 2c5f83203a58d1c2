/*
 * Keeps one flag that InitOle raises and TermOle lowers.
 */
#include "base/NOle.h"

namespace
{
bool s_oleUp = false;
} // namespace

bool InitOle()
{
    s_oleUp = true;
    return true;
}

void TermOle()
{
    s_oleUp = false;
}
