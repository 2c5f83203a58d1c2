#pragma once

class NBaseString;
class QBaseWindow;

/// Shows the update popup: a small borderless window at the lower right of the work area with
/// the icon, the caption "Web Update", the text and a close button, which closes by itself after
/// its display time. The window layer installs the native one; tests their own.
class UpdatePopupPresenter
{
public:
    UpdatePopupPresenter() = default;
    UpdatePopupPresenter(const UpdatePopupPresenter&) = delete;
    UpdatePopupPresenter& operator=(const UpdatePopupPresenter&) = delete;
    virtual ~UpdatePopupPresenter() = default;

    /// animate: fades in; transparency 0 (invisible) to 255 (opaque).
    virtual void ShowUpdatePopup(QBaseWindow* parent, const NBaseString& text, bool animate,
                                 int transparency) = 0;

    /// The installed presenter, or null; not owned.
    [[nodiscard]] static UpdatePopupPresenter* Get();
    /// Installs presenter (null: none) and answers the one it replaces.
    static UpdatePopupPresenter* Install(UpdatePopupPresenter* presenter);
};

/// Through the installed presenter; nothing without one.
void ShowUpdatePopup(QBaseWindow* parent, const NBaseString& text, bool animate, int transparency);
