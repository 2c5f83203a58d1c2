/*
 * Keeps one shared pointer to the installed presenter and forwards popup requests to it; as it is
 * not owned, it must be replaced before the presenter is deleted.
 */
#include "ui/UpdatePopup.h"

#include <utility>

namespace
{
UpdatePopupPresenter*& Installed()
{
    static UpdatePopupPresenter* presenter = nullptr;
    return presenter;
}
} // namespace

UpdatePopupPresenter* UpdatePopupPresenter::Get()
{
    return Installed();
}

UpdatePopupPresenter* UpdatePopupPresenter::Install(UpdatePopupPresenter* presenter)
{
    return std::exchange(Installed(), presenter);
}

void ShowUpdatePopup(QBaseWindow* parent, const NBaseString& text, bool animate, int transparency)
{
    if (UpdatePopupPresenter* presenter = Installed())
        presenter->ShowUpdatePopup(parent, text, animate, transparency);
}
