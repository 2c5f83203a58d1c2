/*
 * Holds the installed makers of loaded matches and of pair tables, one of each for the whole
 * program; Install hands back the replaced maker, so that a caller can put it back.
 */
#include "project/LoadedMatches.h"

#include "project/NodePairTable.h"

namespace
{
LoadedMatches::Maker s_maker = nullptr;
} // namespace

LoadedMatches::Maker LoadedMatches::Install(Maker maker)
{
    const Maker previous = s_maker;
    s_maker = maker;
    return previous;
}

LoadedMatches::Maker LoadedMatches::Get()
{
    return s_maker;
}

namespace
{
NodePairTable::Maker s_tableMaker = nullptr;
} // namespace

NodePairTable::Maker NodePairTable::Install(Maker maker)
{
    const Maker previous = s_tableMaker;
    s_tableMaker = maker;
    return previous;
}

NodePairTable::Maker NodePairTable::Get()
{
    return s_tableMaker;
}
