/*
 * Stands in for the workspace dialogs during a test: creating an object installs it as the
 * presenter, and destroying it puts the former one back. A test queues its answers first; a dialog
 * call then takes the front answer and returns true, or returns false when its queue is empty. The
 * text of recorded calls can be checked afterwards.
 */
#pragma once

#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "workspace/WorkspaceDialogs.h"

#include <deque>
#include <string>
#include <vector>

/// Answers the workspace tree's dialogs from queues while it lives; an empty queue cancels.
/// Records what each dialog was shown.
class ScriptedWorkspaceDialogs : public WorkspaceDialogsPresenter
{
public:
    // One answer, written as a brace list such as {"S", "", false, false}. Dialogs that have no
    // use for the two flags ignore them.
    struct Names
    {
        std::string name;
        std::string comment;
        bool series = false;
        bool normalize = false;
    };

    // m_previous is declared last, so the queues already exist when Install makes this object
    // reachable. Nested objects must go in reverse order, or a presenter that has ended would be
    // installed again.
    ScriptedWorkspaceDialogs() : m_previous(Install(this)) {}
    ScriptedWorkspaceDialogs(const ScriptedWorkspaceDialogs&) = delete;
    ScriptedWorkspaceDialogs& operator=(const ScriptedWorkspaceDialogs&) = delete;
    ~ScriptedWorkspaceDialogs() override { Install(m_previous); }

    bool NameAndComment(const NBaseString& title, const NBaseString& kindWord, bool withOptions,
                        NString& name, NString& comment, bool& series, bool& normalize) override
    {
        // Recorded before the queue is looked at, so a cancelled dialog counts as shown too.
        shown.push_back(Std(title) + "|" + Std(kindWord) + (withOptions ? "|options" : ""));
        if (names.empty())
            return false;
        // Copied, not referenced, because pop_front destroys the element.
        const Names next = names.front();
        names.pop_front();
        // The dialog trims what was typed.
        name = NStr(Trim(next.name).c_str());
        comment = NStr(Trim(next.comment).c_str());
        series = next.series;
        normalize = next.normalize;
        return true;
    }
    bool ChooseName(const NBaseString& title, const NBaseString& label, const NStringArray& list,
                    NString& name) override
    {
        // Every entry is followed by a comma, so A and B are recorded as "A,B,".
        std::string offered;
        for (const NString* entry : list)
            offered += Std(*entry) + ",";
        shown.push_back(Std(title) + "|" + Std(label) + "|" + offered);
        if (chosen.empty())
            return false;
        name = NStr(chosen.front().c_str());
        chosen.pop_front();
        return true;
    }
    // Takes the name and comment exactly as queued, without the trimming of NameAndComment.
    bool MatchSetProperties(NPopulation& /*node*/, NString& name, NString& comment, bool& series,
                            bool& normalize) override
    {
        if (names.empty())
            return false;
        const Names next = names.front();
        names.pop_front();
        name = NStr(next.name.c_str());
        comment = NStr(next.comment.c_str());
        series = next.series;
        normalize = next.normalize;
        return true;
    }
    bool ClassProperties(const NBaseString& /*name*/, const NBaseString& /*comment*/,
                         const NUserInfo& /*user*/, const NFilePath& /*path*/, NString& newName,
                         NString& newComment, bool nameEditable) override
    {
        // A locked name changes just the recorded text, not the answer.
        shown.push_back(std::string("class properties") + (nameEditable ? "" : " locked"));
        if (names.empty())
            return false;
        const Names next = names.front();
        names.pop_front();
        newName = NStr(next.name.c_str());
        newComment = NStr(next.comment.c_str());
        return true;
    }
    bool RunProperties(const NFilePath& /*runPath*/, const NFilePath& /*imagePath*/,
                       NString& newName, bool allowRename, const NBaseString& refusal,
                       bool& rename) override
    {
        shown.push_back(std::string("run properties") +
                        (allowRename ? "" : " locked: " + Std(refusal)));
        // A locked dialog returns false without using up an answer, so that answer is left for the
        // next dialog.
        if (names.empty() || !allowRename)
            return false;
        newName = NStr(names.front().name.c_str());
        names.pop_front();
        rename = true;
        return true;
    }

    // Several dialogs draw from this one queue, so push the answers in the order in which the
    // dialogs will open.
    std::deque<Names> names;        // NameAndComment and the properties dialogs
    std::deque<std::string> chosen; // ChooseName
    std::vector<std::string> shown;

private:
    static std::string Std(const NBaseString& s)
    {
        // Takes the length from the string itself instead of searching for a terminator.
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }
    // Removes spaces at both ends and no other white space. For "  a b " the first hit is 2 and
    // the last is 4, so 3 characters remain: "a b". A text of spaces alone has no first hit and
    // gives an empty string.
    static std::string Trim(const std::string& s)
    {
        const auto first = s.find_first_not_of(' ');
        if (first == std::string::npos)
            return "";
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    }

    WorkspaceDialogsPresenter* m_previous;
};
