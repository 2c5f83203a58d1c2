#pragma once

#include "command/NParameterList.h"

class QPoint;

/// A move of an MS-Run image as the list "Move": the image point ("Image X", "Image Y") placed
/// at the view point ("Screen X", "Screen Y"). Recorded under "Move Image", read back when a
/// script replays it.
class MoveGelParam : public NParameterList::Def
{
public:
    MoveGelParam();
    [[nodiscard]] static const MoveGelParam& Instance();
    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();

    /// The script's values while a script gives them; false, points untouched, otherwise.
    [[nodiscard]] static bool GetFromScript(QPoint& image, QPoint& screen);
    /// Records the move with the command being recorded.
    static void Record(const QPoint& image, const QPoint& screen);

    static void GetValues(NParameter& list, QPoint& image, QPoint& screen);
    static void SetValues(const QPoint& image, const QPoint& screen, NParameter& list);
};
