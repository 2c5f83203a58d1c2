/*
 * Runs the open-file and save-file choosers and hands the chosen paths and filter index back to
 * the caller. Both entry points build a style and pass a callback to one shared runner, which sets
 * the cursor, opens the modal scope, shows the dialog and calls back only on OK. Filter entries
 * are built in the order of the request's types, so the index the dialog reports can be used
 * directly as an index into those types. Saving has two further steps: completing a missing
 * extension, then asking about replacing a file when the completed name differs from the typed
 * one.
 */
#include "native/XSaveFileDialog.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/QuestionKey.h"
#include "base/QBusyState.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QCursor.h"

#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

#include <functional>

namespace
{
/// The pattern with each letter as a class of both its cases: "*.mzXML" gives
/// "*.[mM][zZ][xX][mM][lL]".
wxString AnyCase(const wxString& pattern)
{
    wxString result;
    for (const wxUniChar c : pattern)
    {
        const wxString lower = wxString(c).Lower();
        const wxString upper = wxString(c).Upper();
        // Characters without case, such as '*', '.' and digits, stay literal; wrapping '*' in
        // brackets would stop it from being a wildcard.
        if (lower == upper)
            result += c;
        else
            result += '[' + lower + upper + ']';
    }
    return result;
}

/// Each ';'-separated pattern as written, then matching every letter case. The chooser matches
/// case-sensitively and keeps a filter's first pattern for the extension of a typed name.
wxString CaseVariants(const wxString& pattern)
{
    wxArrayString variants;
    wxStringTokenizer entries(pattern, ";");
    while (entries.HasMoreTokens())
    {
        const wxString entry = entries.GetNextToken();
        // The entry as written goes first, and the case-sensitive search drops only exact repeats:
        // "*.png;*.PNG" gives "*.png;*.[pP][nN][gG];*.PNG", as both entries share one class form.
        for (const wxString& variant : {entry, AnyCase(entry)})
            if (variants.Index(variant, true) == wxNOT_FOUND)
                variants.Add(variant);
    }
    // The null escape character makes wxJoin put the pieces together without escaping.
    return wxJoin(variants, ';', '\0');
}

/// Shows the request as a wxFileDialog of style in the modal scope; on OK calls take with it.
/// No wxFD_CHANGE_DIR: the chosen folder is taken from the chosen path.
bool RunFileDialog(const QFileDialog::Request& request, long style,
                   const std::function<void(wxFileDialog&)>& take)
{
    // The dialog is answered with the mouse even during a busy section.
    (void)QCursor::GetArrowCursor().Apply();
    bool chosen = false;
    {
        // The dialog is declared after the context, so it is destroyed first, while the modal
        // scope is still open.
        ModalPopUpContext context;
        wxFileDialog dialog(XWindowPeer::GetDialogParent(request.parent), ToWxString(request.title),
                            ToWxString(request.folder.GetString()), ToWxString(request.defaultName),
                            XSaveFileDialog::MakeWildcard(request.types), style);
        // Index 0 is the filter the dialog starts with anyway; an index outside the types is
        // ignored.
        if (request.typeIndex > 0 && request.typeIndex < request.types.GetCount())
            dialog.SetFilterIndex(request.typeIndex);
        if (dialog.ShowModal() == wxID_OK)
        {
            chosen = true;
            // The callback must read the path and filter here, because the dialog is gone once
            // this block ends.
            take(dialog);
        }
    }
    // Undoes the arrow set above, but only after the modal scope has closed and if a busy section
    // is still running.
    if (QBusyState::IsBusy())
        ShowWaitCursor();
    return chosen;
}
} // namespace

bool XSaveFileDialog::RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                                        int& typeIndex)
{
    long style = wxFD_SAVE;
    if (request.overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    // Both names are kept, since a difference between them later shows that an extension was
    // added.
    wxString typed;
    wxString chosen;
    int index = 0;
    if (!RunFileDialog(request, style,
                       [&](wxFileDialog& dialog)
                       {
                           index = dialog.GetFilterIndex();
                           typed = dialog.GetPath();
                           chosen = CompleteExtension(request, index, typed);
                       }))
        return false;
    // The chooser asked about the name as typed, not about the one completed here.
    if (request.overwritePrompt && chosen != typed && wxFileName::FileExists(chosen) &&
        !AskQuestion(request.parent, QuestionKey::NoKey, request.title,
                     NString(FromWxString(wxFileName(chosen).GetFullName()),
                             NStr(" already exists.\nDo you want to replace it?")),
                     NString::Empty(), NString::Empty(), false, NStr("Yes"), NStr("No"), false,
                     false))
        return false;
    // The outputs are written only from here on, so a cancelled dialog or a refused replacement
    // leaves the caller's values as they were.
    typeIndex = index;
    path.Set(NFilePath::Empty(), FromWxString(chosen));
    return true;
}

bool XSaveFileDialog::RunLoadFileDialog(const QFileDialog::Request& request,
                                        NFilePathArray& paths, int& typeIndex)
{
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (request.maximumCount > 1)
        style |= wxFD_MULTIPLE;
    return RunFileDialog(request, style,
                         [&](wxFileDialog& dialog)
                         {
                             typeIndex = dialog.GetFilterIndex();
                             wxArrayString chosen;
                             // With multiple selection wxFileDialog reports its result through
                             // GetPaths; GetPath is for the single choice.
                             if (request.maximumCount > 1)
                                 dialog.GetPaths(chosen);
                             else
                                 chosen.Add(dialog.GetPath());
                             for (const wxString& one : chosen)
                                 (void)paths.Add(NFilePath(NFilePath::Empty(), FromWxString(one)));
                         });
}

wxString XSaveFileDialog::MakeWildcard(const NDynamicArray<NFileType::Type>& types)
{
    wxString wildcard;
    for (const NFileType::Type type : types)
    {
        // No type is skipped, even one with an empty pattern, as that would shift the filter
        // indexes against the types.
        const NFileType::Info& info = NFileType::GetInfo(type);
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += ToWxString(info.description) + '|' + CaseVariants(ToWxString(info.pattern));
    }
    return wildcard;
}

wxString XSaveFileDialog::CompleteExtension(const QFileDialog::Request& request, int typeIndex,
                                            const wxString& path)
{
    // Whatever follows the last dot counts as an extension, so "run.1" is left alone while "run"
    // is completed.
    if (path.empty() || wxFileName(path).HasExt())
        return path;
    wxString extension = ToWxString(request.defaultExtension);
    // An index outside the types, such as wxNOT_FOUND, leaves the default extension in force.
    if (typeIndex >= 0 && typeIndex < request.types.GetCount())
    {
        const wxString chosen = ToWxString(NFileType::GetInfo(request.types[typeIndex]).extension);
        if (!chosen.empty() && chosen.find_first_of("*?") == wxString::npos)
            extension = chosen;
    }
    // The default extension gets the same test, so a wildcard never ends up in a file name.
    if (extension.empty() || extension.find_first_of("*?") != wxString::npos)
        return path;
    return path + '.' + extension;
}
