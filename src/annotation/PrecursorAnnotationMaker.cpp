/*
 * Replaces the "MS/MS" annotations of the MS-Run at a path with one per usable position, then
 * redraws its panes and saves it.
 */
#include "annotation/PrecursorAnnotationMaker.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"

#include <string>

namespace
{
/// The annotations and the peaks' part of a save.
constexpr int kSavedParts = 0x220;
} // namespace

void PrecursorAnnotationMaker::CreatePrecursorAnnotations(
    const NFilePath& path, const std::vector<PrecursorPosition>& positions)
{
    GelID id;
    Ptr<Gel> gel;
    if (!id.Register(path) || !OpenGel(id, gel))
        return;
    AnnotationManager* manager = gel->GetAnnotationManager();
    if (manager == nullptr)
        return;
    // Cleared before the loop, so a repeated import replaces the earlier labels instead of adding
    // to them; an empty list just clears the category.
    manager->DeleteCategory(NStr("MS/MS"));
    const QRect image = gel->GetImageRect();
    for (const PrecursorPosition& position : positions)
    {
        // Edges are inclusive: if right is 99, x = 99 is kept and x = 100 skipped.
        if (position.x == Annotation::kNoPosition || position.y == Annotation::kNoPosition ||
            position.x < image.left || position.x > image.right || position.y < image.top ||
            position.y > image.bottom)
            continue;
        const std::string label = std::to_string(position.index);
        (void)Annotation::CreateAt(*manager,
                                   QRect(position.x, position.y, position.x, position.y), nullptr)
            ->SetLabel(NStr("MS/MS"), NStr(label.c_str()));
    }
    gel->RefreshPanes();
    (void)gel->Save(kSavedParts);
}
