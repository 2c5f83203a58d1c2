/*
 * Keeps the installed capture loop in one file-local pointer; passing Install's answer back to
 * Install restores the earlier loop.
 */
#include "ui/QMouseCapture.h"

namespace
{
QMouseCapture* s_capture = nullptr;
} // namespace

QMouseCapture* QMouseCapture::Install(QMouseCapture* capture)
{
    QMouseCapture* previous = s_capture;
    s_capture = capture;
    return previous;
}

QMouseCapture* QMouseCapture::Get()
{
    return s_capture;
}
