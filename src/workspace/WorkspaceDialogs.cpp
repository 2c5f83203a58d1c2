/*
 * Puts the workspace's dialogs behind a replaceable presenter, so callers need not know who
 * answers. The free functions fetch it through Get() for each question and add rules of their own:
 * the two create functions ask again until the name check passes, and the chooser turns the chosen
 * name into an index. Results travel back through reference parameters and count only when the
 * call returns true.
 */
#include "workspace/WorkspaceDialogs.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "project/GelPropertiesDlg.h"
#include "project/NPopulation.h"
#include "project/NameAndCommentDlg.h"
#include "project/PropertiesDlg.h"
#include "ui/NDialogComboSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "workspace/WorkspaceQuestions.h"

namespace
{
// Hands out the pointer by reference so that Install can assign through it and Get reads the same
// slot. Null stands for the built-in dialogs.
WorkspaceDialogsPresenter*& Installed()
{
    static WorkspaceDialogsPresenter* presenter = nullptr;
    return presenter;
}
} // namespace

bool WorkspaceDialogsPresenter::NameAndComment(const NBaseString& title,
                                               const NBaseString& kindWord, bool withOptions,
                                               NString& name, NString& comment, bool& series,
                                               bool& normalize)
{
    NameAndCommentDlg dialog(NameAndCommentDlg::kResourceId, title, NStr("Name:"), kindWord, true);
    bool changed = false;
    // Without options, series and normalize are left as the caller set them. The changed flag is
    // needed by both run methods but is not passed on.
    if (withOptions)
        return dialog.RunWithOptions(name, comment, series, normalize, changed);
    return dialog.Run(name, comment, changed);
}

bool WorkspaceDialogsPresenter::ChooseName(const NBaseString& title, const NBaseString& label,
                                           const NStringArray& names, NString& name)
{
    // Sorting a copy leaves the caller's order alone, which ChooseNameDialog needs for the index
    // it looks up afterwards.
    NStringArray sorted;
    (void)sorted.Assign(names);
    sorted.Sort();
    NDialogComboSelector dialog(title, label, sorted,
                                QWindowResource(NDialogComboSelector::kResourceId));
    const NString caption(title);
    // An empty name is refused with the chooser's own warning, the dialog staying open.
    dialog.SetOkCallback(
        [caption](QDialog& shown)
        {
            NString text;
            static_cast<NDialogComboSelector&>(shown).GetCombo()->GetText(text);
            // Trimming serves this test only: blanks alone are refused, while " A " passes and
            // keeps its blanks in the combo.
            if (!text.GetTrimmedRange().IsEmpty())
                return true;
            ShowMessage(nullptr, NMessageKind::Warning, caption, NStr("Enter a valid name"),
                        NStr("Name cannot be empty."), -1);
            return false;
        });
    return dialog.RunAndGetText(name);
}

bool WorkspaceDialogsPresenter::MatchSetProperties(NPopulation& node, NString& name,
                                                   NString& comment, bool& series, bool& normalize)
{
    PropertiesDlg dialog(PropertiesDlg::kMatchSetResource, NStr("MatchSet"));
    return dialog.RunForMatchSet(node, name, comment, series, normalize);
}

bool WorkspaceDialogsPresenter::ClassProperties(const NBaseString& name, const NBaseString& comment,
                                                const NUserInfo& user, const NFilePath& path,
                                                NString& newName, NString& newComment,
                                                bool nameEditable)
{
    PropertiesDlg dialog(PropertiesDlg::kProjectResource, NStr("Class"));
    return dialog.Run(name, comment, user, path, newName, newComment, nameEditable);
}

bool WorkspaceDialogsPresenter::RunProperties(const NFilePath& runPath, const NFilePath& imagePath,
                                              NString& newName, bool allowRename,
                                              const NBaseString& refusal, bool& rename)
{
    GelPropertiesDlg dialog;
    return dialog.Run(runPath, imagePath, newName, allowRename, refusal, rename);
}

WorkspaceDialogsPresenter& WorkspaceDialogsPresenter::Get()
{
    static WorkspaceDialogsPresenter dialogs;
    return Installed() != nullptr ? *Installed() : dialogs;
}

// Ownership stays with the caller, so a presenter must outlive its installation. Passing the
// returned pointer back in restores the earlier state, including null for the built-in dialogs.
WorkspaceDialogsPresenter* WorkspaceDialogsPresenter::Install(WorkspaceDialogsPresenter* presenter)
{
    WorkspaceDialogsPresenter* previous = Installed();
    Installed() = presenter;
    return previous;
}

bool CreateMatchSetDialog(NString& name, NString& comment, bool& series, bool& normalize,
                          NProject* project)
{
    const NString title(NStr("Create MatchSet"));
    // Each round gets the same variables, so a refused name goes back into the dialog. A cancel
    // after a refusal can therefore leave that name in the outputs.
    for (;;)
    {
        if (!WorkspaceDialogsPresenter::Get().NameAndComment(title, NStr("MatchSet"), true, name,
                                                             comment, series, normalize))
            return false;
        if (CheckMatchSetName(name, title, project))
            return true;
    }
}

bool CreateClassDialog(NString& name, NString& comment, NPopulation* node)
{
    const NString title(NStr("Create Class"));
    // Placeholders for the presenter's signature; with withOptions false their values are never
    // used here.
    bool series = false;
    bool normalize = false;
    for (;;)
    {
        if (!WorkspaceDialogsPresenter::Get().NameAndComment(title, NStr("Class"), false, name,
                                                             comment, series, normalize))
            return false;
        if (CheckClassName(name, title, node != nullptr ? node->GetProject() : nullptr))
            return true;
    }
}

bool ChooseNameDialog(const NStringArray& names, const NBaseString& title, const NBaseString& label,
                      NString& name, int& index)
{
    if (!WorkspaceDialogsPresenter::Get().ChooseName(title, label, names, name))
        return false;
    // The index refers to the caller's unsorted list: with "Beta", "alpha", choosing "alpha" gives
    // 1 although it is shown first, and typing "Alpha" gives -1. On cancel, index stays untouched.
    index = names.IndexOf(name, true);
    return true;
}
