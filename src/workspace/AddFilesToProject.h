#pragma once

class NString;
class QMatchSetItem;

/// The destination project remembered for the program run; empty at start.
[[nodiscard]] NString& RememberedDestinationProject();

/// The match set chosen in "Add Files to Project" (made when it is new, and its project too):
/// its workspace tree item, or null when cancelled or not made. A name breaking the match-set
/// name rule is told and the dialog runs again. dige: DIGE mode.
QMatchSetItem* ChooseDestination(bool dige);

/// "Add Files to Project" on the selected panes of the current sheet: each selected pool DIGE
/// stack (not "Files") becomes a DIGE set of its name at the end of one chosen match set with
/// all its MS-Runs; the other panes' MS-Runs go to a second chosen match set. The files leave
/// the pool. Cancelling the first question adds nothing.
void AddFilesToProject();
