#pragma once

/// What a user's scroll on a slider or track bar did; the native peers translate their
/// toolkit's scroll events into these.
enum class ScrollCode
{
    LineUp,        // one unit back (arrow button or key)
    LineDown,      // one unit on
    PageUp,        // one page back (click in the trough, Page Up)
    PageDown,      // one page on
    ThumbPosition, // the thumb was let go at a position
    ThumbTrack,    // the thumb is being dragged to a position
    Top,           // to the minimum (Home)
    Bottom,        // to the maximum (End)
    EndScroll,     // the user is done
};
