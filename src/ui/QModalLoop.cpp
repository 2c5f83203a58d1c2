/*
 * Keeps the installed modal loop in one file-local pointer, which Install swaps without deleting
 * the loop it replaces.
 */
#include "ui/QModalLoop.h"

namespace
{
QModalLoop* s_loop = nullptr; // not owned
} // namespace

QModalLoop* QModalLoop::Install(QModalLoop* loop)
{
    QModalLoop* previous = s_loop;
    s_loop = loop;
    return previous;
}

QModalLoop* QModalLoop::Get()
{
    return s_loop;
}
