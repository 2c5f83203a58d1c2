#pragma once

#include "ui/ModalPopUpContext.h"

/// What a modal scope does to the wx windows: the main frame and the application's free windows
/// take no input while it lasts, and the focus goes back to a window that still exists.
class XModalWindows : public ModalPopUpContext::Windows
{
public:
    [[nodiscard]] std::unique_ptr<ModalPopUpContext::Focus> GetFocus() override;
    void EnableMainFrame(bool enable) override;
    void EnableAllWindows(bool enable) override;
    void EnableDialog(QDialog& dialog, bool enable) override;
};
