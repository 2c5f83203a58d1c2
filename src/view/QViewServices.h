#pragma once

#include "base/QRect.h"
#include "ui/QCursor.h"

class NBaseString;
class NBaseView;
class NFilePath;
class NGridPane;

/// What the view framework asks of the application above it: the cursor table, two user
/// preferences and the sheets of the image area. The application installs one; without one,
/// the answers are the neutral ones given below.
/// User-interface thread only.
class QViewServices
{
public:
    virtual ~QViewServices() = default;

    /// Makes the cursor-table entry current and answers what was current (for QCursor::Restore);
    /// nothing changes for an entry without a cursor.
    virtual QCursor::State SetTableCursor(int entry) = 0;
    /// The user preference "Selection Outliner".
    [[nodiscard]] virtual bool IsSelectionOutlinerOn() = 0;
    /// The display preference "Mass Spectra orientation" (vertical spectra).
    [[nodiscard]] virtual bool AreMassSpectraVertical() = 0;
    /// A grid re-laid itself out at idle time: the image area's root pane is invalidated.
    virtual void OnGridRelaidOut(NGridPane& grid) = 0;
    /// Whether the last cell move of grid may be switched (the current sheet checks moves of
    /// sheets); true for other grids.
    [[nodiscard]] virtual bool MaySwitchLastMove(NGridPane& grid) = 0;

    /// Installs services (null: none) and answers the one it replaces; not owned.
    static QViewServices* Install(QViewServices* services);
    /// Null when none is installed.
    [[nodiscard]] static QViewServices* Get();
};

/// Puts the model area of a view on the clipboard as a bitmap; false when it could not.
using PaneAreaCopier = bool (*)(NBaseView& view, const QRect& area);
/// The native layer installs its clipboard copy (null: none); answers the one it replaces.
PaneAreaCopier InstallPaneAreaCopier(PaneAreaCopier copier);
/// The installed copier's answer; false without one.
bool CopyPaneArea(NBaseView& view, const QRect& area);

/// Prints the area of a view (empty: the whole view) on one page with a footer label of title
/// and subtitle; false when nothing was printed.
using ViewAreaPrinter = bool (*)(NBaseView& view, const NBaseString& title,
                                 const NBaseString& subtitle, const QRect& area);
/// The native layer installs its printing (null: none); answers the one it replaces.
ViewAreaPrinter InstallViewAreaPrinter(ViewAreaPrinter printer);
/// The installed printer's answer; false without one.
bool PrintViewPage(NBaseView& view, const NBaseString& title, const NBaseString& subtitle,
                   const QRect& area);
/// Opens (true) or closes (false) a document of several printed pages: between the two, the
/// pages of PrintViewPage go into one print job, printed when the document closes (its answer:
/// false when nothing was printed). The native layer installs it (null: none); answers the one
/// it replaces.
using PrintDocumentBracket = bool (*)(bool open);
PrintDocumentBracket InstallPrintDocumentBracket(PrintDocumentBracket bracket);
/// The pages printed while it lives form one print job.
class PrintDocumentScope
{
public:
    PrintDocumentScope();
    PrintDocumentScope(const PrintDocumentScope&) = delete;
    PrintDocumentScope& operator=(const PrintDocumentScope&) = delete;
    ~PrintDocumentScope();
};

/// Exports a view as an image file the user chooses (area in model coordinates; empty: the
/// whole view; with askForArea the user may choose the whole view instead); outPath receives
/// the chosen path. False when nothing was written.
using ViewImageExporter = bool (*)(NBaseView& view, NFilePath& outPath, const QRect& area,
                                   const NFilePath& defaultPath, bool askForArea);
/// The native layer installs its image export (null: none); answers the one it replaces.
ViewImageExporter InstallViewImageExporter(ViewImageExporter exporter);
/// The installed exporter's answer; false without one.
bool ExportViewImage(NBaseView& view, NFilePath& outPath, const QRect& area,
                     const NFilePath& defaultPath, bool askForArea);

/// The installed services' SetTableCursor; nothing without them.
QCursor::State SetViewCursor(int entry);
/// The installed services' answer; true without them (the preference's default).
[[nodiscard]] bool IsSelectionOutlinerOn();
/// The installed services' answer; false without them.
[[nodiscard]] bool AreMassSpectraVertical();
