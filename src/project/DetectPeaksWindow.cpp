/*
 * Keeps one process-wide pointer to a finder, through which other code asks whether a peak
 * detection window is open, and shows the error box that refuses work meanwhile.
 */
#include "project/DetectPeaksWindow.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"

namespace
{
DetectPeaksWindowFinder* g_finder = nullptr;
} // namespace

DetectPeaksWindowFinder* DetectPeaksWindowFinder::Get()
{
    return g_finder;
}

DetectPeaksWindowFinder* DetectPeaksWindowFinder::Install(DetectPeaksWindowFinder* finder)
{
    // A caller can hand this answer back to Install later to restore the earlier finder.
    DetectPeaksWindowFinder* previous = g_finder;
    g_finder = finder;
    return previous;
}

bool IsDetectPeaksWindowOpen()
{
    return g_finder != nullptr && g_finder->IsOpen();
}

void ShowDetectingPeaksRefusal()
{
    // Static, so each showing passes the same key number.
    static const QuestionKey key;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Detecting peaks"),
                NStr("Unauthorised operation"),
                NStr("This operation cannot be done while detecting peaks.\nPlease close the "
                     "Detect Peaks window."),
                key.GetNumber());
}
