#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"

#include <memory>

class Gel;
class GelPane;

/// Maps a position chosen in one pane onto the MS-Runs of other panes and applies an action to
/// each of them. Outside an aligned sheet a point maps to itself; in an aligned sheet through
/// the warp from the source's MS-Run onto the MS-Run of the sheet's display reference.
class BaseAlignCmd
{
public:
    /// Image points of one MS-Run mapped onto another's; a coordinate without one is -32000.
    class Warp
    {
    public:
        virtual ~Warp() = default;
        [[nodiscard]] virtual QPoint Map(const QPoint& point) const = 0;
    };
    /// Makes the warp from source onto target; null when it cannot.
    using WarpMaker = std::unique_ptr<Warp> (*)(Gel& source, Gel& target);
    /// Installs the maker of aligned sheets' warps (null: none) and answers the previous one.
    static WarpMaker InstallWarpMaker(WarpMaker maker);

    explicit BaseAlignCmd(GelPane& sourcePane);
    virtual ~BaseAlignCmd();
    BaseAlignCmd(const BaseAlignCmd&) = delete;
    BaseAlignCmd& operator=(const BaseAlignCmd&) = delete;

    /// The action on one pane; the base does nothing.
    virtual void Apply(GelPane& pane);
    [[nodiscard]] virtual GelPane& GetSourcePane() const { return m_sourcePane; }

    /// The target rectangle becomes target's image; in an aligned sheet the warp runs onto the
    /// display reference's MS-Run instead.
    void Prepare(Gel& target);
    /// The target rectangle becomes target's image; in an aligned sheet the warp runs from the
    /// source's MS-Run onto target's, whichever pane shows it.
    void SetTarget(Gel& target);
    /// The mapped point; outside, when given, tells whether it lies outside the target's image.
    [[nodiscard]] QPoint MapPoint(const QPoint& point, bool* outside) const;
    /// Prepare and Apply for each pane but source (null: none) whose MS-Run has the source's
    /// file kind, with a progress that Esc stops.
    void ApplyToPanes(const NDynamicArray<GelPane*>& panes, GelPane* source);

    [[nodiscard]] const QRect& GetTargetRect() const { return m_targetRect; }

private:
    GelPane& m_sourcePane;
    std::unique_ptr<Warp> m_warp; // null: points map to themselves
    QRect m_targetRect{0, 0, 0, 0};
};
