#pragma once

#include "base/NString.h"
#include "ui/QListPeer.h"
#include "ui/QTextEditPeer.h"

#include <stdexcept>
#include <string>
#include <vector>

// Stand-ins for the native list box, drop-down list and multi-line edit, keeping their state as
// the native controls do.
namespace fake_list
{
/// What every fake native control keeps.
template <class Interface> class FakePeer : public Interface
{
public:
    QPoint GetPosition() override { return QPoint(); }
    QPoint GetSize() override { return size; }
    void Move(const QPoint& /*position*/, bool /*repaint*/) override {}
    void Resize(const QPoint& to) override { size = to; }
    void Show(bool show) override { shown = show; }
    void Enable(bool enable) override { enabled = enable; }
    bool IsShown() override { return shown; }
    bool IsEnabled() override { return enabled; }
    void Repaint() override { ++repaints; }
    void GetText(NString& out) override { out = text.c_str(); }
    void SetText(const NBaseString& value) override { text = value.GetText(); }

    QPoint size{100, 60};
    bool shown = true;
    bool enabled = true;
    int repaints = 0;
    std::string text;
};

/// A list box, single or multiple selection, or a drop-down list (single).
class ListPeer : public FakePeer<QListPeer>
{
public:
    explicit ListPeer(std::vector<std::string> entries = {}, bool multiple = false)
        : items(std::move(entries)), selected(items.size(), false), m_multiple(multiple)
    {
    }

    int GetCount() override { return int(items.size()); }
    void Clear() override
    {
        items.clear();
        selected.clear();
    }
    void InsertItem(const NBaseString& value, int index) override
    {
        if (index < 0 || index > GetCount())
            throw std::out_of_range("insert position");
        items.insert(items.begin() + index, value.GetText());
        selected.insert(selected.begin() + index, false);
    }
    void DeleteItem(int index) override
    {
        if (index < 0 || index >= GetCount())
            throw std::out_of_range("entry");
        items.erase(items.begin() + index);
        selected.erase(selected.begin() + index);
    }
    void GetItemText(int index, NString& out) override { out = items.at(index).c_str(); }
    bool IsMultipleSelection() override { return m_multiple; }
    int GetSelection() override
    {
        for (std::size_t i = 0; i < selected.size(); ++i)
        {
            if (selected[i])
                return int(i);
        }
        return -1;
    }
    void SetSelection(int index) override
    {
        selected.assign(items.size(), false);
        if (index >= 0)
            selected.at(index) = true;
    }
    bool IsSelected(int index) override { return selected.at(index); }
    void SetSelected(int index, bool select) override { selected.at(index) = select; }

    std::vector<std::string> items;
    std::vector<bool> selected;

private:
    bool m_multiple;
};

/// A multi-line edit that keeps its text as given and its selection as set.
class TextEditPeer : public FakePeer<QTextEditPeer>
{
public:
    void GetSelection(int& start, int& end) override
    {
        start = selectionStart;
        end = selectionEnd;
    }
    void GetSelectedText(NString& out) override
    {
        out = text.substr(std::size_t(selectionStart), std::size_t(selectionEnd - selectionStart))
                  .c_str();
    }
    void SetMaxLength(int length) override { maxLength = length; }
    QPoint MeasureText(const NBaseString& /*value*/) override { return QPoint(7, 15); }
    int GetAverageCharWidth() override { return charWidth; }
    int GetScreenPixelsPerInch() override { return 96; }
    void Copy() override {}
    void Paste() override {}

    int selectionStart = 0;
    int selectionEnd = 0;
    int maxLength = -1;
    int charWidth = 7;
};
} // namespace fake_list
