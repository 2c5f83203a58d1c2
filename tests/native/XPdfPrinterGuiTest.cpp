/*
 * Prints a two-page printout to a PDF path twice, once with a document start that succeeds and
 * once with one that is refused, then compares the printout's call counters and the files left in
 * a temporary folder. A refused start must yield no pages, no end call and no file.
 */
#include "native/XPdfPrinter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/cmndata.h>
#include <wx/print.h>

#include <filesystem>
#include <string>

namespace
{
/// Two pages; counts the document calls the printer makes.
class CountingPrintout : public wxPrintout
{
public:
    explicit CountingPrintout(bool beginOk) : m_beginOk(beginOk) {}

    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        *minPage = *fromPage = 1;
        *maxPage = *toPage = 2;
    }
    bool HasPage(int page) override { return page == 1 || page == 2; }
    bool OnBeginDocument(int, int) override
    {
        ++begun;
        return m_beginOk;
    }
    void OnEndDocument() override { ++ended; }
    bool OnPrintPage(int) override
    {
        ++printed;
        GetDC()->DrawRectangle(10, 10, 20, 20);
        return true;
    }

    int begun = 0;
    int ended = 0;
    int printed = 0;

private:
    bool m_beginOk;
};

TEST(XPdfPrinter, EndsOnlyADocumentThatBegan)
{
    TempFolder folder;
    for (const bool beginOk : {true, false})
    {
        SCOPED_TRACE(beginOk ? "begins" : "refuses to begin");
        const std::string path = folder / (beginOk ? "begun.pdf" : "refused.pdf");
        CountingPrintout printout(beginOk);
        EXPECT_EQ(XPdfPrinter(wxPrintData()).Print(printout, path), beginOk);
        EXPECT_EQ(printout.begun, 1);
        // The end call is paired with a successful start, so a refusal leaves 0 here although
        // begun is 1.
        EXPECT_EQ(printout.ended, beginOk ? 1 : 0);
        EXPECT_EQ(printout.printed, beginOk ? 2 : 0);
        EXPECT_EQ(std::filesystem::exists(path), beginOk);
        // Checked in both cases, since neither a finished nor a refused job may leave its partial
        // file.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}
} // namespace
