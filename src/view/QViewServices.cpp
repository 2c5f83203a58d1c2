/*
 * Keeps the hooks through which view code reaches whatever is installed above it: a services
 * object and several function pointers, all null at start. Each installer swaps its hook and hands
 * back the old one, so a caller can put it back later. The other functions forward to the hook, or
 * give a fixed answer when it is null.
 */
#include "view/QViewServices.h"

namespace
{
QViewServices* s_services = nullptr; // not owned
PaneAreaCopier s_copier = nullptr;
ViewAreaPrinter s_printer = nullptr;
ViewImageExporter s_exporter = nullptr;
} // namespace

QViewServices* QViewServices::Install(QViewServices* services)
{
    // Neither object is deleted here, so the installed one must stay alive until it is replaced.
    QViewServices* previous = s_services;
    s_services = services;
    return previous;
}

QViewServices* QViewServices::Get()
{
    return s_services;
}

QCursor::State SetViewCursor(int entry)
{
    // Only reads the current cursor, so the caller still gets a state describing what was current.
    if (s_services == nullptr)
        return QCursor::State{QCursor::GetCurrent(), nullptr};
    return s_services->SetTableCursor(entry);
}

bool IsSelectionOutlinerOn()
{
    // The null test must come first, since it keeps the call off a null pointer.
    return s_services == nullptr || s_services->IsSelectionOutlinerOn();
}

bool AreMassSpectraVertical()
{
    return s_services != nullptr && s_services->AreMassSpectraVertical();
}

PaneAreaCopier InstallPaneAreaCopier(PaneAreaCopier copier)
{
    const PaneAreaCopier previous = s_copier;
    s_copier = copier;
    return previous;
}

bool CopyPaneArea(NBaseView& view, const QRect& area)
{
    return s_copier != nullptr && s_copier(view, area);
}

ViewAreaPrinter InstallViewAreaPrinter(ViewAreaPrinter printer)
{
    const ViewAreaPrinter previous = s_printer;
    s_printer = printer;
    return previous;
}

bool PrintViewPage(NBaseView& view, const NBaseString& title, const NBaseString& subtitle,
                   const QRect& area)
{
    return s_printer != nullptr && s_printer(view, title, subtitle, area);
}

namespace
{
PrintDocumentBracket s_printDocument = nullptr;
} // namespace

PrintDocumentBracket InstallPrintDocumentBracket(PrintDocumentBracket bracket)
{
    const PrintDocumentBracket previous = s_printDocument;
    s_printDocument = bracket;
    return previous;
}

PrintDocumentScope::PrintDocumentScope()
{
    if (s_printDocument != nullptr)
        (void)s_printDocument(true);
}

PrintDocumentScope::~PrintDocumentScope()
{
    // The hook is read again here, so it must not be replaced while a scope lives, or one bracket
    // would open the job and another close it. The closing answer is dropped.
    if (s_printDocument != nullptr)
        (void)s_printDocument(false);
}

ViewImageExporter InstallViewImageExporter(ViewImageExporter exporter)
{
    const ViewImageExporter previous = s_exporter;
    s_exporter = exporter;
    return previous;
}

bool ExportViewImage(NBaseView& view, NFilePath& outPath, const QRect& area,
                     const NFilePath& defaultPath, bool askForArea)
{
    return s_exporter != nullptr && s_exporter(view, outPath, area, defaultPath, askForArea);
}
