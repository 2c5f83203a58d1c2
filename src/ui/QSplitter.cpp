/*
 * Passes the making of a splitter on to the installed factory, which is held in one pointer shared
 * by all windows. Install swaps that pointer without deleting anything, so a caller can later
 * restore the previous factory.
 */
#include "ui/QSplitter.h"

namespace
{
QSplitter::Factory* s_factory = nullptr;
} // namespace

std::unique_ptr<QSplitter> QSplitter::CreateSideBySide(QBaseWindow& window, QControl& first,
                                                       QControl& second, int topOffset,
                                                       const QPoint& firstSize,
                                                       const QPoint& secondSize)
{
    if (s_factory == nullptr)
        return nullptr;
    return s_factory->CreateSideBySide(window, first, second, topOffset, firstSize, secondSize);
}

QSplitter::Factory* QSplitter::Install(Factory* factory)
{
    Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}
