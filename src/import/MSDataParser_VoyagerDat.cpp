/*
 * Cuts the spectra of one file into images and writes a chosen run of them to the parse file. Ask
 * must succeed first: it cuts the file, gets the range and keeps it in members. Parse opens the
 * file again, repeats the cut, compares the image count and hands the cut to WriteSummary or
 * WriteSeparate, which both send their points through WriteSpectrum. The component numbers spectra
 * from 1 while the starts of a cut count from 0, so the writers add 1.
 */
#include "import/MSDataParser_VoyagerDat.h"

#include "base/QBusyState.h"
#include "import/DataAccessWrapper.h"
#include "import/ImportQuestions.h"

#include <algorithm>
#include <cfloat>
#include <charconv>

namespace
{
/// A number at the start of text (after blanks), as the C library reads one; false when none.
bool ReadLeadingDouble(const NBaseString& text, double& out)
{
    const char* begin = text.GetText();
    const char* end = begin + text.GetLength();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    // std::from_chars takes a minus sign but no plus sign, so a leading plus has to be skipped
    // here.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    // Text after the number is ignored, so "12.5 mm" reads as 12.5. A number out of range is an
    // error, and out then keeps its old value.
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || rest == begin)
        return false;
    out = value;
    return true;
}
} // namespace

bool MSDataParser_VoyagerDat::CutImages(DataAccessWrapper& access, ImageCut& out,
                                        const std::function<bool()>& goOn)
{
    out.counts.clear();
    // A start is stored when an image opens and a count when it closes, so the two lists have
    // equal length only after the last push below.
    out.starts.assign(1, 0);
    const int spectra = access.GetSpectrumCount();
    const NString property(NStr("YPosAbs"));
    NString text;
    double previous = 0;
    int count = 0;
    for (int i = 1; i <= spectra; ++i)
    {
        if (goOn && !goOn())
            return false;
        // Starting from the previous position makes an unreadable one compare as equal, so it
        // cannot open a new image.
        double value = previous;
        if (access.GetSpectrumText(i, property, text))
            (void)ReadLeadingDouble(text, value);
        // An image holds at least one spectrum: a first position below 0 starts none.
        if (previous > value && count > 0)
        {
            // Positions 1, 2, 3, 1, 2 drop at i = 4: count 3 is stored and the next image starts
            // at 3. The end result is counts 3, 2 and starts 0, 3.
            out.counts.push_back(count);
            out.starts.push_back(i - 1);
            count = 0;
        }
        ++count;
        previous = value;
    }
    // The last image has no drop after it to close it. A file without spectra gets one image with
    // count 0, so counts is not empty on success.
    out.counts.push_back(count);
    return true;
}

bool MSDataParser_VoyagerDat::IsValidRange(int givenFirst, int givenLast, int first, int last)
{
    // A reversed range fails as well: within 0..4, the answer 3..2 is refused because first
    // exceeds last.
    return givenFirst <= first && first <= last && last <= givenLast;
}

bool MSDataParser_VoyagerDat::AskImageRange(ImportQuestions& questions, const NFilePath& path,
                                            int& first, int& last, bool& summary)
{
    // first and last carry the proposal in and the answer out, so the proposal is copied before
    // the question overwrites it.
    const int givenFirst = first;
    const int givenLast = last;
    summary = false;
    if (!questions.AskImageRange(path, first, last, summary))
        return false;
    return IsValidRange(givenFirst, givenLast, first, last);
}

bool MSDataParser_VoyagerDat::Ask(const NFilePath& inputPath, ImportQuestions& questions)
{
    // A choice from an earlier call must not survive a failed or cancelled one; Parse refuses to
    // run while this is false.
    m_chosen = false;
    const QBusyState busy;
    DataAccessWrapper access;
    if (!OpenFile(access, inputPath))
        return false;
    // With an empty goOn the cut is not interrupted and cannot return false, so its result needs
    // no check.
    ImageCut cut;
    (void)CutImages(access, cut, {});
    int first = 0;
    int last = int(cut.counts.size()) - 1;
    bool summary = false;
    const int givenLast = last;
    if (!AskImageRange(questions, inputPath, first, last, summary))
    {
        // AskImageRange returns false for two causes. If the range is valid, only a cancel can be
        // the reason; otherwise the range is reported.
        SetImportError(NStr(IsValidRange(0, givenLast, first, last)
                                ? "Canceled in image ranges dialog"
                                : "Please enter a valid range."));
        return false;
    }
    m_chosen = true;
    m_imageCount = int(cut.counts.size());
    m_first = first;
    m_last = last;
    m_summary = summary;
    return true;
}

int MSDataParser_VoyagerDat::GetPlannedImageCount() const
{
    if (!m_chosen)
        return 0;
    return m_summary ? 1 : m_last - m_first + 1;
}

bool MSDataParser_VoyagerDat::OpenFile(DataAccessWrapper& access, const NFilePath& inputPath)
{
    if (!access.HasInterface())
    {
        SetImportError(NStr("Cannot connect to the Biospec Data Access!"));
        return false;
    }
    if (!access.OpenFile(inputPath))
    {
        SetImportError(NStr("Error while opening file"));
        return false;
    }
    return true;
}

