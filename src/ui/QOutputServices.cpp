/*
 * Routes print and clipboard requests through three replaceable function pointers. An Install call
 * swaps one pointer, and a request tests its pointer before calling through it, so the
 * short-circuit gives false when no service is there.
 */
#include "ui/QOutputServices.h"

namespace
{
PrintDialogRunner s_printDialog = nullptr;
TextPrinter s_textPrinter = nullptr;
TextCopier s_textCopier = nullptr;

// Hands back the old value so that a caller can install its own service for a while and then put
// the earlier one back.
template <class F> F Replace(F& slot, F next)
{
    const F previous = slot;
    slot = next;
    return previous;
}
} // namespace

PrintDialogRunner InstallPrintDialogRunner(PrintDialogRunner runner)
{
    return Replace(s_printDialog, runner);
}

TextPrinter InstallTextPrinter(TextPrinter printer)
{
    return Replace(s_textPrinter, printer);
}

TextCopier InstallTextCopier(TextCopier copier)
{
    return Replace(s_textCopier, copier);
}

bool ShowPrintDialog(QBaseWindow* owner, int* firstPage, int* lastPage)
{
    return s_printDialog != nullptr && s_printDialog(owner, firstPage, lastPage);
}

bool PrintTextDocument(const NBaseString& text, const NBaseString& documentName)
{
    return s_textPrinter != nullptr && s_textPrinter(text, documentName);
}

bool PutTextOnClipboard(const NBaseString& text)
{
    return s_textCopier != nullptr && s_textCopier(text);
}
