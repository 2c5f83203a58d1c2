#pragma once

class NPopulationLeaf;
class QRect;

/// copy, whose MS-Run is source's cut to box (inclusive, in source's pixels), takes source's
/// per-leaf data, peaks paired by identifier: the landmark anchors of source moved into the box
/// (those outside it dropped), each peak's enabled flag, and each named peak set of source that
/// has a peak in copy (copy's own sets go first). Both MS-Runs are open; the landmarks follow
/// only while the root's landmarks are loaded. Nothing is saved.
void CarryOverLeafData(NPopulationLeaf& source, NPopulationLeaf& copy, const QRect& box);
