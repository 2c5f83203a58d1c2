#pragma once

#include "base/NString.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "native/QPixmap.h"
#include "view/QMouseTrack.h"

#include <memory>
#include <vector>

class BaseSpot;
class GelPane;
class QDrawContext;

/// The peak of a kind in mask (bits of BaseSpot kinds) under the view point of pane: the one
/// whose shape holds the point, else the nearest position among those met by the 11 x 11 image
/// pixels around it (the later overlay only when strictly nearer); null when none.
[[nodiscard]] BaseSpot* FindPeakAt(GelPane& pane, const QPoint& viewPoint, int mask);
/// FindPeakAt of the view point that pane maps to the MS-Run pixel imagePoint.
[[nodiscard]] BaseSpot* FindPeakAtImagePoint(GelPane& pane, const QPoint& imagePoint, int mask);

/// The drag of "Add Isotopes": from the isotope under the press to the one under the pointer, a
/// XOR line with the link check's verdict above its middle (the screen under the label kept and
/// put back). User-interface thread only.
class EditSpotAddIsotopeTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    /// Entry of the application's cursor table while dragging.
    static constexpr int kCursor = 23;
    /// Isotopes, free or in a peptide.
    static constexpr int kKindMask = 6;
    static constexpr int kLineColor = 0;
    static constexpr int kAcceptedColor = 8;
    static constexpr int kRejectedColor = 7;
    static constexpr int kLabelBackground = 0;
    /// The most the isotope gap may miss 1/z by, in m/z.
    static constexpr double kSpacingTolerance = 0.15;
    /// The charges tried for two free isotopes.
    static constexpr int kMaxCharge = 5;

    explicit EditSpotAddIsotopeTask(GelPane& pane);
    ~EditSpotAddIsotopeTask() override;

    [[nodiscard]] BaseSpot* GetFirst() const { return m_first; }
    [[nodiscard]] BaseSpot* GetSecond() const { return m_second; }
    [[nodiscard]] bool IsLinkAccepted() const { return m_accepted; }
    /// -1 until a link was accepted.
    [[nodiscard]] int GetChargeFound() const { return m_charge; }
    [[nodiscard]] const NString& GetLabelText() const { return m_label; }
    /// Where the label was put, in pane coordinates; empty while not shown.
    [[nodiscard]] const QRect& GetLabelRect() const { return m_labelRect; }

    /// Checks the link from the first to the second isotope: sets the label text and the charge
    /// found; whether the link may be made.
    bool CheckIsotopeLink();
    /// The check on its own: text is the verdict, charge the charge of an accepted link (-1
    /// otherwise).
    static bool CheckLink(const BaseSpot& first, const BaseSpot* second, NString& text,
                          int& charge);

    /// The drag without the modal loop, drawn into context: Begin at the press, then each step
    /// erases the last link and tracks the point, as Run does at each pointer move.
    void BeginAt(const QPoint& pressPoint);
    void StepInto(QDrawContext& context, const QPoint& point);

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    /// The line and label; erase puts the screen back under the label first.
    void DrawLink(bool erase);
    [[nodiscard]] QDrawContext* Context() const;

    GelPane& m_pane;
    BaseSpot* m_first = nullptr;  // a peak of the pane's MS-Run, or null
    BaseSpot* m_second = nullptr; // a peak of the pane's MS-Run, or null
    bool m_accepted = false;
    int m_charge = -1;
    QPoint m_start;
    QPoint m_end;
    QPoint m_lineFrom; // the line as drawn, in pane coordinates, for its erase
    QPoint m_lineTo;
    bool m_lineShown = false;
    NString m_label;
    QRect m_labelRect = kEmptyRect;
    QPixmap m_saved; // the screen under the label while shown
    /// A label as drawn once: its box is opaque, so it is put back for the same verdict.
    struct DrawnLabel
    {
        NString text;
        bool accepted;
        QPoint size;
        QPixmap image;
    };
    std::vector<std::unique_ptr<DrawnLabel>> m_drawnLabels; // the verdicts met in this drag
    QDrawContext* m_stepContext = nullptr; // during StepInto; not owned
    bool m_stepDrawn = false;
};
