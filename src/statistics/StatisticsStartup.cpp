/*
 * Replaces GSL's process-wide error handler by one that does nothing, leaving errors to the return
 * values.
 */
#include "statistics/StatisticsStartup.h"

#include <gsl/gsl_errno.h>

void StartStatistics()
{
    gsl_set_error_handler_off();
}
