#pragma once
// Everything a client or component of the mcom runtime uses.

#include "pairvect/mcom/McomActivation.h"
#include "pairvect/mcom/McomErrors.h"
#include "pairvect/mcom/McomInterfaces.h"
#include "pairvect/mcom/McomRegistry.h"
#include "pairvect/mcom/McomStrings.h"
#include "pairvect/mcom/McomTypes.h"
#include "pairvect/mcom/McomVariant.h"
