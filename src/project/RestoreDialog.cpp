#include "project/RestoreDialog.h"

#include "base/NString.h"
#include "ui/QApplication.h"
#include "ui/QRadioText.h"
#include "ui/QResource.h"
#include "ui/QWindowPeer.h"
#include "ui/XRadioGroup.h"

#include <string>
#include <vector>

namespace
{
// About what one line of the choice's label holds (180 dialog units, the radio's mark aside).
constexpr std::size_t kLineBytes = 36;

/// The path cut into lines of at most width bytes, after a '/' where it can, never inside a
/// UTF-8 character.
std::vector<std::string> WrapPath(const std::string& path, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < path.size())
    {
        const std::size_t slash = path.find('/', start);
        std::string piece =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash + 1 - start);
        start += piece.size();
        if (!line.empty() && line.size() + piece.size() > width)
        {
            lines.push_back(line);
            line.clear();
        }
        while (piece.size() > width)
        {
            std::size_t cut = width;
            while (cut > 1 && (static_cast<unsigned char>(piece[cut]) & 0xc0) == 0x80)
                --cut;
            lines.push_back(piece.substr(0, cut));
            piece.erase(0, cut);
        }
        line += piece;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
} // namespace

RestoreDialog::RestoreDialog(const NBaseString& originalFolder)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    SetTitle(NStr("Restore Project"));
    // The group checks its first member when it is made; the user starts from no choice.
    if (QRadioText* radio = GetRadioText(kNewLocationId))
        if (XRadioGroup* group = radio->GetGroup())
            group->SetNotChecked(nullptr);
    QRadioText* original = GetRadioText(kOriginalPathsId);
    if (originalFolder.IsEmpty() || original == nullptr)
        return;
    const std::vector<std::string> lines = WrapPath(
        std::string(originalFolder.GetText(), std::size_t(originalFolder.GetLength())), kLineBytes);
    NString text;
    original->GetText(text);
    for (const std::string& line : lines)
        text = NString(text, NStr("\n"), NStr(line.c_str()));
    original->SetText(text);
    // Each line of the folder gets the radio's own height; the buttons and the dialog make room.
    const QPoint size = original->GetSize();
    const int extra = size.y * int(lines.size());
    original->SetSize(QPoint(size.x, size.y + extra));
    std::vector<std::pair<QControl*, QPoint>> buttons;
    for (const int identifier : {OkId(), CancelId()})
        if (QControl* button = FindControl(identifier))
            buttons.emplace_back(button, button->GetPosition() + QPoint(0, extra));
    if (QWindowPeer* peer = GetPeer())
        SetSize(peer->GetRect(true).GetSize() + QPoint(0, extra));
    // Where they go whether or not the dialog's growth moved them.
    for (const auto& [button, position] : buttons)
        button->MoveTo(position);
}

RestoreDialog::~RestoreDialog() = default;

bool RestoreDialog::IsNewLocation() const
{
    QRadioText* original = GetRadioText(kOriginalPathsId);
    return original == nullptr || !original->IsChecked();
}
