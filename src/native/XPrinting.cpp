#include "native/XPrinting.h"

#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "native/PrintLayout.h"
#include "native/TextRaster.h"
#include "native/XMainFrame.h"
#include "native/XOffscreenRender.h"
#include "native/XPdfPrinter.h"
#include "native/XPixelBuffer.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "native/XWxBitmap.h"
#include "ui/ShowProgress.h"
#include "view/NBaseView.h"
#include "view/XImagePane.h"

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace
{
/// The printer of the last print dialog; null before the first one and after a cancelled one.
std::unique_ptr<wxPrintDialogData>& CurrentPrinter()
{
    static std::unique_ptr<wxPrintDialogData> s_current;
    return s_current;
}

wxWindow* MainWindow()
{
    if (XMainFrame* frame = XMainFrame::Get())
        return frame;
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

/// The printer font: its point size is the character height on the printer's DC.
wxFont CreatePrinterFont(bool bold)
{
    return wxFont(wxFontInfo(PrintLayout::kFontPoints)
                      .Family(wxFONTFAMILY_TELETYPE)
                      .FaceName(TextRaster::MapFaceName(PrintLayout::kFontFace))
                      .Bold(bold));
}

/// Line height of the DC's current font: ascent + descent + both leadings.
int GetPrinterLineHeight(wxDC& dc)
{
    const wxFontMetrics metrics = dc.GetFontMetrics();
    return std::max(1, metrics.ascent + metrics.descent + metrics.internalLeading +
                           metrics.externalLeading);
}

/// One unit is one device pixel, black text on a transparent background.
void PrepareDC(wxDC& dc)
{
    dc.SetMapMode(wxMM_TEXT);
    dc.SetUserScale(1.0, 1.0);
    dc.SetLogicalOrigin(0, 0);
    dc.SetDeviceOrigin(0, 0);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

QPoint GetPageSize(const wxPrintout& printout)
{
    QPoint size;
    printout.GetPageSizePixels(&size.x, &size.y);
    return size;
}

/// The kinds of file a print to file writes, in the order its chooser offers them.
struct PrintFileType
{
    const char* description;
    const char* extension;
    XPdfPrinter::Format format;
};
constexpr PrintFileType kPrintFileTypes[] = {
    {"PDF file (*.pdf)", "pdf", XPdfPrinter::Format::Pdf},
    {"PostScript file (*.ps)", "ps", XPdfPrinter::Format::PostScript},
};

/// The entry of kPrintFileTypes whose extension the path's name ends in; -1 for none.
int PrintFileTypeOf(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt();
    for (std::size_t i = 0; i < std::size(kPrintFileTypes); ++i)
        if (extension.IsSameAs(kPrintFileTypes[i].extension, false))
            return int(i);
    return -1;
}

/// The format chosen with the file of the last print dialog.
XPdfPrinter::Format& ChosenFileFormat()
{
    static XPdfPrinter::Format s_format = XPdfPrinter::Format::Pdf;
    return s_format;
}

/// The format of a print into path: the one its extension names, else the chosen one.
XPdfPrinter::Format FileFormatOf(const wxString& path)
{
    const int type = PrintFileTypeOf(path);
    return type >= 0 ? kPrintFileTypes[type].format : ChosenFileFormat();
}

/// The file of a print to file, chosen as every save chooser chooses: a name typed without an
/// extension gets the chosen type's, and a name that ends in one of the types' extensions is of
/// that type. False when the user cancels.
bool ChoosePrintFile(wxWindow& parent, const wxString& former, wxString& path,
                     XPdfPrinter::Format& format)
{
    wxString wildcard;
    for (const PrintFileType& type : kPrintFileTypes)
        wildcard += wxString(wildcard.empty() ? "" : "|") + type.description + "|*." +
                    type.extension;
    const wxFileName was(former);
    wxFileDialog chooser(&parent, "Print to File", was.GetPath(), was.GetFullName(), wildcard,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    chooser.SetFilterIndex(std::max(PrintFileTypeOf(former), 0));
    if (chooser.ShowModal() != wxID_OK)
        return false;
    const wxString typed = chooser.GetPath();
    if (typed.empty())
        return false;
    const int named = PrintFileTypeOf(typed);
    const int index =
        named >= 0 ? named
                   : std::clamp(chooser.GetFilterIndex(), 0, int(std::size(kPrintFileTypes)) - 1);
    path = wxFileName(typed).HasExt() ? typed
                                      : typed + "." + kPrintFileTypes[index].extension;
    // The chooser asked about the name as typed, not about the completed one.
    if (path != typed && wxFileName::FileExists(path) &&
        !AskQuestion(nullptr, QuestionKey::NoKey, NStr("Print to File"),
                     NString(FromWxString(wxFileName(path).GetFullName()),
                             NStr(" already exists.\nDo you want to replace it?")),
                     NString::Empty(), NString::Empty(), false, NStr("Yes"), NStr("No"), false,
                     false))
        return false;
    format = kPrintFileTypes[index].format;
    return true;
}

/// OK in the print dialog: with "Print to File" ticked, the file is chosen here, in place of
/// the dialog's own chooser, which offers PostScript only and takes the name as typed.
void OnPrintDialogOk(wxGenericPrintDialog& dialog, wxCommandEvent& event)
{
    if (dialog.m_printToFileCheckBox == nullptr || !dialog.m_printToFileCheckBox->GetValue())
    {
        event.Skip();
        return;
    }
    (void)dialog.TransferDataFromWindow();
    wxPrintDialogData& data = dialog.GetPrintDialogData();
    // An empty "To" prints the "From" page alone, as the dialog has it.
    if (data.GetToPage() < 1)
        data.SetToPage(data.GetFromPage());
    wxString path;
    XPdfPrinter::Format format = XPdfPrinter::Format::Pdf;
    if (!ChoosePrintFile(dialog, data.GetPrintData().GetFilename(), path, format))
        return;
    data.GetPrintData().SetPrintMode(wxPRINT_MODE_FILE);
    data.GetPrintData().SetFilename(path);
    ChosenFileFormat() = format;
    dialog.EndModal(wxID_OK);
}

/// Prints the job on the current printer: into a PDF or PostScript file when its data is in
/// file mode, else through the toolkit's printer without showing its dialog again.
bool RunPrintJob(wxPrintout& printout)
{
    wxPrintDialogData* current = CurrentPrinter().get();
    if (current == nullptr)
        return false;
    const wxPrintData& data = current->GetPrintData();
    if (data.GetPrintMode() == wxPRINT_MODE_FILE && !data.GetFilename().empty())
        return XPdfPrinter(data, FileFormatOf(data.GetFilename())).Print(printout,
                                                                          data.GetFilename());
    wxPrinter printer(current);
    return printer.Print(MainWindow(), &printout, false);
}

/// A text, page by page, under a header line.
class TextPrintout : public wxPrintout
{
public:
    TextPrintout(const NBaseString& text, const NBaseString& documentName)
        : wxPrintout(ToWxString(documentName)), m_text(text),
          m_documentName(ToWxString(documentName))
    {
        NString label;
        PrintLayout::BuildPrintLabel(NString::Empty(), NString::Empty(), label);
        m_label = ToWxString(label);
    }

    void OnPreparePrinting() override
    {
        wxDC& dc = *GetDC();
        PrepareDC(dc);
        m_normalFont = CreatePrinterFont(false);
        m_boldFont = CreatePrinterFont(true);
        // Measured in the font the text is drawn in, so that every counted line fits the box.
        dc.SetFont(m_normalFont);
        m_lineHeight = GetPrinterLineHeight(dc);
        m_printable = PrintLayout::GetPrintableArea(GetPageSize(*this), m_lineHeight, true);
        m_textBox = PrintLayout::GetTextBox(m_printable, m_lineHeight);
        m_pages = PrintLayout::PaginateText(m_text,
                                            PrintLayout::GetLinesPerPage(m_textBox, m_lineHeight));
    }

    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        *minPage = 1;
        *maxPage = int(m_pages.size());
        *fromPage = 1;
        *toPage = int(m_pages.size());
    }

    bool HasPage(int page) override { return page >= 1 && page <= int(m_pages.size()); }

    bool OnPrintPage(int page) override
    {
        wxDC& dc = *GetDC();
        PrepareDC(dc);
        const wxRect header(m_printable.left, m_printable.top, m_printable.GetWidth(),
                            m_lineHeight);
        dc.SetFont(m_boldFont);
        dc.DrawLabel(m_documentName, header, wxALIGN_LEFT | wxALIGN_TOP);
        dc.DrawLabel(m_label, header, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
        dc.DrawLabel(wxString::FromUTF8(PrintLayout::GetPageText(page)), header,
                     wxALIGN_RIGHT | wxALIGN_TOP);
        // The lines fit the box by their count, so nothing is clipped (a graphics DC over a
        // PDF surface has no size, and ending a clip there would clip everything after).
        dc.SetFont(m_normalFont);
        int y = m_textBox.top;
        for (const std::string& line : m_pages[std::size_t(page - 1)])
        {
            dc.DrawText(wxString::FromUTF8(line), m_textBox.left, y);
            y += m_lineHeight;
        }
        return true;
    }

private:
    NString m_text;
    wxString m_documentName;
    wxString m_label;
    wxFont m_normalFont;
    wxFont m_boldFont;
    int m_lineHeight = 1;
    PrintLayout::Area m_printable;
    PrintLayout::Area m_textBox;
    std::vector<PrintLayout::TextPage> m_pages;
};

/// A rendered area on one page, its footer label below it.
/// One page of rendered pixels with its footer label.
struct BitmapPage
{
    XPixelBuffer bitmap;
    wxString label;
};

/// Rendered areas, one a page, each with its footer label.
class BitmapPrintout : public wxPrintout
{
public:
    BitmapPrintout(const std::vector<const BitmapPage*>& pages, const NBaseString& title)
        : wxPrintout(ToWxString(title)), m_pages(pages)
    {
    }

    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        *minPage = 1;
        *maxPage = int(m_pages.size());
        *fromPage = 1;
        *toPage = int(m_pages.size());
    }

    bool HasPage(int page) override { return page >= 1 && page <= int(m_pages.size()); }

    bool OnPrintPage(int page) override
    {
        if (!HasPage(page))
            return false;
        const XPixelBuffer& pixels = m_pages[std::size_t(page - 1)]->bitmap;
        const wxString& label = m_pages[std::size_t(page - 1)]->label;
        wxDC& dc = *GetDC();
        PrepareDC(dc);
        const wxFont font = CreatePrinterFont(false);
        dc.SetFont(font);
        const int lineHeight = GetPrinterLineHeight(dc);
        const PrintLayout::Area printable =
            PrintLayout::GetPrintableArea(GetPageSize(*this), lineHeight, true);
        int printerX = 0;
        int printerY = 0;
        int screenX = 0;
        int screenY = 0;
        GetPPIPrinter(&printerX, &printerY);
        GetPPIScreen(&screenX, &screenY);
        const QPoint size(pixels.GetWidth(), pixels.GetHeight());
        const QPoint printed = PrintLayout::GetPrintedImageSize(
            size, screenX > 0 ? double(printerX) / screenX : 1.0,
            screenY > 0 ? double(printerY) / screenY : 1.0, printable);

        wxBitmap bitmap = ToWxBitmap(pixels);
        wxMemoryDC source(bitmap);
        const bool drawn =
            source.IsOk() && dc.StretchBlit(printable.left, printable.top, printed.x, printed.y,
                                            &source, 0, 0, size.x, size.y);
        m_drawn = m_drawn || drawn;
        if (!drawn)
            return true;

        // The footer: centred, word-wrapped, its bottom on the printable area's bottom.
        const int boxLeft = printable.left + 5;
        const int boxWidth = printable.right - boxLeft;
        const std::vector<std::string> lines =
            PrintLayout::WrapText(FromWxString(label), boxWidth,
                                  [&dc](const std::string& line)
                                  { return dc.GetTextExtent(wxString::FromUTF8(line)).x; });
        int y = printable.bottom - int(lines.size()) * lineHeight;
        for (const std::string& line : lines)
        {
            const wxString text = wxString::FromUTF8(line);
            dc.DrawText(text, boxLeft + (boxWidth - dc.GetTextExtent(text).x) / 2, y);
            y += lineHeight;
        }
        return true;
    }

    /// Whether any page's pixels reached the page.
    [[nodiscard]] bool WasDrawn() const { return m_drawn; }

private:
    std::vector<const BitmapPage*> m_pages;
    bool m_drawn = false;
};

/// The pages of the open print document, printed as one job when it closes.
struct PrintDocument
{
    bool open = false;
    NString title;
    std::vector<std::unique_ptr<BitmapPage>> pages;
};
PrintDocument& OpenDocument()
{
    static PrintDocument document;
    return document;
}

bool RunBitmapJob(const std::vector<const BitmapPage*>& pages, const NBaseString& title)
{
    BitmapPrintout printout(pages, title);
    const bool printed = RunPrintJob(printout);
    if (printed && !printout.WasDrawn())
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Print"), NStr("Print Error."),
                    NString::Empty(), -1);
        return false;
    }
    return printed;
}
} // namespace

