#include "native/XTaskDialogPresenter.h"

#include "base/QBusyState.h"
#include "native/XTaskDialog.h"
#include "native/XWindowPeer.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QCursor.h"

#include <wx/thread.h>

#include <cstdio>
#include <memory>

namespace
{
void Print(const NBaseString& text)
{
    std::fwrite(text.GetText(), 1, std::size_t(text.GetLength()), stderr);
    std::fputc('\n', stderr);
}
} // namespace

int XTaskDialogPresenter::RunTaskDialog(const Dialog& dialog)
{
    if (!wxIsMainThread())
    {
        Layout layout;
        GetLayout(dialog, layout);
        Print(dialog.title);
        Print(dialog.mainText);
        Print(dialog.content);
        return layout.defaultButton;
    }

    // The box is answered with the mouse even during a busy section; the wait cursor comes back
    // after it.
    (void)QCursor::GetArrowCursor().Apply();
    int result = 0;
    {
        ModalPopUpContext context;
        // A top-level window goes with Destroy, also when the run is left by an exception.
        const auto destroy = [](XTaskDialog* box) { (void)box->Destroy(); };
        const std::unique_ptr<XTaskDialog, decltype(destroy)> box(
            new XTaskDialog(XWindowPeer::GetDialogParent(dialog.parent), dialog), destroy);
        result = box->Run();
    }
    if (QBusyState::IsBusy())
        ShowWaitCursor();
    return result;
}
