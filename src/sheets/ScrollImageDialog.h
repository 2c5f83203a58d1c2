#pragma once

#include "base/Listener.h"
#include "base/NModificationNotifier.h"
#include "base/QRect.h"
#include "ui/QWindow.h"
#include "view/RangeControlWithTextRootView.h"

#include <memory>

class GelPane;
class QPushText;

/// One axis of the "Adjust Visible Area" window: the part of the first selected pane's image
/// shown along the image's x axis (axis flag on) or y axis, in pixels, percent or axis values.
/// User-interface thread only.
class ScrollImageWithTextRootView : public RangeControlWithTextRootView
{
public:
    using RuntimeClass = TRuntimeClass<ScrollImageWithTextRootView, RangeControlWithTextRootView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ScrollImageWithTextRootView(QBaseWindow& owner, const QResource& placeholder,
                                QEditField* fromField, QEditField* toField,
                                QStaticText* lowerText, QStaticText* upperText, bool xAxis);
    ~ScrollImageWithTextRootView() override;

    /// The image part pane shows along the axis, as fractions of the image; nothing for null or
    /// a pane without bounds. Not modified afterwards.
    void SetPane(GelPane* pane);
    /// Null once the pane went.
    [[nodiscard]] GelPane* GetPane() const;
    [[nodiscard]] bool IsXAxis() const { return m_xAxis; }

    /// The bar rebuilt for the new size, keeping the fractions and the modified flag.
    void OnResized() override;
    void FormatValues(double s, double e, NString& from, NString& to) override;
    /// The typed values as fractions of the image in [0, 1]; false when the texts give none
    /// (no pane in pixels, limits that do not read or have no extent in real values).
    bool ReadValues(double& s, double& e) override;

    /// What typed values are measured against: the axis's first pixel a and extent n (pixels),
    /// the limits shown (real values).
    struct Measure
    {
        bool hasPane = false;
        double a = 0.0;
        double n = -1.0;
        bool limitsRead = false;
        double low = 0.0;
        double high = 0.0;
    };
    /// Typed values p and q of unit as fractions in [0, 1] (a start outside becomes 0, an end
    /// 1; ordered); false when the unit has nothing to measure them against.
    static bool ValuesToFractions(int unit, double p, double q, const Measure& measure,
                                  double& s, double& e);

    /// The rectangle of pane's image taken as shown: its display area (the image rectangle of
    /// the reference it was last aligned on), else the visible part of its image, else the
    /// whole image.
    [[nodiscard]] static QRect GetShownArea(const GelPane& pane);
    /// The fractions of the shown area along an axis; (0, 1) for an image without extent.
    static void GetAxisFractions(const GelPane& pane, bool xAxis, double& s, double& e);

private:
    /// The pane's view notifications: it is taken afresh from the selection.
    class Listener : public NModificationNotifier::Listener
    {
    public:
        Listener(ScrollImageWithTextRootView& view, GelPane& pane);
        void OnNotify() override;

    private:
        ScrollImageWithTextRootView& m_view;
    };
    void OnPaneNotified();
    /// a and n of the axis: the first pixel and the extent (-1 for none).
    void GetAxis(const GelPane& pane, double& a, double& n) const;

    bool m_xAxis;
    GelPane* m_pane = nullptr;
    ::Listener::Node m_paneWatch; // cleared when the pane goes
    std::unique_ptr<Listener> m_listener;
};

/// "Adjust Visible Area" (resource 10122): one window for the program, made on first use and
/// then shown and hidden, with a view for each image axis; Apply shows the typed rectangle in
/// every selected pane of the sheet. User-interface thread only.
class ScrollImageDialog : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<ScrollImageDialog, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10122;
    static constexpr int kFirstLowerId = 1202;
    static constexpr int kFirstTitleId = 1206;
    static constexpr int kFirstFromId = 1300;
    static constexpr int kFirstViewId = 1200;
    static constexpr int kFirstUpperId = 1203;
    static constexpr int kFirstToId = 1301;
    static constexpr int kSecondLowerId = 1204;
    static constexpr int kSecondTitleId = 1207;
    static constexpr int kSecondFromId = 1302;
    static constexpr int kSecondViewId = 1201;
    static constexpr int kSecondUpperId = 1205;
    static constexpr int kSecondToId = 1303;
    static constexpr int kUnitListId = 1350;
    static constexpr int kApplyId = 4;
    static constexpr int kCloseId = 5;
    /// The state poll's period in seconds.
    static constexpr double kPollPeriod = 0.5;

    /// The window, made on first call.
    [[nodiscard]] static ScrollImageDialog& Instance();
    /// Null before the first Instance.
    [[nodiscard]] static ScrollImageDialog* Find();
    /// The window exists, is visible and is not minimised.
    [[nodiscard]] static bool IsShown();
    /// Deletes the window (at exit).
    static void DestroyInstance();

    ~ScrollImageDialog() override;

    /// Both views take the first selected pane of the current sheet; false when none is
    /// selected or pane is given and is not that one.
    bool UpdateForPane(GelPane* pane);
    /// Runs again in 0.5 s; follows a new first selected pane; Apply enabled while a view is
    /// modified.
    void UpdateState();
    /// Both views take the unit, then the pane afresh.
    void SetUnit(int unit);
    /// The typed rectangle shown in every selected pane, each with an undo record.
    void Apply();
    /// Hides.
    void CloseWindow() override;

    [[nodiscard]] ScrollImageWithTextRootView& GetFirstView() const { return *m_first; }
    [[nodiscard]] ScrollImageWithTextRootView& GetSecondView() const { return *m_second; }
    [[nodiscard]] QPushText* GetApplyButton() const { return m_apply; }

    /// The rectangle Apply shows for pane: its shown area with the edited axes taken from the
    /// fractions (a failed reading keeps the axis), mapped onto the image of an aligned pane.
    [[nodiscard]] static QRect ComputeArea(const GelPane& pane, bool xEdited, double xs,
                                           double xe, bool yEdited, double ys, double ye);

private:
    ScrollImageDialog();
    static void Poll(void* dialog);

    ScrollImageWithTextRootView* m_first;  // owned
    ScrollImageWithTextRootView* m_second; // owned
    QPushText* m_apply;                    // owned by the window's controls
    QPushText* m_close;                    // owned by the window's controls
};
