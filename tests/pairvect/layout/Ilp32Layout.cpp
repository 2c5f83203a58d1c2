// Compiled for a 32-bit process only: the records' static_asserts then check the byte layout
// that 32-bit clients of the module were written against.
#include "pairvect/module/Pairvect.h"

static_assert(sizeof(void*) == 4, "compile with -m32");
static_assert(sizeof(AlgSpotMap) == 36 && sizeof(SpotSet40) == 92 && sizeof(Contour) == 12);
