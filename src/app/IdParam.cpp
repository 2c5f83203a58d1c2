/*
 * Supplies a command's identifier from the running script or, failing that, from an installed
 * presenter. A value typed by the user is recorded so that a replay can give it back through the
 * script path.
 */
#include "app/IdParam.h"

#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "command/NCommandManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace
{
// User-interface thread only.
IdParam::Presenter* s_presenter = nullptr;

/// The whole text as a decimal integer of the int range.
bool ReadDecimal(const NBaseString& text, int& value)
{
    const NString copy(text);
    const char* begin = copy.GetText();
    if (*begin == '\0')
        return false;
    // strtoll reports overflow only through errno, hence the reset before it. "12x" fails because
    // end stops at the x, and "3000000000" fits a long long but exceeds INT_MAX; on failure value
    // stays untouched.
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(begin, &end, 10);
    if (errno != 0 || *end != '\0' || read < INT_MIN || read > INT_MAX)
        return false;
    value = int(read);
    return true;
}
} // namespace

IdParam::IdParam()
{
    AddInt(NStr("Id"), 0, 0, 2147483647);
}

const IdParam& IdParam::Instance()
{
    static const IdParam instance;
    return instance;
}

bool IdParam::GetId(int& id, const NBaseString& title, const NBaseString& message)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    NCommandManager& manager = NCommandManager::Instance();
    if (manager.GetScriptParameters(*list))
    {
        id = list->GetAt(0)->GetInt();
        return true;
    }
    // The validator only accepts or refuses, so the text is converted again here. Cancelling
    // returns before anything is recorded.
    NString text;
    if (s_presenter == nullptr || !s_presenter->RunIdDialog(title, message, ValidateId, text) ||
        !ReadDecimal(text, id))
        return false;
    list->GetAt(0)->SetInt(id);
    manager.RecordParameters(*list);
    return true;
}

bool IdParam::ValidateId(const NStringArray& texts)
{
    int value = 0;
    if (texts.GetCount() > 0 && ReadDecimal(*texts[0], value) && value > 0)
        return true;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Error"), NStr("Invalide number"),
                NStr("Please enter a valid number."), -1);
    return false;
}

IdParam::Presenter* IdParam::Install(Presenter* presenter)
{
    Presenter* previous = s_presenter;
    s_presenter = presenter;
    return previous;
}
