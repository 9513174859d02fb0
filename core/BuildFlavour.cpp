#include "core/BuildFlavour.h"

#ifndef LARKMOOR_PRODUCT_NAME
# define LARKMOOR_PRODUCT_NAME "Larkmoor"
#endif

#ifndef LARKMOOR_PRODUCT_VARIANT
# define LARKMOOR_PRODUCT_VARIANT "2"
#endif

namespace BuildFlavour
{
    juce::String productName()
    {
        return LARKMOOR_PRODUCT_NAME;
    }
    juce::String productVariant()
    {
        return LARKMOOR_PRODUCT_VARIANT;
    }
}
