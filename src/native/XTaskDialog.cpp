/*
 * Builds a task dialog from its description and runs it in a nested event loop until it has an
 * answer. The constructor lays out the texts, buttons, check box and footer. Button clicks, Esc,
 * the close box and CancelRunning all lead to End, which keeps the first non-zero result and stops
 * the loop Run has started. Run then adds the check box flag and returns. The result is not reset,
 * so a dialog object serves for one Run.
 */
#include "native/XTaskDialog.h"

#include "base/NFilePath.h"
#include "native/XApplication.h"
#include "native/XText.h"
#include "ui/ShellServices.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/commandlinkbutton.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace
{
using Presenter = NTaskDialogPresenter;

std::vector<XTaskDialog*> s_runs; // task dialogs in Run, the innermost last

/// Width at which texts wrap, in device-independent pixels.
constexpr int kTextWidth = 420;
constexpr int kGap = 8;

/// A run of text, or a link when target is not empty.
struct Piece
{
    std::string text;
    std::string target;
};

// Works byte by byte, so the result is as long as the input and offsets found in it also hold for
// the original text; SplitLinks depends on that. The unsigned char parameter keeps bytes above 127
// from reaching tolower as negative values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

/// Cuts text into runs and links <a href="target">text</a> (tags in either case, either
/// quote); a tag that does not close is plain text. True when there was a link.
bool SplitLinks(const NBaseString& source, std::vector<Piece>& pieces)
{
    const std::string text(source.GetText(), std::size_t(source.GetLength()));
    const std::string lower = Lower(text);
    bool anyLink = false;
    // Everything before done is already in pieces; from is where the next search starts. A
    // rejected tag moves only from, so its characters stay pending and come out with the next
    // plain run.
    std::size_t done = 0;
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t open = lower.find("<a ", from);
        if (open == std::string::npos)
            break;
        from = open + 1;
        // An href beyond the tag's end belongs to some later tag, and the size test keeps the read
        // of the quote character inside the text.
        const std::size_t href = lower.find("href=", open);
        const std::size_t tagEnd = lower.find('>', open);
        if (href == std::string::npos || tagEnd == std::string::npos || href > tagEnd ||
            href + 5 >= text.size())
            continue;
        const char quote = text[href + 5];
        if (quote != '"' && quote != '\'')
            continue;
        // The target ends at the same kind of quote that opened it, so the other kind may occur
        // inside. A target holding a greater-than sign is rejected, because tagEnd then falls
        // before the closing quote.
        const std::size_t targetEnd = text.find(quote, href + 6);
        const std::size_t close = lower.find("</a>", tagEnd);
        if (targetEnd == std::string::npos || targetEnd > tagEnd || close == std::string::npos)
            continue;
        if (open > done)
            pieces.push_back({text.substr(done, open - done), {}});
        // For a link at offset 4 with target x and text y, href= is at 7, the quotes are at 12 and
        // 14, the tag ends at 15 and the closing tag starts at 17: the text is substr(16, 1), the
        // target substr(13, 1), and done becomes 21.
        pieces.push_back({text.substr(tagEnd + 1, close - tagEnd - 1),
                          text.substr(href + 6, targetEnd - href - 6)});
        anyLink = true;
        done = close + 4;
        from = done;
    }
    if (done < text.size())
        pieces.push_back({text.substr(done), {}});
    return anyLink;
}

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

wxArtID IconOf(int flags)
{
    switch (flags & Presenter::kIconMask)
    {
    case Presenter::kErrorIcon:
        return wxART_ERROR;
    case Presenter::kQuestionIcon:
        return wxART_QUESTION;
    case Presenter::kWarningIcon:
        return wxART_WARNING;
    case Presenter::kInformationIcon:
        return wxART_INFORMATION;
    default:
        return wxArtID();
    }
}
} // namespace

