// The Standalone application: the framework's plug-in window and audio set-up, plus a transport
// of its own (StandalonePlayHead) so that patches can be auditioned without a host.

#include "host/PentaroAudioProcessor.h"
#include "plugin/StandalonePlayHead.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    /** Moves the transport on after each audio block. Added to the device manager after the
        plug-in's own callback, so every block reads the position from before it. */
    class TransportAdvancer : public juce::AudioIODeviceCallback
    {
    public:
        explicit TransportAdvancer(StandalonePlayHead& head) : playHead(head) {}

        void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                              int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            // The device manager mixes every callback's output: add nothing.
            for (int channel = 0; channel < numOutputs; ++channel)
                if (outputs[channel] != nullptr)
                    juce::FloatVectorOperations::clear(outputs[channel], numSamples);
            playHead.advance(numSamples);
        }
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override
        {
            playHead.setSampleRate(device->getCurrentSampleRate());
        }
        void audioDeviceStopped() override {}

    private:
        StandalonePlayHead& playHead;
    };

    /** The "Transport" menu of the Standalone window. */
    class TransportMenu : public juce::MenuBarModel
    {
    public:
        enum Item
        {
            playItem = 1,
            stopItem,
            rewindItem,
            loopItem
        };

        explicit TransportMenu(StandalonePlayHead& head) : playHead(head) {}

        juce::StringArray getMenuBarNames() override { return {"Transport"}; }

        juce::PopupMenu getMenuForIndex(int, const juce::String&) override
        {
            juce::PopupMenu menu;
            menu.addItem(playItem, "Play", !playHead.isPlaying());
            menu.addItem(stopItem, "Stop", playHead.isPlaying());
            menu.addItem(rewindItem, "Back to the start");
            menu.addSeparator();
            menu.addItem(loopItem, "Loop four bars", true, playHead.isLooping());
            return menu;
        }

        void menuItemSelected(int itemId, int) override
        {
            switch (itemId)
            {
                case playItem: playHead.play(); break;
                case stopItem: playHead.stop(); break;
                case rewindItem: playHead.rewind(); break;
                case loopItem: playHead.setLooping(!playHead.isLooping()); break;
                default: break;
            }
            menuItemsChanged();
        }

    private:
        StandalonePlayHead& playHead;
    };

    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.folderName = "~/.config";
            appProperties.setStorageParameters(options);
        }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted(const juce::String&) override {}

        void initialise(const juce::String&) override
        {
            mainWindow = std::make_unique<juce::StandaloneFilterWindow>(
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                appProperties.getUserSettings(), false);

            auto* holder = mainWindow->getPluginHolder();
            auto* processor = dynamic_cast<PentaroAudioProcessor*>(holder->processor.get());
            if (processor != nullptr)
                playHead = std::make_unique<StandalonePlayHead>(
                    [processor] { return processor->pluginModel.generatorTempo.load(); });
            else
                playHead = std::make_unique<StandalonePlayHead>();

            {
                // The framework's player installs a play head of its own only while none is set;
                // its callback lock keeps the two from crossing.
                const juce::ScopedLock lock(holder->processor->getCallbackLock());
                holder->processor->setPlayHead(playHead.get());
            }
            advancer = std::make_unique<TransportAdvancer>(*playHead);
            holder->deviceManager.addAudioCallback(advancer.get());

            menu = std::make_unique<TransportMenu>(*playHead);
            mainWindow->setMenuBar(menu.get());
            mainWindow->setVisible(true);
        }

        void shutdown() override
        {
            if (mainWindow != nullptr)
            {
                auto* holder = mainWindow->getPluginHolder();
                holder->deviceManager.removeAudioCallback(advancer.get());
                {
                    const juce::ScopedLock lock(holder->processor->getCallbackLock());
                    holder->processor->setPlayHead(nullptr);
                }
                mainWindow->setMenuBar(nullptr);
            }
            mainWindow = nullptr;
            menu = nullptr;
            advancer = nullptr;
            playHead = nullptr;
            appProperties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay(100,
                                            []
                                            {
                                                if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                    app->systemRequestedQuit();
                                            });
            }
            else
            {
                quit();
            }
        }

    private:
        juce::ApplicationProperties appProperties;
        std::unique_ptr<StandalonePlayHead> playHead;
        std::unique_ptr<TransportAdvancer> advancer;
        std::unique_ptr<TransportMenu> menu;
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    };
}

#if JucePlugin_Build_Standalone
START_JUCE_APPLICATION(StandaloneApp)
#endif
