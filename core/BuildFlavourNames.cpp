#include "core/BuildFlavour.h"
#include "core/BuildFlavourText.h"

namespace BuildFlavour
{
    juce::String productName()
    {
        return productNameText();
    }
    juce::String productVariant()
    {
        return productVariantText();
    }
}
