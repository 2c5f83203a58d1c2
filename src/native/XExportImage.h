#pragma once

#include "base/QRect.h"

#include <vector>

class NBaseView;
class NFilePath;
class XImagePane;

/// The image export of a view: asks for the file and its type (PNG, BMP, TIFF), when area is not
/// empty for the part to export (area in model coordinates; with askForArea the user chooses
/// between that area, without its one-pixel outline, and the whole view), asks before writing
/// an image of a million pixels or more, then writes it under a progress scope. A write that
/// fails is reported to the user. False when nothing was written: the user cancelled a dialog or
/// a question, answered "No" to the size question (without an error box), or the write failed.
/// outPath receives the chosen path once the writing was tried.
[[nodiscard]] bool ExportImage(NBaseView& view, NFilePath& outPath, const QRect& area,
                               const NFilePath& defaultPath, bool askForArea);

/// The command "Export Image As" over the selected panes (in selection order): each is exported
/// through ExportImage, the last selected first, offering its selection box and proposing its
/// display name. After a failed export the user chooses whether to go on with the others.
void ExportPaneImages(const std::vector<XImagePane*>& panes);

/// The command "Export Image In Clipboard": copies the one selected pane, or the area inside its
/// selection box when the user chooses it, to the clipboard. Shows an error when not exactly one
/// pane is selected or when the copy fails.
void ExportToClipboard(const std::vector<XImagePane*>& panes);
