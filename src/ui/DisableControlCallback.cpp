/*
 * Counts the live scopes in one plain integer, so notifications are enabled only at zero.
 */
#include "ui/DisableControlCallback.h"

namespace
{
int s_depth = 0; // scopes alive
} // namespace

DisableControlCallback::DisableControlCallback()
{
    ++s_depth;
}

DisableControlCallback::~DisableControlCallback()
{
    --s_depth;
}

bool DisableControlCallback::AreNotificationsEnabled()
{
    return s_depth == 0;
}
