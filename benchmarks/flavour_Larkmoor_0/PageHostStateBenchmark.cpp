// The host state of the page-engine flavour with its fullest pages: see PageHostStateBenchmarks.h.

#include "../PageHostStateBenchmarks.h"
