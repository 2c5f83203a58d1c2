/*
 * Gets a column and a row count from a script or, failing that, from a dialog with two text
 * fields. The script's answer is taken as it comes, while typed texts are first parsed as whole
 * numbers, then stored in the parameter list and recorded.
 */
#include "sheets/StackLayoutSettingsParam.h"

#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "command/NCommandManager.h"
#include "command/NParameter.h"
#include "ui/ParameterHandler.h"
#include "ui/QResource.h"
#include "ui/QWindowPeer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr int kTwoFieldResource = 3900;

/// The whole text as a decimal integer.
bool ReadInteger(const NBaseString& text, int& out)
{
    const char* start = text.GetText();
    // strtol answers 0 for an empty text and stops at its terminator, so the test below would take
    // it for a number.
    if (*start == '\0')
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would spoil a good
    // number. Leading blanks pass and trailing ones fail: " 5" reads as 5, "5 " is refused.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = int(value);
    return true;
}
} // namespace

// Ask reaches these by position, columns at 0 and rows at 1, so their order must stay.
StackLayoutSettingsParam::StackLayoutSettingsParam()
{
    (void)AddInt(NStr("Number Columns"), 1, -1, 100);
    (void)AddInt(NStr("Number Rows"), 1, -1, 100);
}

const StackLayoutSettingsParam& StackLayoutSettingsParam::Instance()
{
    static const StackLayoutSettingsParam instance;
    return instance;
}

bool StackLayoutSettingsParam::Ask(const NBaseString& title, const NBaseString& message,
                                   int& columns, int& rows)
{
    NCommandManager& commands = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    if (commands.GetScriptParameters(*list))
    {
        columns = list->GetAt(0)->GetInt();
        rows = list->GetAt(1)->GetInt();
        return true;
    }
    // Without native windows there is no dialog to ask with.
    if (commands.HasScriptReadFailed() || QWindowPeer::GetFactory() == nullptr)
        return false;
    // The fields hold pointers into these strings, which therefore have to live as long as the
    // dialog uses them.
    const std::string columnText = std::to_string(columns);
    const std::string rowText = std::to_string(rows);
    const ParameterHandler::Field fields[] = {
        {"Number of Columns:", ParameterHandler::kText, "", columnText.c_str(), 0, 0},
        {"Number of Rows:", ParameterHandler::kText, "", rowText.c_str(), 0, 0},
    };
    ParameterHandler dialog(QWindowResource(kTwoFieldResource), nullptr, title, message, fields, 2,
                            nullptr, nullptr);
    NStringArray values;
    if (!dialog.RunAndGetValues(&values) || values.GetCount() < 2)
        return false;
    // Both texts are parsed into locals first, so a bad row text cannot leave a new column count
    // behind.
    int newColumns = 0;
    int newRows = 0;
    if (!ReadInteger(*values[0], newColumns) || !ReadInteger(*values[1], newRows))
        return false;
    columns = newColumns;
    rows = newRows;
    list->GetAt(0)->SetInt(columns);
    list->GetAt(1)->SetInt(rows);
    commands.RecordParameters(*list);
    return true;
}
