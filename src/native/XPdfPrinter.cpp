/*
 * Runs a wxPrintout's whole callback sequence against a cairo surface that writes a PDF or
 * PostScript file. The constructor settles the paper size, and Print derives from it both the
 * surface size in points and the page size in pixels. Pages go to a temporary file, which takes
 * the final name only if the printout and cairo both report success.
 */
#include "native/XPdfPrinter.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/paper.h>
#include <wx/print.h>

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Paper is held in tenths of a millimetre, 254 to the inch, while cairo measures these surfaces in
// points. A4 width is 2100 * 72 / 254, about 595.3 points, or 793 whole pixels at kResolution.
constexpr double kPointsPerInch = 72.0;
constexpr double kMM10PerInch = 254.0;

cairo_surface_t* CreateSurface(XPdfPrinter::Format format, const wxString& path,
                               double widthPoints, double heightPoints)
{
    if (format == XPdfPrinter::Format::PostScript)
        return cairo_ps_surface_create(path.utf8_str(), widthPoints, heightPoints);
    return cairo_pdf_surface_create(path.utf8_str(), widthPoints, heightPoints);
}

/// Owns the surface and its context; a surface whose file cannot be made is in error.
struct PdfSurface
{
    PdfSurface(XPdfPrinter::Format format, const wxString& path, double widthPoints,
               double heightPoints)
        : surface(CreateSurface(format, path, widthPoints, heightPoints)),
          cairo(cairo_create(surface))
    {
    }
    ~PdfSurface()
    {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    PdfSurface(const PdfSurface&) = delete;
    PdfSurface& operator=(const PdfSurface&) = delete;

    [[nodiscard]] bool IsOk() const
    {
        // Cairo errors stick to the object they occur on, so one check after many drawing calls is
        // enough, but context and surface must both be asked.
        return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
               cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    }

    // Declared before the context because members initialise in this order and the context is
    // created from the surface.
    cairo_surface_t* surface;
    cairo_t* cairo;
};
} // namespace

XPdfPrinter::XPdfPrinter(const wxPrintData& data, Format format)
    : m_paperMM10(2100, 2970), m_format(format)
{
    // A paper type known to the database wins over an explicit size, which is in millimetres and
    // so is multiplied by 10; otherwise the A4 default stays.
    if (const wxPrintPaperType* paper =
            wxThePrintPaperDatabase != nullptr
                ? wxThePrintPaperDatabase->FindPaperType(data.GetPaperId())
                : nullptr)
        m_paperMM10 = paper->GetSize();
    else if (data.GetPaperSize().x > 0 && data.GetPaperSize().y > 0)
        m_paperMM10 = data.GetPaperSize() * 10;
    if (data.GetOrientation() == wxLANDSCAPE)
        m_paperMM10 = wxSize(m_paperMM10.y, m_paperMM10.x);
}

bool XPdfPrinter::Print(wxPrintout& printout, const wxString& path)
{
    const wxSize pixels(int(m_paperMM10.x * kResolution / kMM10PerInch),
                        int(m_paperMM10.y * kResolution / kMM10PerInch));
    // Written beside the file and renamed when complete: a failed job leaves the old file.
    const wxString part = path + ".part";
    bool ok = false;
    {
        PdfSurface pdf(m_format, part, m_paperMM10.x * kPointsPerInch / kMM10PerInch,
                       m_paperMM10.y * kPointsPerInch / kMM10PerInch);
        if (pdf.IsOk())
        {
            // One logical unit is one printer pixel.
            cairo_scale(pdf.cairo, kPointsPerInch / kResolution, kPointsPerInch / kResolution);
            wxGraphicsContext* context =
                wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(pdf.cairo);
            auto dc = std::make_unique<wxGCDC>(context); // owns the context
            printout.SetDC(dc.get());
            printout.SetPPIScreen(wxGetDisplayPPI());
            printout.SetPPIPrinter(kResolution, kResolution);
            printout.SetPageSizePixels(pixels.x, pixels.y);
            printout.SetPaperRectPixels(wxRect(0, 0, pixels.x, pixels.y));
            printout.SetPageSizeMM(m_paperMM10.x / 10, m_paperMM10.y / 10);
            // The DC, resolutions and page size must be set by now: a printout may measure and
            // paginate here, and GetPageInfo below may depend on the result.
            printout.OnPreparePrinting();
            int minPage = 0;
            int maxPage = 0;
            int fromPage = 0;
            int toPage = 0;
            printout.GetPageInfo(&minPage, &maxPage, &fromPage, &toPage);
            // The requested range is cut to the pages that exist: 0 to 9 with limits 1 to 5
            // becomes 1 to 5. A printout without pages reports 1 to 0, so the document is never
            // begun and the job fails.
            fromPage = std::max(fromPage, minPage);
            toPage = std::min(toPage, maxPage);
            printout.OnBeginPrinting();
            const bool begun = fromPage <= toPage && printout.OnBeginDocument(fromPage, toPage);
            ok = begun;
            for (int page = fromPage; ok && page <= toPage; ++page)
            {
                if (!printout.HasPage(page))
                    continue;
                ok = printout.OnPrintPage(page);
                cairo_show_page(pdf.cairo);
            }
            if (begun)
                printout.OnEndDocument();
            printout.OnEndPrinting();
            // The printout lets go of the DC before it is deleted, and the DC with its graphics
            // context goes before the surface is finished.
            printout.SetDC(nullptr);
            dc.reset();
            // Finishing writes out what is still pending, so an error such as a full disk may show
            // only now; the status is therefore read afterwards.
            cairo_surface_finish(pdf.surface);
            ok = ok && pdf.IsOk();
        }
    }
    if (ok)
        ok = std::rename(part.utf8_str(), path.utf8_str()) == 0;
    if (!ok)
        (void)std::remove(part.utf8_str());
    return ok;
}
