// The plug-in formats' entry: every wrapper creates its processor here, and the processor's window
// is the product's editor.

// The framework's X headers: the plug-in makes sure of the window-manager atoms its windows use.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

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

#if JUCE_LINUX
    /** The framework asks the X server for the window-manager atoms its windows use only if
        they exist, and then uses atom 0 where one does not: on a display without a window
        manager (and without a host that made them) that is an X error, which ends a host that
        has no error handler of its own. The atoms are made here, before the plug-in's first
        window; they stay on the server. */
    void makeWindowManagerAtoms()
    {
        static const bool made = []
        {
            auto* x11 = juce::X11Symbols::getInstance();
            if (x11 == nullptr)
                return false;
            ::Display* display = x11->xOpenDisplay(nullptr);
            if (display == nullptr)
                return false;
            for (const char* name :
                 {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                x11->xInternAtom(display, name, False);
            x11->xSync(display, False);
            x11->xCloseDisplay(display);
            return true;
        }();
        juce::ignoreUnused(made);
    }
#endif
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    DescribingHome::useIfDescribing();
#if JUCE_LINUX
    makeWindowManagerAtoms();
#endif
    PentaroAudioProcessor::editorFactory = makeEditor;
    PluginModel::subProjectFactory = SubProjectFactory::create;
    return new PentaroAudioProcessor();
}
