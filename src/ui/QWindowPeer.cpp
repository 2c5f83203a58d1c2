/*
 * Keeps one process-wide factory pointer; Install returns the previous one, letting a caller
 * restore it.
 */
#include "ui/QWindowPeer.h"

namespace
{
QWindowPeer::Factory* s_factory = nullptr; // not owned
} // namespace

QWindowPeer::Factory* QWindowPeer::GetFactory()
{
    return s_factory;
}

QWindowPeer::Factory* QWindowPeer::Install(Factory* factory)
{
    Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}
