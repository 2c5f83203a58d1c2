/*
 * Keeps a table of cursors addressed by entry number and makes one of them current on request.
 * BuildCursorTable loads the table and hands the trees and the bracket range controls a function
 * that sets cursors by entry. Before it runs, and again after ReleaseCursorTable, lookups give
 * null and setting a cursor changes nothing.
 */
#include "app/CursorTable.h"

#include "ui/QTreeCtrl.h"
#include "view/RangeControl.h"

#include <array>
#include <memory>

namespace
{
// The position is the entry number, so the order must stay: entry 0 loads resource 130, entry 3
// loads 136.
constexpr std::array<int, kCursorCount> kResources{
    130,  129,  133,  136,  135,  131,  143,  142,  203,  144,  202,  145,  226,
    228,  225,  472,  474,  1079, 148,  476,  146,  147,  1080, 572,  573,  244,
    245,  246,  247,  9974, 9975, 9999, 9985, 9976, 9984, 9997, 9977, 9996, 9979,
    9983, 9987, 9986, 9990, 9998, 9989, 9991, 9994, 9980, 9981, 9995, 10001, 10000,
};

// User-interface thread only.
std::array<std::unique_ptr<QCursor>, kCursorCount>& Cursors()
{
    static std::array<std::unique_ptr<QCursor>, kCursorCount> cursors;
    return cursors;
}
} // namespace

int GetCursorResource(int entry)
{
    return entry >= 0 && entry < kCursorCount ? kResources[std::size_t(entry)] : -1;
}

void BuildCursorTable()
{
    for (int entry = 0; entry < kCursorCount; ++entry)
        Cursors()[std::size_t(entry)] =
            std::make_unique<QCursor>(QCursorResource(kResources[std::size_t(entry)]));
    // The trees show their drag feedback from the table.
    (void)QTreeCtrl::InstallCursorSetter([](int entry) { (void)SetGlobalCursor(entry); });
    // The bracket range controls point at their ends and bar.
    (void)HorizontalRangeUControl::InstallCursorSetter(
        [](int entry) { (void)SetGlobalCursor(entry); });
}

void ReleaseCursorTable()
{
    (void)QTreeCtrl::InstallCursorSetter(nullptr);
    (void)HorizontalRangeUControl::InstallCursorSetter(nullptr);
    // The slots stay and become null, so pointers obtained earlier from GetTableCursor must not be
    // used after this.
    for (auto& cursor : Cursors())
        cursor.reset();
}

QCursor* GetTableCursor(int entry)
{
    return entry >= 0 && entry < kCursorCount ? Cursors()[std::size_t(entry)].get() : nullptr;
}

QCursor::State SetGlobalCursor(int entry)
{
    QCursor* cursor = GetTableCursor(entry);
    // The state still carries the current cursor, so a caller can treat both results alike.
    if (cursor == nullptr)
        return {QCursor::GetCurrent(), nullptr};
    return cursor->Apply();
}
