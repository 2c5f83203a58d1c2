#pragma once

class NBaseString;
class QBaseWindow;

// Printing and the clipboard as windows above the native layer reach them: the native layer
// installs each service at start-up; without one, the calls answer false and do nothing.
// User-interface thread only.

/// The print dialog owned by owner (null: the main frame); with both page pointers it offers
/// pages 1 to *lastPage and opens on the selection, and gives back the chosen pages (1 and 0:
/// the selection). True when a printer was chosen.
using PrintDialogRunner = bool (*)(QBaseWindow* owner, int* firstPage, int* lastPage);
/// Prints a text on the current printer with the document name in each page's header.
using TextPrinter = bool (*)(const NBaseString& text, const NBaseString& documentName);
/// Places a UTF-8 text on the clipboard.
using TextCopier = bool (*)(const NBaseString& text);

/// Each installs its service (null: none) and answers the one it replaces.
PrintDialogRunner InstallPrintDialogRunner(PrintDialogRunner runner);
TextPrinter InstallTextPrinter(TextPrinter printer);
TextCopier InstallTextCopier(TextCopier copier);

/// The installed services' answers; false without them.
[[nodiscard]] bool ShowPrintDialog(QBaseWindow* owner, int* firstPage = nullptr,
                                   int* lastPage = nullptr);
[[nodiscard]] bool PrintTextDocument(const NBaseString& text, const NBaseString& documentName);
[[nodiscard]] bool PutTextOnClipboard(const NBaseString& text);
