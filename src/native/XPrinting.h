#pragma once

#include "base/QRect.h"

#include <vector>

class NBaseString;
class NBaseView;
class QBaseWindow;
class XImagePane;
class XPixelBuffer;
class wxPrintData;

// Printing: the print and printer-setup dialogs, the program-wide printer choice, and the print
// jobs of views, bitmaps and texts. A print dialog makes its printer the current one; the jobs
// print on the current printer, into a PDF file when its print data is in file mode. User-
// interface thread only.

/// The chosen device mode: the printer and settings of the last printer-setup dialog, handed to
/// every print and printer-setup dialog for the rest of the run.
[[nodiscard]] wxPrintData& GetChosenPrintData();

/// The print dialog, owned by owner's native window (the main frame when null). With both page
/// pointers it offers pages 1 to *lastPage and opens on the selection; afterwards *firstPage is
/// 1 and *lastPage 0 for the selection, or both are the chosen pages. The dialog's printer
/// becomes the current one (none when cancelled). True when a printer was chosen.
bool RunPrintDialog(QBaseWindow* owner, int* firstPage = nullptr, int* lastPage = nullptr);

/// The printer-setup dialog over the main frame; OK makes its choice the chosen device mode.
/// True when the user pressed OK.
bool PrinterSetup();

/// Prints the area of a view (empty for the whole view) on one page with a footer label.
[[nodiscard]] bool PrintViewArea(NBaseView& view, const NBaseString& title,
                                 const NBaseString& subtitle, const QRect& area);

/// Prints a rendered area (bitmap holds its pixels from (0, 0)) on one page of the current
/// printer, at its screen size or shrunk to fit, with the footer label below it.
[[nodiscard]] bool PrintBitmap(const XPixelBuffer& bitmap, const QRect& area,
                               const NBaseString& title, const NBaseString& subtitle);

/// Opens (true) or closes (false) a print document: while open, PrintBitmap keeps its pages,
/// and closing prints them as one job (false when there was none or the job failed).
bool PrintDocumentPages(bool open);

/// Prints a text on the current printer, as many pages as needed, each with a header line of
/// the document name, the print label and the page number. True, printing nothing, for an
/// empty text; false without a current printer or when the job fails.
[[nodiscard]] bool PrintText(const NBaseString& text, const NBaseString& documentName);

/// The command "Print Images" over the selected panes (in selection order): each is printed as
/// its own job, the last selected first.
void PrintPaneImages(const std::vector<XImagePane*>& panes);
