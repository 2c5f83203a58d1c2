/*
 * Puts the category registry, the annotation model and the overlay hooks in place before a run is
 * opened and shown, and takes them down in the opposite order. Tests make annotations through the
 * run's manager, then use an annotation's index to reach the overlay a given pane holds for it.
 */
#pragma once

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NString.h"
#include "prefs/SharedCategoryData.h"
#include "view/GlobalColorTable.h"

#include "GelPaneWorld.h"
#include "PaneRaster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

/// The ramp run shown at zoom 2 in a 128 x 96 pane, with the real annotation layer installed.
class OverlayWorld : public ::testing::Test
{
protected:
    OverlayWorld()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        gel = OpenRampRun(folder);
        manager = gel->GetAnnotationManager();
        pane = ShowPane(*gel, clip, pump, ZoomScale{2.0f, 2.0f}, QPoint(0, 0));
    }
    ~OverlayWorld() override
    {
        // Members outlive this body, so the panes and the run are let go by hand while the hooks
        // and the registry still stand.
        panes.clear();
        pane.reset();
        gel.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
    }

    Annotation* PointAt(int x, int y)
    {
        // QRect corners are inclusive, so equal corners mark a single pixel.
        return Annotation::CreateAt(*manager, QRect(x, y, x, y), nullptr);
    }
    OverlayAnnotationManager& Layer(GelPane& of) { return *OverlayAnnotationManager::Of(of); }
    OverlayAnnotation& Overlay(GelPane& of, const Annotation& annotation)
    {
        return *Layer(of).GetContainer()->GetOverlay(annotation.GetIndex());
    }
    /// The pane point of an image pixel's anchor.
    QPoint Anchor(const QPoint& image)
    {
        // The anchor is the bottom right corner of the pixel's view rectangle, not its centre.
        const QRect r = pane->ModelToViewRect(QRect(image.x, image.y, image.x, image.y));
        return {r.right, r.bottom};
    }

    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
    ClipView clip{QPoint(128, 96)};
    std::unique_ptr<GelPane> pane;
    std::vector<std::unique_ptr<GelPane>> panes;
};

inline std::uint32_t Rgb(int entry)
{
    const QColor c = GlobalColorTable::Get(entry);
    // Packed as 0xRRGGBB: red 1, green 2, blue 3 give 0x010203.
    return (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | std::uint32_t(c.blue);
}