bool MSDataParser_VoyagerDat::Interrupted()
{
    // Progress stays at 0 while the file is being cut; the call serves to learn whether the user
    // wants to stop.
    if (ReportProgress(0))
        return false;
    SetImportError(NStr("Interrupt by user"));
    return true;
}

bool MSDataParser_VoyagerDat::Parse(const NFilePath& inputPath,
                                    const ParsedTmpFileManager::Parameters& parameters)
{
    DataAccessWrapper access;
    if (!OpenFile(access, inputPath))
        return false;
    // The range is chosen on the user-interface thread before the parse: never asked here.
    if (!m_chosen)
    {
        SetImportError(NStr("No image range was chosen for this file"));
        return false;
    }
    ImageCut cut;
    if (!CutImages(access, cut, [this] { return !Interrupted(); }))
        return false;
    // m_first and m_last index the lists of this new cut without further checks, so the count must
    // match the one they were chosen from.
    if (int(cut.counts.size()) != m_imageCount)
    {
        SetImportError(NStr("The images of the file changed since their range was chosen"));
        return false;
    }
    return m_summary ? WriteSummary(access, inputPath, cut, parameters)
                     : WriteSeparate(access, inputPath, cut, parameters);
}

bool MSDataParser_VoyagerDat::WriteSpectrum(DataAccessWrapper& access, int spectrum,
                                            const ParsedTmpFileManager::Parameters& parameters)
{
    std::vector<double> masses;
    std::vector<double> intensities;
    // A spectrum that cannot be read gives no points; its scan stays.
    const int points = access.GetSpectrum(spectrum, masses, intensities);
    // A count of 0 or less skips the loop and still succeeds; only a point that cannot be stored
    // returns false.
    for (int j = 0; j < points; ++j)
        if (!StorePoint(masses[std::size_t(j)], intensities[std::size_t(j)], parameters))
            return false;
    return true;
}

bool MSDataParser_VoyagerDat::WriteSummary(DataAccessWrapper& access, const NFilePath& inputPath,
                                           const ImageCut& cut,
                                           const ParsedTmpFileManager::Parameters& parameters)
{
    // The longest chosen image sets the number of rows. With counts 3 and 2, the last row gets
    // points from the first image only.
    int rows = 0;
    for (int k = m_first; k <= m_last; ++k)
        rows = std::max(rows, cut.counts[std::size_t(k)]);
    if (!BeginSingleImage(inputPath))
        return false;
    ImageHeader& image = GetImageHeaderRecord();
    for (int r = 0; r < rows; ++r)
    {
        if (!ReportProgress(double(r) / rows))
        {
            SetImportError(NStr("Interrupt by user"));
            return false;
        }
        // The row's ordinal, which advances for rejected rows too.
        if (!parameters.AcceptsScan(r + 1, r))
            continue;
        SetScanHeader(r, r, 0);
        if (!WriteScanHeader(false))
            return false;
        // An image starting at 3 supplies spectrum 4 to row 0. Images too short for this row are
        // passed over.
        for (int k = m_first; k <= m_last; ++k)
            if (r < cut.counts[std::size_t(k)] &&
                !WriteSpectrum(access, cut.starts[std::size_t(k)] + r + 1, parameters))
                return false;
        if (!WriteScanHeader(true))
            return false;
        ++image.scanCount;
    }
    return WriteImageHeader(true);
}

bool MSDataParser_VoyagerDat::WriteSeparate(DataAccessWrapper& access, const NFilePath& inputPath,
                                            const ImageCut& cut,
                                            const ParsedTmpFileManager::Parameters& parameters)
{
    // The image count starts at 0 and is raised after each finished image, so the closing header
    // write carries the final number.
    SetFileHeader(inputPath.GetString(), 0);
    if (!WriteFileHeader(false))
        return false;
    const int chosen = m_last - m_first + 1;
    int written = 0;
    ImageHeader& image = GetImageHeaderRecord();
    for (int k = m_first; k <= m_last; ++k)
    {
        // Each image gets an equal share of the progress: the second of three covers 1/3 to 2/3,
        // and the reports inside the loop run from 0 to 1 within it.
        PushProgressRange(double(k - m_first) / chosen, double(k - m_first + 1) / chosen);
        SetImageHeader(written, DBL_MAX, -DBL_MAX, 0, DBL_MAX, -DBL_MAX);
        if (!WriteImageHeader(false))
            return false;
        const int count = cut.counts[std::size_t(k)];
        // An image without spectra skips this loop, so the division by count is not reached with
        // 0.
        for (int r = 0; r < count; ++r)
        {
            if (!ReportProgress(double(r) / count))
            {
                SetImportError(NStr("Interrupt by user"));
                return false;
            }
            if (!parameters.AcceptsScan(r + 1, r))
                continue;
            SetScanHeader(image.scanCount, r, 0);
            if (!WriteScanHeader(false) ||
                !WriteSpectrum(access, cut.starts[std::size_t(k)] + r + 1, parameters) ||
                !WriteScanHeader(true))
                return false;
            ++image.scanCount;
        }
        if (!WriteImageHeader(true))
            return false;
        SetFileHeader(inputPath.GetString(), ++written);
        PopProgressRange();
    }
    return WriteFileHeader(true);
}