wxPrintData& GetChosenPrintData()
{
    static wxPrintData s_chosen;
    return s_chosen;
}

bool RunPrintDialog(QBaseWindow* owner, int* firstPage, int* lastPage)
{
    wxWindow* parent = owner != nullptr ? XWindowPeer::GetNativeWindow(owner) : nullptr;
    if (parent == nullptr)
        parent = MainWindow();
    const bool range = firstPage != nullptr && lastPage != nullptr;
    wxPrintDialogData data(GetChosenPrintData());
    data.EnablePageNumbers(range);
    data.EnableSelection(range);
    if (range)
    {
        data.SetMinPage(1);
        data.SetMaxPage(*lastPage);
        data.SetFromPage(1);
        data.SetToPage(*lastPage);
        data.SetAllPages(true);
        data.SetSelection(true);
    }
    CurrentPrinter().reset();
    ChosenFileFormat() = XPdfPrinter::Format::Pdf;
    // wx's own dialog: the native one runs a whole print operation of its own on GTK.
    wxGenericPrintDialog dialog(parent, &data);
    dialog.Bind(
        wxEVT_BUTTON, [&dialog](wxCommandEvent& event) { OnPrintDialogOk(dialog, event); },
        wxID_OK);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxPrintDialogData& chosen = dialog.GetPrintDialogData();
    if (range)
    {
        // The dialog offers "All" and "Pages"; "All" is the choice it opened on, the selection.
        const PrintLayout::RangeChoice choice =
            !chosen.GetAllPages()   ? PrintLayout::RangeChoice::Pages
            : chosen.GetSelection() ? PrintLayout::RangeChoice::Selection
                                    : PrintLayout::RangeChoice::All;
        PrintLayout::ApplyPageRange(choice, chosen.GetFromPage(), chosen.GetToPage(), *firstPage,
                                    *lastPage);
    }
    CurrentPrinter() = std::make_unique<wxPrintDialogData>(chosen);
    return true;
}

