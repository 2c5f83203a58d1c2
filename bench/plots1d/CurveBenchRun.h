#pragma once

// The 1D plot benchmarks' synthetic run of 20,000 m/z bins x 10,000 scans (written once under
// $TMPDIR) and its pane with the annotation layer, on whose annotations curves are made.

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "prefs/SharedCategoryData.h"

#include "../display/BenchRun.h"

#include <memory>
#include <string>

namespace curvebench
{
constexpr int kColumns = 20000;
constexpr int kScans = 10000;

inline std::string EnsureRunFile()
{
    return EnsureSyntheticMSRunFile("plots1d-20000x10000", kColumns, kScans);
}

inline Gel& Run()
{
    static Ptr<Gel> gel = OpenBenchMSRun(EnsureRunFile());
    return *gel;
}

/// The run shown in a pane with its annotation layer, for curves on annotations of it.
class CurveWorld
{
public:
    CurveWorld() : m_screen(QPoint(1000, 500))
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        // Curves run over axis values: m/z 400 + 0.01 x, retention time 60 + 0.5 y.
        const auto axis = [](double origin, double step, int size, int unit)
        {
            auto a = std::make_unique<ImageAxes::AxisWithArrayImplementation>();
            for (int i = 0; i < size; ++i)
                (void)a->GetValues().Add(origin + step * i);
            a->SetUnit(unit);
            return a;
        };
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(axis(400.0, 0.01, kColumns, 8));
        axes->SetYAxis(axis(60.0, 0.5, kScans, 7));
        Run().SetAxes(std::move(axes));
        m_pane = std::make_unique<GelPane>(Run(), nullptr);
        m_pane->SetParent(&m_screen);
        m_pane->ChangeState(NVisualObject::kVisibleNotSelected);
        (void)benchrun::ShowFrame(*m_pane, ZoomScale{0.05f, 0.05f}, QPoint(0, 0));
    }

    /// The overlay of a new annotation of rect.
    OverlayAnnotation& Object(const QRect& rect)
    {
        Annotation* a = Annotation::CreateAt(*Run().GetAnnotationManager(), rect, nullptr);
        return *OverlayAnnotationManager::Of(*m_pane)->GetContainer()->GetOverlay(a->GetIndex());
    }

    [[nodiscard]] benchrun::Screen& GetScreen() { return m_screen; }
    [[nodiscard]] GelPane& GetPane() { return *m_pane; }

private:
    benchrun::Screen m_screen;
    std::unique_ptr<GelPane> m_pane;
};

inline CurveWorld& World()
{
    static CurveWorld world;
    return world;
}

/// A further pane of the run, shown like the world's, for the marks on several panes.
inline std::unique_ptr<GelPane> ShowAnotherPane(benchrun::Screen& screen)
{
    auto pane = std::make_unique<GelPane>(Run(), nullptr);
    pane->SetParent(&screen);
    pane->ChangeState(NVisualObject::kVisibleNotSelected);
    (void)benchrun::ShowFrame(*pane, ZoomScale{0.05f, 0.05f}, QPoint(0, 0));
    return pane;
}
} // namespace curvebench
