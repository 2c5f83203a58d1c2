#pragma once

#include <wx/cmndata.h>

class wxPrintout;

/// Prints a wxPrintout into a PDF or PostScript file, page by page, without a printer or
/// dialog: the print data in file mode is printed this way. Drawing goes through a wx graphics
/// DC over a cairo surface of the format, so text stays text. The page is the print data's
/// paper and orientation (A4 when none is set) at kResolution pixels per inch.
class XPdfPrinter
{
public:
    /// The unit of the page: the text system sets fonts at 96 pixels per inch, so that a point
    /// size prints at its size, as on a printer's DC.
    static constexpr int kResolution = 96;

    enum class Format
    {
        Pdf,
        PostScript,
    };

    explicit XPdfPrinter(const wxPrintData& data, Format format = Format::Pdf);

    /// Prints every page of the printout's page range that it has into path, replacing the
    /// file once the job is complete. False, leaving path as it was, when the file cannot be
    /// written or the printout stops the document.
    [[nodiscard]] bool Print(wxPrintout& printout, const wxString& path);

private:
    wxSize m_paperMM10; // paper in tenths of a millimetre, orientation applied
    Format m_format;
};
