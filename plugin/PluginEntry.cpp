// The plug-in formats' entry: every wrapper creates its processor here, and the processor's window
// is the product's editor.

#include "host/PentaroAudioProcessor.h"
#include "subprojects/SubProjectFactory.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <cstdlib>

namespace
{
    juce::AudioProcessorEditor* makeEditor(PentaroAudioProcessor& processor)
    {
        return new PentaroAudioProcessorEditor(processor);
    }

    /** The framework's LV2 manifest helper, run by the build, loads the plug-in and opens its
        window only to describe them. Whatever a plug-in instance writes into the user's folders
        (the folder tree, the settings write test, the factory content, the first-start marker)
        belongs to the first real opening, so in the helper HOME points at a folder of its own,
        removed when the helper ends. */
    class DescribingHome
    {
    public:
        static void useIfDescribing() { static DescribingHome home; }

    private:
        DescribingHome()
        {
            const auto executable = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
            if (executable.getFileName() != "juce_lv2_helper")
                return;
            const char* temp = std::getenv("TMPDIR");
            juce::String pattern =
                juce::String(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/larkmoor-describe-XXXXXX";
            juce::HeapBlock<char> path(pattern.getNumBytesAsUTF8() + 1, true);
            pattern.copyToUTF8(path.get(), pattern.getNumBytesAsUTF8() + 1);
            if (mkdtemp(path.get()) == nullptr)
                return;
            folder = juce::File(juce::String::fromUTF8(path.get()));
            setenv("HOME", path.get(), 1);
        }

        ~DescribingHome()
        {
            if (folder != juce::File())
                folder.deleteRecursively();
        }

        juce::File folder;
    };
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    DescribingHome::useIfDescribing();
    PentaroAudioProcessor::editorFactory = makeEditor;
    PluginModel::subProjectFactory = SubProjectFactory::create;
    return new PentaroAudioProcessor();
}
