#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

class Gel;
class GelPane;

/// What object lists across MS-Runs need of an annotation; the annotations implement it.
class SelectableAnnotation
{
public:
    virtual ~SelectableAnnotation() = default;

    /// The position in its MS-Run's annotation container.
    [[nodiscard]] virtual int GetIndex() const = 0;
    /// The MS-Run it belongs to, or null.
    [[nodiscard]] virtual Gel* GetGel() const = 0;
    /// Its rectangle in image pixels.
    [[nodiscard]] virtual QRect GetRect() const = 0;
    /// Its overlays in panes take state.
    virtual void SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state) = 0;
};
