/*
 * Holds the one maker shared by the panes, null until installed; installing hands back the
 * previous one.
 */
#include "display/GelPaneGridRuler.h"

#include <utility>

namespace
{
// User-interface thread only.
constinit GelPaneGridRuler::Maker s_maker = nullptr;
} // namespace

GelPaneGridRuler::Maker GelPaneGridRuler::InstallMaker(Maker maker)
{
    return std::exchange(s_maker, maker);
}

GelPaneGridRuler::Maker GelPaneGridRuler::GetMaker()
{
    return s_maker;
}
