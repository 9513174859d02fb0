// The plug-in formats' entry: every wrapper creates its processor here, and the processor's window
// is the product's editor.

#include "host/PentaroAudioProcessor.h"
#include "subprojects/SubProjectFactory.h"
#include "ui/PentaroAudioProcessorEditor.h"

namespace
{
    juce::AudioProcessorEditor* makeEditor(PentaroAudioProcessor& processor)
    {
        return new PentaroAudioProcessorEditor(processor);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    PentaroAudioProcessor::editorFactory = makeEditor;
    PluginModel::subProjectFactory = SubProjectFactory::create;
    return new PentaroAudioProcessor();
}
