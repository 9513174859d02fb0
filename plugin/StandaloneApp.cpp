// The Standalone application: the framework's plug-in window and audio set-up, plus a transport
// of its own (StandalonePlayHead) so that patches can be auditioned without a host.

#include "app/ApplicationQuit.h"
#include "app/MidiDragFile.h"
#include "core/BuildFlavour.h"
#include "host/PentaroAudioProcessor.h"
#include "plugin/StandalonePlayHead.h"
#include "plugin/StandaloneProgression.h"
#include "plugin/StandaloneQuitSignals.h"
#include "plugin/StandaloneStart.h"
#include "plugin/StandaloneWindow.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <unistd.h>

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

        /** `startPlaying` starts the transport (it may first warn that nothing can be heard). */
        TransportMenu(StandalonePlayHead& head, std::function<void()> startPlaying, juce::String loopText)
            : playHead(head), play(std::move(startPlaying)), loopItemText(std::move(loopText))
        {
        }

        juce::StringArray getMenuBarNames() override { return {"Transport"}; }

        juce::PopupMenu getMenuForIndex(int, const juce::String&) override
        {
            juce::PopupMenu menu;
            menu.addItem(playItem, "Play", !playHead.isPlaying());
            menu.addItem(stopItem, "Stop", playHead.isPlaying());
            menu.addItem(rewindItem, "Back to the start");
            menu.addSeparator();
            menu.addItem(loopItem, loopItemText, true, playHead.isLooping());
            return menu;
        }

        void menuItemSelected(int itemId, int) override
        {
            switch (itemId)
            {
                case playItem: play(); break;
                case stopItem: playHead.stop(); break;
                case rewindItem: playHead.rewind(); break;
                case loopItem: playHead.setLooping(!playHead.isLooping()); break;
                default: break;
            }
            menuItemsChanged();
        }

    private:
        StandalonePlayHead& playHead;
        std::function<void()> play;
        juce::String loopItemText;
    };

    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted(const juce::String&) override {}

        void initialise(const juce::String&) override
        {
            // A logout, a shutdown or Ctrl+C quits as the window's close does (systemRequestedQuit),
            // so that the settings are written first and the open dialogs close as a quit's.
            quitSignals = std::make_unique<StandaloneQuitSignals>([this] { systemRequestedQuit(); });
            settings = StandaloneStart::openSettings(StandaloneStart::settingsFile(getApplicationName()));
            mainWindow = StandaloneStart::makeWindow(getApplicationName(), *settings);

            auto* holder = mainWindow->getPluginHolder();
            auto* processor = dynamic_cast<PentaroAudioProcessor*>(holder->processor.get());
            playHead = StandaloneProgression::makePlayHead(processor);

            {
                // The framework's player installs a play head of its own only while none is set;
                // its callback lock keeps the two from crossing.
                const juce::ScopedLock lock(holder->processor->getCallbackLock());
                holder->processor->setPlayHead(playHead.get());
            }
            advancer = std::make_unique<TransportAdvancer>(*playHead);
            holder->deviceManager.addAudioCallback(advancer.get());

            if (processor != nullptr)
                progressionMeter = std::make_unique<StandaloneProgression::Meter>(*processor, *playHead);

            const bool generator = BuildFlavour::productVariant() == "2";
            menu = std::make_unique<TransportMenu>(
                *playHead, [this] { startPlaying(); }, generator ? "Loop the chord progression" : "Loop four bars");
            auto* editor = holder->processor->getActiveEditor();
            StandaloneWindow::setMenuBarAboveContent(*mainWindow, menu.get(),
                                                     editor != nullptr && editor->isResizable());

            const auto toggleTransport = [this]
            {
                if (playHead->isPlaying())
                    playHead->stop();
                else
                    startPlaying();
                menu->menuItemsChanged();
            };
            transportKey = std::make_unique<StandaloneWindow::TransportKey>(*mainWindow, toggleTransport);
            mainWindow->setVisible(true);
            if (!mainWindow->isResizable())
                fixedSize = std::make_unique<StandaloneWindow::FixedSize>(*mainWindow);
            StandaloneStart::tellWhenUnread(*settings, *holder->processor);
        }

        void shutdown() override
        {
#if !JUCE_CHECK_MEMORY_LEAKS
            // What must survive is written here, and the process ends without destroying anything:
            // the window and the plug-in hold the library (the tag database, the browser's
            // listing) and the page's views, whose release costs the message thread seconds on a
            // busy machine and grows with the library. The jobs that write the user's folders,
            // asked to stop as the quit began, finish what they write first; the unseen ones write
            // nothing the quit keeps. A build that counts leaks destroys everything as it goes.
            ApplicationQuit::keptJobsEnd();
            endWithoutDestroying();
#else
            // A job whose work the quit discards (the unseen scan of the presets, asked to stop as
            // the quit began) reaches its next look at the stop within moments. One that has not
            // ended by then is held where no look comes (an allocation of a heap that the desktop's
            // chooser, forked from the process, left copy-on-write takes seconds on some
            // machines): the process ends now, once what must survive is written, instead of
            // waiting for it or destroying the models it still reads.
            if (!ApplicationQuit::discardedJobsEndWithin(discardedJobWaitMs))
                endWithoutDestroying();
#endif

            fixedSize = nullptr;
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
            transportKey = nullptr;
            mainWindow = nullptr;
            progressionMeter = nullptr;
            menu = nullptr;
            advancer = nullptr;
            playHead = nullptr;
            // The window has put its place, the device set-up and the plug-in's state in.
            if (settings != nullptr)
                settings->saveIfNeeded();
            settings = nullptr;
            // Until the settings are written, a further signal only asks again.
            quitSignals = nullptr;
        }

        /** A quit of the desktop's (SIGTERM, SIGHUP), Ctrl+C (SIGINT), or the window closed: every
            way a quit starts comes here. What must survive is written first, within the moment: a
            desktop ends the process once its wait is over, whatever is still open. Then every open
            dialog is closed; the quit has begun (`ApplicationQuit`), so a flow whose dialog closes
            asks nothing more and stops, and the next round (a tenth of a second later, while
            anything was still open) quits. A further request while quitting writes nothing again
            and only closes what is open. */
        void systemRequestedQuit() override
        {
            if (!ApplicationQuit::hasBegun())
            {
                ApplicationQuit::begin();
                writeSettingsNow();
            }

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
                // Whatever the closed dialogs changed goes into the settings written at the end.
                if (mainWindow != nullptr)
                    mainWindow->getPluginHolder()->savePluginState();
                stateSavedAtTheEnd = true;
                if (quitSignals != nullptr)
                    quitSignals->endMessageLoop();
                else
                    quit();
            }
        }

    private:
        /** How long the end of a quit waits for the jobs whose work it discards: more than a scan
            asked to stop takes to return on two busy cores (a few tenths of a second), and a tenth
            of the time a desktop gives a quit before it ends the process. */
        static constexpr int discardedJobWaitMs = 500;

        /** Writes what the window and the framework's player would put into the settings as they
            go (the audio set-up, the plug-in's state, the window's place), removes the MIDI files
            the drag handles wrote (their owners would as they go) and ends the process without
            destroying anything. Every file the product writes replaces its old one by a rename, so
            a job cut off anywhere leaves each file as it was or whole. */
        [[noreturn]] void endWithoutDestroying()
        {
            if (mainWindow != nullptr)
                mainWindow->getPluginHolder()->saveAudioDeviceState();
            // The plug-in's state went in as the quit asked the loop to end: taken again, a large
            // state would cost the end as much again.
            writeSettingsNow(!stateSavedAtTheEnd);
            MidiDragFile::removeWrittenFiles();
            _exit(0);
        }

        /** Puts the plug-in's state (unless `withPluginState` is false) and the window's place into
            the settings (the framework does so only as the window goes, at the quit's end) and
            writes them to the disk. */
        void writeSettingsNow(bool withPluginState = true)
        {
            if (mainWindow == nullptr || settings == nullptr)
                return;
            if (withPluginState)
                mainWindow->getPluginHolder()->savePluginState();
            settings->setValue(StandaloneStart::windowXKey, mainWindow->getX());
            settings->setValue(StandaloneStart::windowYKey, mainWindow->getY());
            settings->saveIfNeeded();
        }

        /** Starts the transport; without an audio device it first says, once, that nothing can
            be heard. */
        void startPlaying()
        {
            if (!toldAboutMissingDevice && mainWindow != nullptr &&
                mainWindow->getPluginHolder()->deviceManager.getCurrentAudioDevice() == nullptr)
            {
                toldAboutMissingDevice = true;
                juce::AlertWindow::showMessageBoxAsync(
                    juce::MessageBoxIconType::WarningIcon, "No audio device",
                    "No audio output is open, so the transport runs without sound. Choose an audio device "
                    "under Options > Audio/MIDI Settings.",
                    "OK", mainWindow.get());
            }
            playHead->play();
        }

        /** Whether the quit's last round put the plug-in's state into the settings. */
        bool stateSavedAtTheEnd = false;
        /** Taken first and given back last, so that the whole quit is written. */
        std::unique_ptr<StandaloneQuitSignals> quitSignals;
        /** Outlives the window, which keeps its settings there until it is gone. */
        std::unique_ptr<StandaloneSettings> settings;
        bool toldAboutMissingDevice = false;
        std::unique_ptr<StandaloneProgression::Meter> progressionMeter;
        std::unique_ptr<StandaloneWindow::FixedSize> fixedSize;
        std::unique_ptr<StandaloneWindow::TransportKey> transportKey;
        std::unique_ptr<StandalonePlayHead> playHead;
        std::unique_ptr<TransportAdvancer> advancer;
        std::unique_ptr<TransportMenu> menu;
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    };
}

#if JucePlugin_Build_Standalone
START_JUCE_APPLICATION(StandaloneApp)
#endif
