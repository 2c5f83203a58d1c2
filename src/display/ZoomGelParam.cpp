/*
 * Carries an image zoom to and from scripts: GetFromScript has the command manager fill a fresh
 * list and unpacks it, while Record packs a fresh list and hands it over. Both build on one shared
 * definition, made on first use.
 */
#include "display/ZoomGelParam.h"

#include "display/MoveGelParam.h"
#include "base/QPoint.h"
#include "command/NCommandManager.h"

ZoomGelParam::ZoomGelParam()
{
    // The order of these calls fixes the indices used below: 0 the move list, 1 and 2 the factors.
    AddDef(MoveGelParam::Create);
    AddFloat(NStr("Zoom X"), 1.0, 1.0f / 1024, 1024.0f);
    AddFloat(NStr("Zoom Y"), 1.0, 1.0f / 1024, 1024.0f);
}

const ZoomGelParam& ZoomGelParam::Instance()
{
    static const ZoomGelParam instance;
    return instance;
}

bool ZoomGelParam::GetFromScript(QPoint& image, QPoint& screen, float& zoomX, float& zoomY)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    if (!NCommandManager::Instance().GetScriptParameters(*list))
        return false;
    MoveGelParam::GetValues(*list->GetAt(0), image, screen);
    zoomX = list->GetAt(1)->GetFloat();
    zoomY = list->GetAt(2)->GetFloat();
    return true;
}

void ZoomGelParam::Record(const QPoint& image, const QPoint& screen, float zoomX, float zoomY)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    MoveGelParam::SetValues(image, screen, *list->GetAt(0));
    list->GetAt(1)->SetFloat(zoomX);
    list->GetAt(2)->SetFloat(zoomY);
    NCommandManager::Instance().RecordParameters(*list);
}
