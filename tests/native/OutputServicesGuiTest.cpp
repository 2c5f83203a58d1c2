#include "ui/QOutputServices.h"

#include "base/NString.h"
#include "native/XClipboard.h"
#include "native/XExportImage.h"
#include "native/XPrinting.h"
#include "view/QViewServices.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

// The services that windows above the native layer print, export and copy through: the
// application installs the native ones.
namespace
{
/// Takes the installed service out to look at it and puts it back.
template <class F> F Installed(F (*install)(F))
{
    const F current = install(nullptr);
    (void)install(current);
    return current;
}
} // namespace

TEST(OutputServices, TheApplicationInstallsTheNativeServices)
{
    EXPECT_EQ(Installed(&InstallPrintDialogRunner), &RunPrintDialog);
    EXPECT_EQ(Installed(&InstallTextPrinter), &PrintText);
    EXPECT_EQ(Installed(&InstallTextCopier), &CopyTextToClipboard);
    EXPECT_EQ(Installed(&InstallViewAreaPrinter), &PrintViewArea);
    EXPECT_EQ(Installed(&InstallViewImageExporter), &ExportImage);
    EXPECT_EQ(Installed(&InstallPaneAreaCopier), &CopyPaneAreaToClipboard);
}

TEST(OutputServices, AnInstalledCopierIsTheOneCalledAndTextReadsBack)
{
    const NString text("Id\tName\n1\t\xc3\xa9t\xc3\xa9\n");
    ASSERT_TRUE(PutTextOnClipboard(text));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    const bool read = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    ASSERT_TRUE(read);
    EXPECT_EQ(data.GetText().utf8_string(), std::string(text.GetText()));

    const TextCopier previous = InstallTextCopier(nullptr);
    EXPECT_FALSE(PutTextOnClipboard(text)) << "without a copier nothing is copied";
    (void)InstallTextCopier(previous);
}
