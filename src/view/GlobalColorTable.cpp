/*
 * Keeps one colour array for the whole program, created at its first use; Get reads it with a
 * range check and Set extends it.
 */
#include "view/GlobalColorTable.h"

#include "base/NDynamicArray.h"

namespace
{
// Inline: drawing looks colours up for every shape.
[[gnu::always_inline]] inline NDynamicArray<QColor>& Table()
{
    static NDynamicArray<QColor> table(64);
    return table;
}
} // namespace

QColor GlobalColorTable::Get(int number)
{
    const NDynamicArray<QColor>& table = Table();
    if (number < 0 || number >= table.GetCount())
        return QColor();
    return table[number];
}

void GlobalColorTable::Set(int number, const QColor& color)
{
    if (number < 0)
        return;
    NDynamicArray<QColor>& table = Table();
    // With 65 entries, Set(70) appends entries 65 to 70 before the assignment.
    while (table.GetCount() <= number)
        (void)table.Add(QColor());
    table[number] = color;
}
