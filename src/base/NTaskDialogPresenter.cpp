/*
 * Runs a dialog through the installed presenter or, without one, prints its texts and answers at
 * once. The layout step turns the raw texts and flags into placed texts, buttons and a default
 * button, and the headless path takes its answer from it. The presenter pointer is the only shared
 * state: an atomic that is neither owned nor deleted here.
 */
#include "base/NTaskDialogPresenter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace
{
// Installed by the user-interface thread; notices may come from any thread.
constinit std::atomic<NTaskDialogPresenter*> s_presenter{nullptr};

void Print(const NBaseString& text)
{
    std::fwrite(text.GetText(), 1, std::size_t(text.GetLength()), stderr);
}

void PrintLine(const NBaseString& text)
{
    Print(text);
    std::fputc('\n', stderr);
}

/// Writes the dialog to the standard error stream and takes its default button.
int RunHeadless(const NTaskDialogPresenter::Dialog& dialog)
{
    NTaskDialogPresenter::Layout layout;
    NTaskDialogPresenter::GetLayout(dialog, layout);
    Print(dialog.title);
    std::fputs(": ", stderr);
    PrintLine(dialog.mainText);
    if (!dialog.content.IsEmpty())
        PrintLine(dialog.content);
    if (!dialog.footer.IsEmpty())
        PrintLine(dialog.footer);
    if (layout.buttons.GetCount() > 1)
    {
        std::fputs("-> ", stderr);
        // Identifiers start at kFirstButton, so a default of 24 reads index 1.
        PrintLine(*layout.buttons[layout.defaultButton - NTaskDialogPresenter::kFirstButton]);
    }
    return layout.defaultButton;
}
} // namespace

void NTaskDialogPresenter::GetLayout(const Dialog& dialog, Layout& out)
{
    // Command links without a main text promote the content to the instruction; plain buttons
    // without content move the main text down to the content.
    if (dialog.commandLinks && dialog.mainText.IsEmpty())
    {
        out.mainInstruction = dialog.content;
        out.content.Clear();
    }
    else if (!dialog.commandLinks && dialog.content.IsEmpty())
    {
        out.mainInstruction.Clear();
        out.content = dialog.mainText;
    }
    else
    {
        out.mainInstruction = dialog.mainText;
        out.content = dialog.content;
    }

    if ((dialog.flags & kApplyToAll) != 0)
        out.checkBoxText = "Apply to all";
    else if ((dialog.flags & kDoNotNotify) != 0)
        out.checkBoxText = "Do not notify anymore";
    else
        out.checkBoxText.Clear();

    out.buttons.DeleteAll();
    (void)out.buttons.Append(dialog.buttons);
    // Command links get no "Cancel" button; cancelling them is left to cancelByClose.
    if (dialog.allowCancel && !dialog.commandLinks)
        (void)out.buttons.Add(NStr("Cancel"));
    // A notice asks for its second button as default but has only one.
    const int last = kFirstButton + std::max(out.buttons.GetCount() - 1, 0);
    // One button makes last 23, so a wanted 24 drops to 23; an empty list also gives 23.
    out.defaultButton = std::min(dialog.defaultIsFirst ? kFirstButton : kFirstButton + 1, last);
    out.cancelByClose = dialog.allowCancel;
}

NTaskDialogPresenter* NTaskDialogPresenter::Get()
{
    return s_presenter.load(std::memory_order_acquire);
}

NTaskDialogPresenter* NTaskDialogPresenter::Install(NTaskDialogPresenter* presenter)
{
    return s_presenter.exchange(presenter, std::memory_order_acq_rel);
}

int NTaskDialogPresenter::Run(const Dialog& dialog)
{
    if (NTaskDialogPresenter* presenter = Get())
        return presenter->RunTaskDialog(dialog);
    return RunHeadless(dialog);
}
