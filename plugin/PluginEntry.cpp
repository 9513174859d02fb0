// The plug-in formats' entry: every wrapper creates its processor here.

#include "host/PentaroAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PentaroAudioProcessor();
}
