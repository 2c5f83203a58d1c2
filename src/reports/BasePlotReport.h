#pragma once

#include "reports/NBaseReport.h"

class NBaseView;

/// A report window whose output is a view: Save exports it as an image, Print prints it with
/// the message line as its header, Copy puts it on the clipboard.
class BasePlotReport : public NBaseReport
{
public:
    using RuntimeClass = TRuntimeClass<BasePlotReport, NBaseReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The message line of report resources.
    static constexpr int kMessageLineId = 1001;

    /// Size 200 x 200.
    BasePlotReport(Sheet* sheet, const QWindowResource& resource, const NBaseString& title);

    /// The view as an image file the user chooses; true.
    bool Save(bool flag) override;
    /// The print dialog without pages; the whole view on one page.
    bool Print() override;
    /// The whole view as a bitmap.
    bool Copy() override;
    /// The plot reports' docking place.
    [[nodiscard]] int GetDockingKind() const override;

    /// The view that Save, Print and Copy render; null when there is none yet.
    [[nodiscard]] virtual NBaseView* GetPlotView() = 0;

protected:
    /// The text of the message line; empty without one.
    [[nodiscard]] NString GetHeaderText() const;
};
