/*
 * Carries out a report window's Save, Print and Copy by rendering the view that GetPlotView
 * supplies. The derived class decides which view that is; while it is null, the three commands
 * produce nothing and still return true. The results of the export, print and clipboard calls are
 * dropped too, so true does not tell that output was made.
 */
#include "reports/BasePlotReport.h"

#include "base/NFilePath.h"
#include "base/NString.h"
#include "ui/QOutputServices.h"
#include "view/NBaseView.h"
#include "view/QViewServices.h"

const NRuntimeInfo BasePlotReport::s_runtimeInfo("BasePlotReport");

int BasePlotReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* BasePlotReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& BasePlotReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

BasePlotReport::BasePlotReport(Sheet* sheet, const QWindowResource& resource,
                               const NBaseString& title)
    : NBaseReport(sheet, resource, title)
{
    SetSize(QPoint(200, 200));
}

bool BasePlotReport::Save(bool /*flag*/)
{
    if (NBaseView* view = GetPlotView())
    {
        NFilePath path;
        (void)ExportViewImage(*view, path, kEmptyRect, NFilePath(), false);
    }
    return true;
}

bool BasePlotReport::Print()
{
    NBaseView* view = GetPlotView();
    // The view is tested first, so no print dialog appears when there is nothing to print.
    if (view == nullptr || !ShowPrintDialog(this))
        return true;
    NString title;
    GetTitle(title);
    (void)PrintViewPage(*view, title, GetHeaderText(), kEmptyRect);
    return true;
}

bool BasePlotReport::Copy()
{
    if (NBaseView* view = GetPlotView())
    {
        // The second corner is the last pixel inside the view: a 200 x 100 view gives (0, 0) to
        // (199, 99).
        const QPoint size = view->GetSize();
        (void)CopyPaneArea(*view, QRect(0, 0, size.x - 1, size.y - 1));
    }
    return true;
}

int BasePlotReport::GetDockingKind() const
{
    return 2;
}

NString BasePlotReport::GetHeaderText() const
{
    NString text;
    GetMessageText(text);
    return text;
}
