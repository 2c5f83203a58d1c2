#pragma once

#include "base/NFilePath.h"
#include "command/NParameter.h"

// One item of a preference list exchanged with its member: toList sets the item from the
// member, else the member takes the item. Booleans are integers, true when not 0.

inline void ExchangeInt(NParameter& item, int& value, bool toList)
{
    if (toList)
        item.SetInt(value);
    else
        value = item.GetInt();
}

inline void ExchangeBool(NParameter& item, bool& value, bool toList)
{
    if (toList)
        item.SetInt(value ? 1 : 0);
    else
        value = item.GetInt() != 0;
}

inline void ExchangeFloat(NParameter& item, float& value, bool toList)
{
    if (toList)
        item.SetFloat(value);
    else
        value = item.GetFloat();
}

/// A path read from the file takes its stored form ('\' separators become '/').
inline void ExchangePath(NParameter& item, NFilePath& path, bool toList)
{
    if (toList)
        item.SetString(path.GetString());
    else
        path.SetStoredText(item.GetString());
}
