// The host state of variant "3" (the converter's flavour, which keeps the pages too) with its
// fullest pages: see PageHostStateBenchmarks.h.

#include "../PageHostStateBenchmarks.h"
