/*
 * Makes pane layers through one replaceable factory shared by all callers, or as the plain base
 * class while none is installed.
 */
#include "display/PaneAnnotationLayer.h"

namespace
{
PaneAnnotationLayer::Factory& Installed()
{
    // A function-local static is initialised before its first use, however early that comes.
    static PaneAnnotationLayer::Factory factory = nullptr;
    return factory;
}
} // namespace

PaneAnnotationLayer::Factory PaneAnnotationLayer::InstallFactory(Factory factory)
{
    const Factory previous = Installed();
    Installed() = factory;
    return previous;
}

std::unique_ptr<PaneAnnotationLayer> PaneAnnotationLayer::Create(Sheet* sheet, GelPane& pane)
{
    if (const Factory factory = Installed())
        return factory(sheet, pane);
    return std::make_unique<PaneAnnotationLayer>(sheet, pane);
}
