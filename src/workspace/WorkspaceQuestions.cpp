/*
 * Words and shows the questions and warnings of the workspace tree's operations, and checks new
 * names. Sentences are put together as std::string through S and N and handed on as NString. The
 * two removal confirmations follow one path: they build the detail, let AppendDependencies add its
 * sentence, ask if told to, and only then close the panes, whose outcome becomes the answer.
 * Nothing is removed from the project here; the caller acts on the returned bool.
 */
#include "workspace/WorkspaceQuestions.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "sheets/SheetsManager.h"
#include "ui/ApplicationQuestion.h"
#include "ui/QTreeItem.h"
#include "workspace/LinkItems.h"

#include <string>

namespace
{
std::string S(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

// The text passes as a C string, so it ends at the first null character.
NString N(const std::string& text)
{
    return NString(NStr(text.c_str()));
}

// True also when there is nothing to close or no sheets manager; otherwise a refused Close makes
// the whole confirmation fail.
bool ClosePanes(const NDynamicArray<GelPane*>& panes)
{
    if (panes.GetCount() == 0)
        return true;
    SheetsManager* sheets = GetSheetsManager();
    return sheets == nullptr || sheets->Close(panes);
}

/// Trims name, checks it as a folder name, then against names; a warning on refusal.
bool CheckNewName(NString& name, const char* kindWord, const NBaseString& title,
                  const NStringArray* names)
{
    // Unlike the project's own rule, a name of blanks only comes back empty here.
    name.Trim(true);
    // Both trims work on the caller's string, which therefore stays trimmed even when the name is
    // refused below.
    name.Trim(false);
    NString message;
    // The verdict travels in message, where empty means accepted. The list is searched only after
    // CheckName has passed, so an invalid name gets the rule's message and not the one about
    // duplicates. A null list skips the search.
    if (CheckName(name, NStr(kindWord), true, message) && names != nullptr &&
        ContainsName(*names, name))
        AlreadyExistsText(NStr(kindWord), name, message);
    if (message.IsEmpty())
        return true;
    ShowMessage(nullptr, NMessageKind::Warning, title, message, NStr("Please choose another name."),
                -1);
    return false;
}
} // namespace

void AppendDependencies(const LinkItemManager& manager, NString& text,
                        const NBaseString& referringWord, const NBaseString& typeWord)
{
    if (!manager.HasLinks())
        return;
    const int n = manager.DirectCount();
    // With three direct references, "MS-Run" and "report" give "(MS-Run is referenced by 3
    // report)". The referring word goes in as passed, since no plural is formed here. With none it
    // reads "by a report".
    std::string sentence = "Dependencies will be removed (" + S(typeWord) + " is referenced by ";
    sentence += n > 0 ? std::to_string(n) + " " : std::string("a ");
    sentence += S(referringWord) + ").";
    text.Append(N(sentence));
}

bool ConfirmRemoveFile(const LinkItemManager& manager, const NFilePath& path,
                       const NBaseString& containerWord, const NBaseString& containerName,
                       const NBaseString& referringWord, const NBaseString& typeWord,
                       const NDynamicArray<GelPane*>& panes, bool ask)
{
    // One key serves every call, so an answer remembered under it also covers later files,
    // whatever their container.
    static const QuestionKey key(NStr("RemoveFile"));
    NString name;
    path.GetBaseNameAndExtension(name);
    std::string detail = "File '" + S(name) + "'";
    if (!containerWord.IsEmpty())
        detail += " from " + S(containerWord) + " '" + S(containerName) + "'";
    detail += " will be removed.";
    if (panes.GetCount() > 0)
        detail += ". They will be automatically closed. ";
    NString text = N(detail);
    AppendDependencies(manager, text, referringWord, typeWord);
    // With ask false the question is skipped, but the panes are still closed and can still stop
    // the removal.
    if (ask && !AskApplicationQuestionRemembered(key, NStr("Remove"),
                                                 NStr("Are you sure you want to remove this file?"),
                                                 text, NStr("Yes"), NStr("No")))
        return false;
    return ClosePanes(panes);
}

// Works like ConfirmRemoveFile, except that the caller brings the key and so decides which
// removals share a remembered answer.
bool ConfirmRemoveContainer(const NBaseString& typeWord, const NDynamicArray<GelPane*>& panes,
                            const LinkItemManager& manager, const NBaseString& referringWord,
                            const NBaseString& name, const QuestionKey& key, bool ask)
{
    const NString text =
        N("Are you sure you want to remove " + S(typeWord) + " '" + S(name) + "'?");
    NString detail;
    // The blank at the end separates this sentence from the one AppendDependencies may add;
    // without panes or links the detail stays empty.
    if (panes.GetCount() > 0)
        detail = NStr("All included files will be automatically closed. ");
    AppendDependencies(manager, detail, referringWord, typeWord);
    if (ask && !AskApplicationQuestionRemembered(key, NStr("Remove"), text, detail, NStr("Yes"),
                                                 NStr("No")))
        return false;
    return ClosePanes(panes);
}

bool AskYesNoApplyToAll(const QuestionKey& key, const NBaseString& title, const NBaseString& text,
                        const NBaseString& detail, const NBaseString& yesText,
                        const NBaseString& noText)
{
    return AskQuestion(nullptr, key, title, text, detail, NStr(""), true, yesText, noText, false,
                       false);
}

void FileAlreadyIncludedText(QTreeItem& item, const NBaseString& typeWord, const NFilePath& path,
                             NString& out)
{
    NString label;
    item.GetText(label);
    NString name;
    path.GetNameOf(name);
    out = N("The " + S(typeWord) + " '" + S(label) + "' already includes the file '" + S(name) +
            "'.");
}

void AlreadyExistsText(const NBaseString& typeWord, const NBaseString& name, NString& out)
{
    // Replaces what out held, unlike AppendDependencies, which adds to its text.
    out = N("The " + S(typeWord) + " '" + S(name) + "' already exists.");
}

void ShowNameList(const NBaseString& title, const NBaseString& header,
                  const std::vector<NFilePath>& paths)
{
    // The header "Files:" with one path a.ims gives "Files:", then "   - a.ims" on a line of its
    // own. An empty list still shows the box, with the header alone.
    std::string text = S(header) + "\n";
    for (const NFilePath& path : paths)
    {
        NString name;
        path.GetBaseNameAndExtension(name);
        text += "   - " + S(name) + "\n";
    }
    ShowMessage(nullptr, NMessageKind::Warning, title, N(text), NStr(""), -1);
}

void ShowAlreadyIncluded(const NBaseString& title, const NBaseString& containerName,
                         const std::vector<NFilePath>& paths)
{
    const std::string header =
        containerName.IsEmpty()
            ? std::string("The following MS-Runs are already included:")
            : "The following MS-Runs are already included in " + S(containerName) + ":";
    ShowNameList(title, N(header), paths);
}

void ShowAlreadyExists(const NBaseString& title, const NBaseString& typeWord,
                       const NBaseString& name)
{
    // Made once, so that each call passes the same number and silencing the box holds for the next
    // call; the other boxes here pass -1.
    static const QuestionKey key;
    NString text;
    AlreadyExistsText(typeWord, name, text);
    ShowMessage(nullptr, NMessageKind::Error, title, text, NStr(""), key.GetNumber());
}

// Without a project there is no list to compare with, so only the trimming and the folder name
// rule apply.
bool CheckMatchSetName(NString& name, const NBaseString& title, NProject* project)
{
    return CheckNewName(name, "MatchSet", title,
                        project != nullptr ? &project->GetMatchSetNames() : nullptr);
}

bool CheckClassName(NString& name, const NBaseString& title, NProject* project)
{
    return CheckNewName(name, "class", title,
                        project != nullptr ? &project->GetClassNames() : nullptr);
}
