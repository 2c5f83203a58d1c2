/*
 * Binds a display to a progress scope, storing the scope before the setters run so that their
 * overrides already find it through GetScope.
 */
#include "ui/ProgressDisplayer.h"

#include "ui/ShowProgress.h"

void ProgressDisplayer::Attach(ProgressDisplayer& display, ShowProgress& scope)
{
    display.m_scope = &scope;
    display.SetTitle(scope.GetTitle(), false);
    display.SetMessage(scope.GetMessage(), false);
    display.ShowEscapeHint(scope.HasEscapeCheck(), false);
    display.ShowCounter(scope.ShowsCounter(), false);
    display.SetRange(scope.GetCurrentStep(), scope.GetStepCount(), false);
    display.SetCyclic(scope.IsCyclic());
}
