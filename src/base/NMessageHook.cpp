/*
 * Reduces a task dialog to a single ShowMessage call on the hook. The icon flag selects the kind,
 * with Information as the fallback, and the first button is answered at once.
 */
#include "base/NMessageHook.h"

int NMessageHook::RunTaskDialog(const Dialog& dialog)
{
    Kind kind = Kind::Information;
    switch (dialog.flags & kIconMask)
    {
    case kWarningIcon:
        kind = Kind::Warning;
        break;
    case kErrorIcon:
        kind = Kind::Error;
        break;
    case kQuestionIcon:
        kind = Kind::Question;
        break;
    default:
        break;
    }
    ShowMessage(kind, dialog.title, dialog.mainText, dialog.content,
                (dialog.flags & kCheckBoxFlags) != 0 ? 0 : -1);
    return kFirstButton;
}

NMessageHook* NMessageHook::Install(NMessageHook* hook)
{
    // The cast gives null when the replaced presenter is no hook.
    return dynamic_cast<NMessageHook*>(NTaskDialogPresenter::Install(hook));
}

// The :: selects the free function; the plain name would find the virtual member.
void NMessageHook::Show(Kind kind, const NBaseString& title, const NBaseString& text,
                        const NBaseString& detail, int key)
{
    ::ShowMessage(nullptr, kind, title, text, detail, key);
}
