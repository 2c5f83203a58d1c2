#include "detection/BaseDetectDialog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/// A window whose run asks for a preview again while it runs, as a change callback does when
/// the progress lets input through.
class ReenteringWindow : public BaseDetectDialog
{
public:
    ReenteringWindow() : BaseDetectDialog(10210, false) {}

    void FirstOpen() override {}
    void ReadControls(bool) override {}
    void SetDefault(bool) override {}
    void SetLast(bool) override {}
    void SetFromMSRun(Gel&, bool) override {}
    void StoreLastDetectionValues(NUserPreferences&) override {}
    void ShowDeisotopeValues() override {}
    void ApplyDetectionState() override {}
    void ApplyDeisotopeState() override {}
    void RunOnPanes(const NDynamicArray<GelPane*>& panes, bool preview) override
    {
        EXPECT_TRUE(preview);
        ++runs;
        ++depth;
        deepest = std::max(deepest, depth);
        if (runs <= requests)
            PreviewPanes(panes);
        --depth;
    }

    int requests = 0;
    int runs = 0;
    int depth = 0;
    int deepest = 0;
};
} // namespace

// A preview asked for while one runs starts no second run inside the first: the running one
// goes once more afterwards, however many requests came in.
TEST(BaseDetectDialogTest, APreviewAskedForDuringAPreviewRunsAfterIt)
{
    struct Case
    {
        int requests;
        int runs;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{3, 4}})
    {
        SCOPED_TRACE(c.requests);
        auto* window = new ReenteringWindow;
        window->requests = c.requests;
        NDynamicArray<GelPane*> panes;
        window->PreviewPanes(panes);
        EXPECT_EQ(window->deepest, 1);
        EXPECT_EQ(window->runs, c.runs);
        // And the next preview runs again.
        window->requests = 0;
        window->runs = 0;
        window->PreviewPanes(panes);
        EXPECT_EQ(window->runs, 1);
        EXPECT_EQ(BaseDetectDialog::GetWindows().back(), window);
        BaseDetectDialog::DeleteWindows();
        EXPECT_TRUE(BaseDetectDialog::GetWindows().empty());
    }
}
