#include "core/BuildFlavourText.h"

#ifndef LARKMOOR_PRODUCT_NAME
# define LARKMOOR_PRODUCT_NAME "Larkmoor"
#endif

#ifndef LARKMOOR_PRODUCT_VARIANT
# define LARKMOOR_PRODUCT_VARIANT "2"
#endif

namespace BuildFlavour
{
    const char* productNameText()
    {
        return LARKMOOR_PRODUCT_NAME;
    }
    const char* productVariantText()
    {
        return LARKMOOR_PRODUCT_VARIANT;
    }
}
