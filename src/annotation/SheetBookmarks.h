#pragma once

#include "base/NDynamicArray.h"

#include <vector>

class AnnotationsUndoCreator;
class Gel;
class NBaseString;
class NCmd;
class NString;
class NStringArray;
class QRect;
class Sheet;

// Bookmarks: named views of a sheet's MS-Runs, each kept as an annotation of each MS-Run whose
// label of the "Bookmark" category is the name and whose rectangle is the region its pane
// showed. They are saved, loaded and undone with the MS-Runs' annotations. Names are compared
// ignoring case. User-interface thread only.

/// The rectangle of the first annotation of gel carrying the bookmark name; false when gel has
/// no "Bookmark" category, no label of that name, or no annotation carrying it.
[[nodiscard]] bool GetBookmarkRect(Gel& gel, const NBaseString& name, QRect& out);
/// Takes the label of the bookmark name off the annotations carrying it; an annotation left
/// without labels goes. undo (may be null) records each annotation before it changes.
void DeleteBookmark(Gel& gel, const NBaseString& name, AnnotationsUndoCreator* undo);
/// DeleteBookmark, then a new annotation at rect (image pixels, inclusive) labelled name in the
/// "Bookmark" category; undo (may be null) records it.
void SetBookmark(Gel& gel, const QRect& rect, const NBaseString& name,
                 AnnotationsUndoCreator* undo);
/// The bookmark names of gel, each once, in the order of its annotations and their labels.
void ListBookmarks(Gel& gel, NStringArray& out);
/// The bookmark names of gels, each once, in the order of the MS-Runs and their labels.
void CollectBookmarkNames(const NDynamicArray<Gel*>& gels, NStringArray& out);
/// The sheets of the sheets manager, in tab order, that show at least one of gels.
void FindSheetsShowingGels(const NDynamicArray<Gel*>& gels, NDynamicArray<Sheet*>& out);

/// "Create Bookmark": a name asked for (existing names offered, "Bookmark n+1" proposed; an
/// existing name replaced only after a question), then each pane's visible region, cut to its
/// image, kept under that name on its MS-Run; undone with the command.
void CreateBookmark(NCmd& command, Sheet& sheet);
/// "Delete Bookmark": the chosen names deleted from every MS-Run of the sheet; undone with
/// the command.
void DeleteBookmarks(NCmd& command, Sheet& sheet);
/// "Load Bookmark": a bookmark, or the view of another sheet showing the same MS-Runs, brought
/// to every pane of the sheet (one move-and-zoom record per pane); panes without it follow the
/// guide pane's centre.
void LoadBookmark(NCmd& command, Sheet& sheet);

/// The dialogs of the bookmark commands; tests install their own. Without one the program's
/// dialogs run.
class BookmarkDialogs
{
public:
    virtual ~BookmarkDialogs() = default;

    /// The combo-box selection dialog: names offered, proposed as the starting text; true with
    /// the text entered (not blank).
    virtual bool AskName(const NBaseString& title, const NBaseString& message,
                         const NStringArray& names, const NBaseString& proposed, NString& out) = 0;
    /// The selection dialog with several choices; true with the chosen rows in row order
    /// (possibly none).
    virtual bool ChooseSeveral(const NBaseString& title, const NBaseString& message,
                               const NStringArray& texts, std::vector<int>& out) = 0;
    /// The selection dialog with one choice, the first row selected at start; true with the
    /// chosen row.
    virtual bool ChooseOne(const NBaseString& title, const NBaseString& message,
                           const NStringArray& texts, int& out) = 0;

    /// The installed dialogs, or the program's.
    [[nodiscard]] static BookmarkDialogs& Get();
    /// Installs dialogs (null: the program's again) and answers the ones replaced; not owned.
    static BookmarkDialogs* Install(BookmarkDialogs* dialogs);
};
