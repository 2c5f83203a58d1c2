#pragma once

/// Cell height in pixels of the desktop's normal text font, the one tables show their cells in;
/// the toolkit layer sets it at start-up, 0 until then.
void SetDesktopTextHeight(int pixels);
[[nodiscard]] int GetDesktopTextHeight();
