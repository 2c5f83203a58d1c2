#include "msrun/MSDataAccess.h"

#include "msrun/ScansFile.h"

// The spectra file branch of the data access: the info block describes the file as an image of
// one row per spectrum and one column per bin.

bool MSDataAccess::OpenSpectraFile(const NFilePath& path)
{
    if (!m_spectraFile)
        m_spectraFile = std::make_unique<MSFile::SpectraFile>();
    m_path = path;
    if (!m_spectraFile->Open(path))
        return false;
    m_width = m_spectraFile->GetBinCount();
    m_height = m_spectraFile->GetCount();
    m_minimum = m_spectraFile->GetMinimum();
    m_maximum = m_spectraFile->GetMaximum();
    // Columns are bin numbers; the y axis stays as it was.
    m_xOrigin = 0.0;
    m_xStep = 1.0;
    return true;
}

bool MSDataAccess::ReadSpectraRegion(int x0, int y0, int x1, int y1, const QPoint& target,
                                     NImage<std::int32_t>& image)
{
    if (!m_spectraFile || m_spectraFile->GetCount() == 0)
        return false;
    // A reader per read: each opens the file itself, so that threads can read at once.
    MSFile::SpectraFile::Reader reader(*m_spectraFile);
    return reader.ReadRegion(TRange<int>(x0, x1), TRange<int>(y0, y1), target, image);
}
