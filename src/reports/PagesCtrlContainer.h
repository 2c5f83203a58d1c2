#pragma once

#include "base/NDynamicArray.h"
#include "ui/QCaption.h"
#include "ui/QSlider.h"
#include "view/NGridPane.h"

class PagesCtrlContainer;
class PlotReport;

/// The text of a page browser: "page n/m", right-aligned.
class PagesTextCtrl : public QCaption
{
public:
    using RuntimeClass = TRuntimeClass<PagesTextCtrl, QCaption>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Identifier 0xFFFF.
    PagesTextCtrl(QCaptionPeer* peer, QControlsSupervisor* supervisor);
};

/// The slider of a page browser: the text follows every move, the page changes only when the
/// scrolling ends (at the release of a drag).
class PagesSliderCtrl : public QSlider
{
public:
    using RuntimeClass = TRuntimeClass<PagesSliderCtrl, QSlider>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Identifier 0.
    PagesSliderCtrl(QSliderPeer* peer, QControlsSupervisor* supervisor,
                    PagesCtrlContainer& container);

    void OnScroll(ScrollCode code, int thumbPosition) override;

private:
    PagesCtrlContainer& m_container; // owns the slider
};

/// The page browser of one report grid: a page text and a slider hosted in the report's tool bar,
/// visible only while the grid has more than one page. Grids linked to it change page with it.
/// The grid reaches it as its page control. User-interface thread only.
class PagesCtrlContainer : public NGridPageControl
{
public:
    /// The text "0" and the slider, children of report's native window.
    explicit PagesCtrlContainer(PlotReport& report);
    /// Deletes both controls, which leave the tool bar.
    ~PagesCtrlContainer() override;
    PagesCtrlContainer(const PagesCtrlContainer&) = delete;
    PagesCtrlContainer& operator=(const PagesCtrlContainer&) = delete;

    /// The text, then the slider, into the report's tool bar; then page 1 of 1.
    void AddToToolBar();
    /// page from 1; a pageCount of -1 keeps the slider's range.
    void SetPosition(int page, int pageCount);
    /// "page " position "/" maximum.
    void UpdateText();
    /// page from 0: the grid goes there, then every linked grid's browser; nothing when the grid
    /// is there already.
    void GoToPage(int page);
    void SetVisible(bool visible);
    /// Not owned: whoever links two grids keeps both alive while they are linked.
    void LinkGrid(NGridPane* grid);

    [[nodiscard]] NGridPane* GetGrid() const { return m_grid; }
    [[nodiscard]] PagesTextCtrl* GetTextCtrl() const { return m_text; }
    [[nodiscard]] PagesSliderCtrl* GetSliderCtrl() const { return m_slider; }
    [[nodiscard]] bool IsVisible() const { return m_visible; }

    // The grid's calls.
    void SetGrid(NGridPane* grid) override { m_grid = grid; }
    /// SetPosition.
    void SetPage(int page, int pageCount) override { SetPosition(page, pageCount); }
    /// SetVisible.
    void Enable(bool enabled) override { SetVisible(enabled); }

private:
    PlotReport& m_report;               // owns the browser
    NGridPane* m_grid = nullptr;        // not owned
    NDynamicArray<NGridPane*> m_linked; // not owned
    PagesSliderCtrl* m_slider;          // owned
    PagesTextCtrl* m_text;              // owned
    bool m_inToolBar = false;
    bool m_visible = true;
    bool m_going = false; // inside GoToPage
};
