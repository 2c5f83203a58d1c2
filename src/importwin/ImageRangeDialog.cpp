/*
 * Asks the user which images of a file to extract, in a modal dialog that starts with the whole
 * range offered. Ask builds the dialog and Run shows it, handing the choice to the caller only
 * when the dialog was confirmed. Accept, set as the OK callback, stands between them: it parses
 * both fields and stores a range only if it lies within the one given.
 */
#include "importwin/ImageRangeDialog.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceRegistry.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QEditField.h"
#include "ui/QResource.h"
#include "ui/QToggleControl.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace
{
using enum ControlClass;
using namespace ControlFlag;

// clang-format off
const DialogTemplate kResource{ImageRangeDialog::kResourceId, "Images range to extract", 8,
                               "MS Sans Serif", 200, 124, DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1001, ":L:T:R", 7, 7, 186, 18},
        {Static, 0, 0, ImageRangeDialog::kStepsLabelId, "Steps", 7, 31, 50, 10},
        {Edit, 0, kTabStop | kBorder, ImageRangeDialog::kStepsId, "", 60, 29, 60, 14},
        {Static, 0, 0, 1201, "Minimum", 7, 49, 50, 10},
        {Edit, 0, kTabStop | kBorder, ImageRangeDialog::kMinimumId, "", 60, 47, 60, 14},
        {Static, 0, 0, 1202, "Maximum", 7, 67, 50, 10},
        {Edit, 0, kTabStop | kBorder, ImageRangeDialog::kMaximumId, "", 60, 65, 60, 14},
        {Button, 3, kTabStop, ImageRangeDialog::kSummaryId, "Generate image summary", 7, 86, 150,
         10},
        {Button, 1, kTabStop, 1, "Continue", 89, 103, 50, 14},
        {Button, 0, kTabStop, 2, "Cancel", 143, 103, 50, 14},
    }};
// clang-format on

const QWindowResource& Resource()
{
    // The static's initialiser registers the template exactly once, and before the resource below
    // is made from the same id.
    static const bool added = []
    {
        ResourceRegistry::AddDialog(&kResource);
        return true;
    }();
    (void)added;
    static const QWindowResource resource(ImageRangeDialog::kResourceId);
    return resource;
}

NString NumberText(int value)
{
    return NString(std::to_string(value).c_str());
}

/// The field's text as a decimal int, surrounding blanks allowed; false for anything else.
bool ReadNumber(QEditField& field, int& out)
{
    NString text;
    field.GetText(text);
    const char* begin = text.GetText();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // No digits, as in an empty field, leaves end at begin. The int limits count where long is
    // wider: 3000000000 fits a 64-bit long but not an int.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    // strtol skips leading blanks itself; trailing ones are skipped here, so "12 " passes and
    // "12x" does not.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = int(value);
    return true;
}
} // namespace

// On entry first and last are the limits, on return the choice. When the answer is false, all
// three arguments are left unchanged.
bool ImageRangeDialog::Ask(QBaseWindow* parent, const NFilePath& path, int& first, int& last,
                           bool& summary)
{
    ImageRangeDialog dialog(parent, path, first, last);
    return dialog.Run(first, last, summary);
}

ImageRangeDialog::ImageRangeDialog(QBaseWindow* parent, const NFilePath& path, int first, int last)
    : QDialog(Resource(), parent, QApplication::Get(), false, nullptr), m_givenFirst(first),
      m_givenLast(last), m_first(first), m_last(last), m_minimum(GetEditField(kMinimumId)),
      m_maximum(GetEditField(kMaximumId)), m_summary(GetToggleControl(kSummaryId))
{
    SetTitle(NStr("Images range to extract"));
    SetMessageText(NString(NStr("Images from "), path.GetString()));
    FindControl(kStepsLabelId)->SetState(1);
    FindControl(kStepsId)->SetState(1);
    m_minimum->SetText(NumberText(first));
    m_maximum->SetText(NumberText(last));
    SetOkCallback([this](QDialog&) { return Accept(); });
}

ImageRangeDialog::~ImageRangeDialog() = default;

bool ImageRangeDialog::Accept()
{
    int first = 0;
    int last = 0;
    // With 1 to 50 given, 10 to 20 is accepted, while 0 to 20, 20 to 10 and 40 to 51 are refused.
    // A single image, first equal to last, is allowed.
    if (ReadNumber(*m_minimum, first) && ReadNumber(*m_maximum, last) && m_givenFirst <= first &&
        first <= last && last <= m_givenLast)
    {
        m_first = first;
        m_last = last;
        return true;
    }
    // Both fields go back to the given limits, even if only one was wrong.
    m_minimum->SetText(NumberText(m_givenFirst));
    m_maximum->SetText(NumberText(m_givenLast));
    ShowMessage(this, NMessageKind::Error, NStr("Invalid range"),
                NStr("Please enter a valid range."), NString(), -1);
    return false;
}

bool ImageRangeDialog::Run(int& first, int& last, bool& summary)
{
    if (!RunModal())
        return false;
    // These are the numbers Accept checked, not the fields' text read again.
    first = m_first;
    last = m_last;
    summary = m_summary->IsChecked();
    return true;
}
