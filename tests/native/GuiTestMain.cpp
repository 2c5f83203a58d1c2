#include "native/XApplication.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>

/// Starts the toolkit through the program's application object around the display tests.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery lists the tests at build time, where no display may exist.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new XApplication);
    if (!wxEntryStart(argc, argv))
    {
        std::fputs("The toolkit did not start; display tests run under xvfb-run.\n", stderr);
        return 1;
    }
    int result = 1;
    if (wxTheApp->CallOnInit())
    {
        result = RUN_ALL_TESTS();
        (void)wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
