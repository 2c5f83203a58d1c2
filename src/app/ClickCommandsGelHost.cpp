/*
 * Supplies the peak operations with the click commands for their undo and with access to
 * annotations, linking annotations to a spot by id through the run's annotation manager.
 */
#include "app/ClickCommandsGelHost.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "command/ClickCmd.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"

NCmd* ClickCommandsGelHost::GetClickCommand(Click click)
{
    switch (click)
    {
    case Click::DeletePeak:
        // The leading :: is needed, as the plain name would find this member instead of the free
        // function.
        return &::GetClickCommand(ClickAction::DeletePeak);
    case Click::EditSpotsSet:
        return &::GetClickCommand(ClickAction::EditSpotsSet);
    }
    return nullptr;
}

int ClickCommandsGelHost::GetAnnotationId(Annotation& annotation)
{
    return annotation.GetId();
}

void ClickCommandsGelHost::LinkAnnotations(Gel& gel, BaseSpot& spot, const NDynamicArray<int>& ids)
{
    for (const int id : ids)
    {
        bool linked = false;
        for (const Annotation* annotation : spot.GetLinkedAnnotations())
            if (annotation->GetId() == id)
                linked = true;
        if (linked)
            continue;
        // A run without a manager, or an id it does not hold, is passed over and the remaining ids
        // are still handled.
        AnnotationManager* manager = gel.GetAnnotationManager();
        Annotation* found = manager != nullptr ? manager->GetContainer().Find(id) : nullptr;
        if (found != nullptr && found->GetLinkedPeak() != &spot)
            found->LinkToPeak(&spot);
    }
}
