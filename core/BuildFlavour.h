#pragma once

#include <juce_core/juce_core.h>

/** The two build constants that select a flavour of the product. They live in one small
    source file that is compiled once per flavour, so programs of several flavours can link the
    same system library. Both are compared as text at run time.
*/
namespace BuildFlavour
{
    /** The product name reported to the host, e.g. "Larkmoor". Any thread. */
    juce::String productName();

    /** The one-character product variant, "0" to "3". Any thread. */
    juce::String productVariant();
}
