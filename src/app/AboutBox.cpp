/*
 * Fills and runs the modal about box, whose controls come from a dialog resource and are looked up
 * by identifier. The constructor does the whole set-up: it writes version, title and notice, shows
 * or hides the two links, and folds their frame away when both are empty. Later clicks arrive in
 * OnControlAction, which reads the addresses again instead of taking them from the controls.
 */
#include "app/AboutBox.h"

#include "app/RequestUpdate.h"
#include "base/NStr.h"
#include "base/Vocabulary.h"
#include "platform/NShellOpener.h"
#include "platform/SystemServices.h"
#include "ui/DialogLook.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QGroupingCaption.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QWindowPeer.h"
#include "ui/ShellServices.h"

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// The words of text between runs of blanks.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Gives three entries whatever the input, so that MakeVersionLine can index them unchecked. Parts
// after the third are dropped, empty or absent ones become "0": "3..2" gives 3, 0, 2 and "3" gives
// 3, 0, 0.
std::vector<std::string> VersionNumbers(const std::string& version)
{
    std::vector<std::string> numbers;
    std::size_t start = 0;
    while (numbers.size() < 3)
    {
        const std::size_t dot = version.find('.', start);
        numbers.push_back(version.substr(start, dot == std::string::npos ? std::string::npos
                                                                         : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    for (std::string& number : numbers)
        if (number.empty())
            number = "0";
    while (numbers.size() < 3)
        numbers.emplace_back("0");
    return numbers;
}

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return -1;
    // tm_year counts from 1900, so 112 is 2012.
    return local.tm_year + 1900;
}

/// The link id shows text; without a text the link and its label go.
void ShowLink(QDialog& dialog, int id, const char* label, const NBaseString& text)
{
    QPushText* link = dialog.GetPushText(id);
    if (link == nullptr)
        return;
    if (!text.IsEmpty())
    {
        link->SetText(text);
        return;
    }
    link->SetState(1);
    // The label has no identifier of its own: it is found by its text.
    for (int i = 0; i < dialog.GetControlCount(); ++i)
    {
        QControl* control = dialog.GetControlAt(i);
        // Identifier -1 limits the search to unnamed controls, so a named text that happens to
        // read the same stays. label must equal the caption's text in the resource, or the caption
        // remains visible.
        QStaticText* caption = control != nullptr && control->GetIdentifier() == -1
                                   ? dynamic_cast<QStaticText*>(control)
                                   : nullptr;
        NString shown;
        if (caption != nullptr)
            caption->GetText(shown);
        if (caption != nullptr && shown.IsEqual(NStr(label)))
            caption->SetState(1);
    }
}

bool Contains(const QRect& outer, const QRect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

/// With both links hidden their frame goes too, and what lies below it moves up into its room,
/// which the box gives back.
void CloseLinkFrame(QDialog& dialog, int linkId)
{
    const QControl* link = dialog.FindControl(linkId);
    if (link == nullptr)
        return;
    const QRect linkRect = link->GetRect();
    // The frame is found by geometry: the first grouping caption whose rectangle encloses the
    // link, touching edges included.
    QControl* frame = nullptr;
    for (int i = 0; i < dialog.GetControlCount() && frame == nullptr; ++i)
    {
        QControl* control = dialog.GetControlAt(i);
        if (dynamic_cast<QGroupingCaption*>(control) != nullptr &&
            Contains(control->GetRect(), linkRect))
            frame = control;
    }
    if (frame == nullptr)
        return;
    frame->SetState(1);
    const QRect room = frame->GetRect();
    // Up to the bottom of what is shown above the frame.
    int above = 0;
    for (int i = 0; i < dialog.GetControlCount(); ++i)
    {
        const QControl* control = dialog.GetControlAt(i);
        const QRect rect = control->GetRect();
        if (control->IsVisible() && rect.bottom < room.top)
            above = std::max(above, rect.bottom);
    }
    // For a frame from 200 to 280 and a last visible control above it ending at 190 the shift is
    // 90, the frame's height and the gap over it. A control at 290 then lands at 200, ten below
    // the upper one.
    const int shift = room.bottom - above;
    if (shift <= 0)
        return;
    QWindowPeer* peer = dialog.GetPeer();
    if (peer == nullptr)
        return;
    // Positions are taken before the window shrinks: comparing with them afterwards tells which
    // controls have already moved, and moving those again would shift them twice.
    std::vector<std::pair<QControl*, QRect>> below;
    for (int i = 0; i < dialog.GetControlCount(); ++i)
    {
        QControl* control = dialog.GetControlAt(i);
        if (control->GetRect().top > room.bottom)
            below.emplace_back(control, control->GetRect());
    }
    peer->GrowClientArea(QPoint(0, -shift));
    dialog.SetSize(peer->GetRect(true).GetSize());
    // Those tied to the bottom edge came up with it; the others follow.
    for (const auto& [control, rect] : below)
        if (control->GetRect() == rect)
            control->MoveTo(QPoint(rect.left, rect.top - shift));
}
} // namespace

void MakeVersionLine(const char* buildDate, const NBaseString& programVersion, NString& out)
{
    const std::vector<std::string> date = Words(buildDate != nullptr ? buildDate : "");
    const std::vector<std::string> v = VersionNumbers(programVersion.GetText());
    std::string line = "Version " + v[0] + "." + v[1] + v[2] + " ";
    // The compiler's date has the month first, the line puts the day first. A null date, or one
    // not of three words, leaves the parentheses out.
    if (date.size() == 3)
        line += "(" + date[1] + " " + date[0] + " " + date[2] + ")";
    out = NStr(line.c_str());
}

void MakeNoticeLine(int year, NString& out)
{
    const std::string line = "Copyright (C) " + std::to_string(year) + " " +
                             GetProductName().GetText() + " developers. All rights reserved.";
    out = NStr(line.c_str());
}

AboutBox::AboutBox()
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, {})
{
    NString version;
    GetProgramVersion(version);
    NString line;
    // __DATE__ is the day this source was compiled, so an incremental build that skips it keeps
    // the older date.
    MakeVersionLine(__DATE__, version, line);
    if (QStaticText* text = GetStaticText(kVersionId))
        text->SetText(line);
    NString title;
    title.AssignConcat(NStr("About "), GetProductName());
    SetTitle(title);
    MakeNoticeLine(CurrentYear(), line);
    if (QStaticText* text = GetStaticText(kNoticeId))
        text->SetText(line);
    ShowLink(*this, kWebLinkId, "Website:", GetProductWebPage());
    ShowLink(*this, kSupportLinkId, "Support:", GetSupportAddress());
    // A single remaining link still needs the frame. The web link's place is enough to find it,
    // since both links share it.
    if (GetProductWebPage().IsEmpty() && GetSupportAddress().IsEmpty())
        CloseLinkFrame(*this, kWebLinkId);
    // No system information program exists here to start.
    if (QControl* button = FindControl(kSystemInfoId))
        button->SetState(1);
    if (QControl* button = FindControl(kCheckUpdateId))
        button->SetState(0);
    SetBackgroundColor(QColor(255, 255, 255));
    ApplyNoticeLook(*this, kVersionId, kPictureId, kPictureResource);
}

void AboutBox::OnControlAction(QControl* control)
{
    // A null control becomes -1, which no case uses, so it goes on to QDialog like the identifiers
    // not handled here.
    switch (control != nullptr ? control->GetIdentifier() : -1)
    {
    case kCheckUpdateId:
    {
        RequestUpdate request;
        request.Check(GetProductName(), true);
        return;
    }
    case kWebLinkId:
        (void)OpenLink(GetProductWebPage());
        return;
    case kSupportLinkId:
    {
        // The address is kept without a scheme; "mailto:" makes the system hand it to the mail
        // program.
        NString mail;
        mail.AssignConcat(NStr("mailto:"), GetSupportAddress());
        (void)NShellOpener::Get().Open(mail);
        return;
    }
    default:
        QDialog::OnControlAction(control);
    }
}

bool ShowAboutBox(NCmd&, CommandContext&)
{
    // The box can live on the stack because RunModal returns once it is closed. The command counts
    // as done however that happened.
    AboutBox box;
    (void)box.RunModal();
    return true;
}