bool PrinterSetup()
{
    wxWindow* parent = MainWindow();
    if (parent == nullptr)
        return false;
    wxPageSetupDialogData data(GetChosenPrintData());
    wxPageSetupDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    GetChosenPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
    return true;
}

bool PrintViewArea(NBaseView& view, const NBaseString& title, const NBaseString& subtitle,
                   const QRect& area)
{
    XPixelBuffer bitmap;
    QRect exportArea;
    if (!RenderExportArea(view, area, bitmap, exportArea))
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Print Error"),
                    NStr("The image could not be printed"),
                    NStr("Its size is too big. Please reduce the zoom factor or select a smaller "
                         "part of the image."),
                    -1);
        return false;
    }
    return PrintBitmap(bitmap, exportArea, title, subtitle);
}

bool PrintBitmap(const XPixelBuffer& bitmap, const QRect& area, const NBaseString& title,
                 const NBaseString& subtitle)
{
    if (area.IsEmpty() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return false;
    NString label;
    PrintLayout::BuildPrintLabel(title, subtitle, label);
    auto page = std::make_unique<BitmapPage>(BitmapPage{bitmap, ToWxString(label)});
    PrintDocument& document = OpenDocument();
    if (document.open)
    {
        // Printed with the document's other pages when it closes.
        if (document.pages.empty())
            document.title = title;
        document.pages.push_back(std::move(page));
        return true;
    }
    return RunBitmapJob({page.get()}, title);
}

bool PrintDocumentPages(bool open)
{
    PrintDocument& document = OpenDocument();
    if (open)
    {
        document.open = true;
        document.pages.clear();
        return true;
    }
    document.open = false;
    const std::vector<std::unique_ptr<BitmapPage>> pages = std::move(document.pages);
    document.pages.clear();
    if (pages.empty())
        return false;
    std::vector<const BitmapPage*> order;
    for (const auto& page : pages)
        order.push_back(page.get());
    return RunBitmapJob(order, document.title);
}

bool PrintText(const NBaseString& text, const NBaseString& documentName)
{
    QBusyState busy;
    if (CurrentPrinter() == nullptr)
        return false;
    if (text.GetLength() == 0)
        return true;
    TextPrintout printout(text, documentName);
    return RunPrintJob(printout);
}

void PrintPaneImages(const std::vector<XImagePane*>& panes)
{
    if (panes.empty())
        return;
    static const QuestionKey s_areaKey;
    // Not the key of the export loop's question: remembering one answer must not answer both.
    static const QuestionKey s_continueKey;
    const NString title(NStr("Print "), GetRunTermForItems());
    if (!RunPrintDialog(nullptr))
        return;
    ShowProgress progress(title, NString(NStr("Printing "), GetRunsTermForItems()),
                          int(panes.size()), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    for (auto it = panes.rbegin(); it != panes.rend(); ++it)
    {
        XImagePane& pane = **it;
        NString name;
        pane.GetName(name);
        QRect area = kEmptyRect;
        QRect box;
        if (pane.GetSelectionBox(box))
        {
            const bool selected =
                AskQuestion(nullptr, s_areaKey, NString(title, NStr(": "), name),
                            NStr("Print only selected area?"), NStr("An area is drawn."),
                            NString::Empty(), true, NStr("Yes"), NStr("No"), false, true);
            if (!selected && NPopUpDialogManager::Get().IsQuestionCancelled())
                return;
            if (selected)
            {
                area = pane.GetView().ModelToViewRect(box);
                area.Inset(1, 1);
            }
        }
        progress.Step();
        NString fileName;
        pane.GetRunFileName(fileName);
        if (!PrintViewArea(pane.GetView(), fileName, NString::Empty(), area))
        {
            const NString detail(NStr("The "), GetRunTerm(), NStr(" "), name,
                                 NStr(" could not be printed."));
            if (!AskQuestion(nullptr, s_continueKey, title, NStr("Continue to print?"), detail,
                             NString::Empty(), true, NStr("Yes"), NStr("No"), false, false))
                return;
        }
    }
}
