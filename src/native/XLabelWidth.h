#pragma once

class wxWindow;

/// Widens a one-line label (a left-aligned wxStaticText), check box or radio button of a
/// window's panel to the width its text needs in its font, as long as the window has not shown:
/// dialog units give the words of another font less room. The control to its right in the
/// same row makes room: a field, list or combo box gives up the width from its left edge while
/// it keeps half of it, anything else moves with what lies further right; the window's client
/// area grows by what then passes its right edge. Nothing happens for a label that stretches
/// with its window (anchored at its right), nor once the control is on screen.
void FitLabelWidth(wxWindow& label, bool stretches);
