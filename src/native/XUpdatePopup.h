#pragma once

#include "ui/UpdatePopup.h"

/// The update popup as a borderless frame of ours at the lower right of the work area (the
/// desktop's notification service is not always there): the icon, the caption "Web Update", the
/// text fitted to its lines, a close button, and the download address as a link when it is an
/// http or https address. It fades in over a second when animated and closes itself after 20 s.
class XUpdatePopup : public UpdatePopupPresenter
{
public:
    static constexpr int kIconResource = 433;
    static constexpr int kShowMs = 20000;
    static constexpr int kFadeMs = 1000;

    void ShowUpdatePopup(QBaseWindow* parent, const NBaseString& text, bool animate,
                         int transparency) override;
};

/// The native notice look of DialogLook.h.
void ApplyNativeNoticeLook(QBaseWindow& window, int boldControl, int pictureControl,
                           int bitmapResource);
