#pragma once

#include "base/QRect.h"

#include <memory>

class GelPane;
class QDrawContext;

/// The grid ruler of an MS-Run pane as the pane calls it; the pane holds none while the grid is
/// hidden.
class GelPaneGridRuler
{
public:
    /// The ruler a pane shows its grid with: current (null: none yet) kept or replaced after the
    /// user's grid settings, then configured for the pane. Null makes no ruler.
    using Maker = std::unique_ptr<GelPaneGridRuler> (*)(GelPane& pane,
                                                        std::unique_ptr<GelPaneGridRuler> current);

    GelPaneGridRuler() = default;
    GelPaneGridRuler(const GelPaneGridRuler&) = delete;
    GelPaneGridRuler& operator=(const GelPaneGridRuler&) = delete;
    virtual ~GelPaneGridRuler() = default;

    virtual void Draw(QDrawContext& context, const QRect& rect) = 0;
    /// The extent of the labels last drawn along the top edge (top) or along the left edge,
    /// in the pane's coordinates; empty when none was drawn there.
    [[nodiscard]] virtual QRect GetLabelBand(bool /*top*/) const { return kEmptyRect; }

    /// Installs the maker of the grid rulers (null: none, so no grid is drawn) and answers the
    /// one it replaces.
    static Maker InstallMaker(Maker maker);
    [[nodiscard]] static Maker GetMaker();
};