XTaskDialog::XTaskDialog(wxWindow* parent, const NTaskDialogPresenter::Dialog& dialog)
    : m_cancelByClose(dialog.allowCancel)
{
    Presenter::Layout layout;
    Presenter::GetLayout(dialog, layout);
    (void)Create(parent, wxID_ANY, ToWxString(dialog.title), wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | (m_cancelByClose ? wxCLOSE_BOX : 0));

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    const wxArtID icon = IconOf(dialog.flags);
    if (!icon.empty())
        body->Add(new wxStaticBitmap(this, wxID_ANY,
                                     wxArtProvider::GetBitmapBundle(icon, wxART_MESSAGE_BOX)),
                  0, wxRIGHT, FromDIP(2 * kGap));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    AddText(*texts, layout.mainInstruction, true);
    AddText(*texts, layout.content, false);
    body->Add(texts, 1, wxEXPAND);
    top->Add(body, 0, wxEXPAND | wxALL, FromDIP(2 * kGap));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (!layout.checkBoxText.IsEmpty())
    {
        m_checkBox = new wxCheckBox(this, wxID_ANY, ToWxString(layout.checkBoxText));
        // One check box serves both flags; kApplyToAll wins when the dialog asks for it.
        m_checkFlag = (dialog.flags & Presenter::kApplyToAll) != 0 ? Presenter::kApplyToAll
                                                                   : Presenter::kDoNotNotify;
        row->Add(m_checkBox, 0, wxALIGN_CENTER_VERTICAL);
    }
    // Takes up the free width, so the check box stays at the left and the buttons go to the right.
    row->AddStretchSpacer();
    AddButtons(dialog, layout, *texts, *row);
    if (!row->IsEmpty())
        top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(2 * kGap));

    if (!dialog.footer.IsEmpty())
    {
        top->Add(new wxStaticLine(this), 0, wxEXPAND);
        auto* footer = new wxBoxSizer(wxVERTICAL);
        AddText(*footer, dialog.footer, false);
        top->Add(footer, 0, wxEXPAND | wxALL, FromDIP(kGap));
    }
    SetSizerAndFit(top);

    // The hook sees a key before the focused child does, so Esc works whichever button has the
    // focus.
    Bind(wxEVT_CHAR_HOOK, &XTaskDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &XTaskDialog::OnClose, this);
}

int XTaskDialog::Run()
{
    FitOnScreen();
    Show();
    if (m_defaultButton != nullptr)
        m_defaultButton->SetFocus();
    s_runs.push_back(this);
    // Zero means no answer yet. Testing the result rather than the loop's exit starts a new loop
    // if one ends without an answer, and skips the loop when End was called beforehand.
    while (m_result == 0)
    {
        wxGUIEventLoop loop;
        m_loop = &loop;
        (void)loop.Run();
        // The loop object dies at the end of this pass; End must not find a pointer to it
        // afterwards.
        m_loop = nullptr;
    }
    // Searched for rather than popped, so the right entry goes even if it is not the last.
    s_runs.erase(std::find(s_runs.begin(), s_runs.end(), this));
    Hide();
    // The idle work held back while the box was up runs when the loop next falls idle.
    wxWakeUpIdle();
    int answer = m_result;
    if (m_checkBox != nullptr && m_checkBox->GetValue())
        answer |= m_checkFlag;
    return answer;
}

void XTaskDialog::End(int result)
{
    // The first answer stands: a second click or a later Cancel changes nothing. With no loop
    // running, the stored result alone ends Run at its next test.
    if (m_result != 0)
        return;
    m_result = result;
    if (m_loop != nullptr)
        m_loop->ScheduleExit();
}

void XTaskDialog::Cancel()
{
    End(m_cancelByClose ? Presenter::kClosed : m_defaultResult);
}

bool XTaskDialog::IsRunning()
{
    return !s_runs.empty();
}

void XTaskDialog::CancelRunning()
{
    // The innermost first, so that outer runs end as it returns.
    for (auto at = s_runs.rbegin(); at != s_runs.rend(); ++at)
        (*at)->Cancel();
}

wxWindow* XTaskDialog::FindButton(int result) const
{
    for (const auto& [button, answer] : m_buttons)
        if (answer == result)
            return button;
    return nullptr;
}

