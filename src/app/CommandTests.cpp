/*
 * Answers whether a command is enabled or, for a toggle, checked, by asking the host and the
 * context afresh at each call. Enable tests are chosen by letter, checked states by command
 * number; apart from the constant mouse-mode table nothing is kept here.
 */
#include "app/CommandTests.h"

#include "app/ImageToolCommands.h"
#include "app/MatchEditCommands.h"
#include "app/PeakCommands.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"

namespace
{
bool IsMatchSetKind(int kind)
{
    return kind == kMatchSetSheet || kind == kAnalysisSetSheet;
}

bool IsToolWindowCommand(int number)
{
    return number == 6222 || number == 6262; // cursor information, contrast mapping
}

/// The mouse-mode commands and the mode kind each selects.
struct MouseMode
{
    int number;
    int kind;
};
constexpr MouseMode kMouseModes[] = {
    {20001, 0}, {20005, 1}, {20002, 2}, {20003, 3}, {20007, 7}, {20008, 8}, {20015, 16}, {20016, 17},
};
} // namespace

int GetMouseModeKind(int number)
{
    for (const MouseMode& mode : kMouseModes)
        if (mode.number == number)
            return mode.kind;
    // Not 0, since 0 is the kind of Move, 20001.
    return -1;
}

bool RunOwnEnableTest(char test, const NCmd& command, const CommandContext& context)
{
    CommandHost& host = CommandHost::Get();
    Sheet* sheet = context.GetSheet();
    // Without a sheet the kind is -1, which must differ from all sheet kinds: cases A and D
    // dereference sheet after testing only the kind.
    const int kind = sheet != nullptr ? host.GetSheetKind(*sheet) : -1;
    // The qualified call skips the virtual override, which would lead back into this function
    // without end. Cases S, L, W, N, E and H ignore the result.
    const bool mask = command.NCmd::IsEnabled(context);
    switch (test)
    {
    case 'M':
        return IsMatchSetKind(kind) && mask;
    case 'A':
        return kind == kAnalysisSetSheet && host.GetClassCount(*sheet) > 1 && mask;
    case 'D':
        return IsMatchSetKind(kind) && !host.ShowsDigeMatchSet(*sheet) && mask;
    case 'S':
        return host.HasUnsavedChanges();
    case 'R':
        return sheet != nullptr && kind != kAnalysisSetSheet && mask;
    case 'P':
        return kind == kImagePoolSheet && mask;
    case 'L':
        // Selected annotations or peaks, not merely shown ones, and something to paste.
        return host.GetLabelClipboardCount() > 0 &&
               (host.CountSelectedPeaks(context.GetSelectedPanes()) > 0 ||
                host.AnyPaneHasSelectedAnnotations(context.GetSelectedPanes()));
    case 'W':
        return host.IsSwitchedStackShown();
    case 'N':
        return sheet != nullptr && host.HasSelectedMultiRunStack(*sheet);
    case 'Z':
        return kind == kMatchSetSheet && mask;
    case 'E':
        return context.GetAllPanes().GetCount() > 0;
    case 'H':
        return sheet != nullptr;
    case 'G':
        return sheet != nullptr && mask;
    case 'K':
        return sheet != nullptr && kind != kAnalysisSetSheet && !host.IsDetectionWindowOpen() &&
               mask;
    default:
        return mask;
    }
}

bool IsToggleChecked(int number)
{
    CommandHost& host = CommandHost::Get();
    // The host's mode is compared with the command number, not with the kind: 20015 is checked
    // while the mode is 20015, though its kind is 16.
    if (GetMouseModeKind(number) >= 0)
        return host.GetMouseMode() == number;
    if (IsToolWindowCommand(number))
        return host.IsToolWindowShown(number);
    bool peakToggle = false;
    // The answer counts only when the helper has set the flag; otherwise the number passes on to
    // the next helper and at last to the display switches.
    const bool peakChecked = IsPeakToggleChecked(number, peakToggle);
    if (peakToggle)
        return peakChecked;
    bool matchToggle = false;
    const bool matchChecked = IsMatchToggleChecked(number, matchToggle);
    if (matchToggle)
        return matchChecked;
    bool imageToolToggle = false;
    const bool imageToolChecked = IsImageToolToggleChecked(number, imageToolToggle);
    if (imageToolToggle)
        return imageToolChecked;
    return host.IsDisplaySwitchOn(number);
}
