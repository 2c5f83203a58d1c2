/*
 * Holds the one settings object, built on first use; a reset assigns over it, so references stay
 * valid.
 */
#include "view3d/Gel3DSettings.h"

Gel3DSettings& Gel3DSettings::Shared()
{
    static Gel3DSettings settings;
    return settings;
}

void Gel3DSettings::ResetShared()
{
    Shared() = Gel3DSettings();
}