// Text without links becomes one wrapped label. A static text cannot hold a clickable part, so
// text with links is built from separate word labels and link controls in wrapping sizers. Empty
// text adds nothing, not even a gap.
void XTaskDialog::AddText(wxSizer& sizer, const NBaseString& text, bool mainInstruction)
{
    if (text.IsEmpty())
        return;
    wxFont font = GetFont();
    if (mainInstruction)
        font = font.Bold().Larger();

    std::vector<Piece> pieces;
    if (!SplitLinks(text, pieces))
    {
        auto* label =
            new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(ToWxString(text)));
        label->SetFont(font);
        // Wrapping measures the text, so the font has to be set first.
        label->Wrap(FromDIP(kTextWidth));
        sizer.Add(label, 0, wxBOTTOM, FromDIP(kGap));
        return;
    }

    // Text with links: each line flows as words and links.
    auto* lines = new wxBoxSizer(wxVERTICAL);
    auto* line = new wxWrapSizer(wxHORIZONTAL);
    // Takes line by reference, so words after a line break go to the new sizer.
    const auto addWord = [&](const std::string& word)
    {
        auto* label = new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(ToWx(word)));
        label->SetFont(font);
        line->Add(label, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(4));
    };
    for (const Piece& piece : pieces)
    {
        if (!piece.target.empty())
        {
            auto* link = new wxHyperlinkCtrl(this, wxID_ANY, ToWx(piece.text), ToWx(piece.target));
            link->SetFont(font);
            const std::string target = piece.target;
            // The handler holds its own copy of the target, since pieces is gone by the time of a
            // click. It does not skip the event, so the control does not open its address by
            // itself and OpenLink alone handles the click.
            link->Bind(wxEVT_HYPERLINK,
                       [target](wxHyperlinkEvent&)
                       {
                           // Exceptions are caught here so that none passes through the event
                           // loop.
                           try
                           {
                               (void)OpenLink(NString(target.c_str()), NFilePath());
                           }
                           catch (...)
                           {
                               XApplication::ReportCurrentException();
                           }
                       });
            // A link is a single item and moves to the next line as a whole.
            line->Add(link, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(4));
            continue;
        }
        std::string word;
        // Going through UTF-8 by bytes is sound here, as no byte of a multi-byte character equals
        // a space, tab or line feed. Runs of blanks collapse: two spaces between a and b still
        // give just two labels.
        for (const char c : piece.text)
        {
            if (c == ' ' || c == '\t' || c == '\n')
            {
                if (!word.empty())
                    addWord(word);
                word.clear();
                if (c == '\n')
                {
                    lines->Add(line, 0, wxEXPAND);
                    line = new wxWrapSizer(wxHORIZONTAL);
                }
                continue;
            }
            word += c;
        }
        if (!word.empty())
            addWord(word);
    }
    // The last line has no line feed to end it, so it is added here.
    lines->Add(line, 0, wxEXPAND);
    lines->SetMinSize(FromDIP(kTextWidth), -1);
    sizer.Add(lines, 0, wxEXPAND | wxBOTTOM, FromDIP(kGap));
}

void XTaskDialog::AddButtons(const NTaskDialogPresenter::Dialog& dialog,
                             const NTaskDialogPresenter::Layout& layout, wxSizer& links,
                             wxSizer& row)
{
    for (int i = 0; i < layout.buttons.GetCount(); ++i)
    {
        const wxString text = ToWxString(*layout.buttons[i]);
        wxButton* button = nullptr;
        if (dialog.commandLinks)
        {
            // A command link's first line is its label, the rest its note.
            const wxString label = text.BeforeFirst('\n');
            // Without a line break the label is the whole text and the note is empty.
            const wxString note = text.AfterFirst('\n');
            button = new wxCommandLinkButton(this, wxID_ANY, label, note);
            links.Add(button, 0, wxEXPAND | wxTOP, FromDIP(4));
        }
        else
        {
            button = new wxButton(this, wxID_ANY, text);
            row.Add(button, 0, wxLEFT, FromDIP(kGap));
        }
        // Button i answers kFirstButton + i, the same numbering layout.defaultButton is compared
        // with. If no button matches, m_defaultResult keeps its initial kFirstButton and no button
        // gets the focus in Run.
        const int result = Presenter::kFirstButton + i;
        button->Bind(wxEVT_BUTTON, [this, result](wxCommandEvent&) { End(result); });
        m_buttons.emplace_back(button, result);
        if (result == layout.defaultButton)
        {
            button->SetDefault();
            m_defaultButton = button;
            m_defaultResult = result;
        }
    }
}

void XTaskDialog::FitOnScreen()
{
    if (GetParent() != nullptr && GetParent()->IsShownOnScreen())
        CentreOnParent();
    else
        CentreOnScreen();
    // A dialog that lies on no display is fitted to display 0.
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(unsigned(index == wxNOT_FOUND ? 0 : index)).GetClientArea();
    wxRect rect = GetRect();
    // The left and top edges win when the dialog is larger than the area.
    rect.x = std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width));
    // GetBottom is the last row inside the area, hence the + 1. In an area from 0 to 1079, a
    // dialog 200 high at 1000 moves to min(1000, 880) = 880; one 1200 high gives -120, which max
    // raises to 0.
    rect.y = std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height));
    Move(rect.GetPosition());
}

void XTaskDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE)
    {
        // Keys other than Esc must go on, or the controls would never receive them. Esc itself
        // stops here even when the dialog cannot be cancelled, so wxDialog's own Esc handling does
        // not run.
        event.Skip();
        return;
    }
    if (m_cancelByClose)
        End(Presenter::kClosed);
}

void XTaskDialog::OnClose(wxCloseEvent& event)
{
    // A close that can be refused is refused when the dialog does not allow cancelling; one that
    // cannot still needs an answer, which Cancel supplies. The event is not skipped, so the window
    // itself stays for its owner to destroy.
    if (!m_cancelByClose && event.CanVeto())
    {
        event.Veto();
        return;
    }
    Cancel();
}
