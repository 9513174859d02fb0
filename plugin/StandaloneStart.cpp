#include "plugin/StandaloneStart.h"

#include "app/FileDialogs.h"
#include "app/UserDialogs.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/RegularFile.h"

juce::File StandaloneStart::settingsFile(const juce::String& applicationName)
{
    return juce::File("~/.config").getChildFile(applicationName + ".settings");
}

std::unique_ptr<StandaloneSettings> StandaloneStart::openSettings(const juce::File& file)
{
    return std::make_unique<StandaloneSettings>(
        file, StandaloneSettings::maxBytesFor(PentaroAudioProcessor::maxStateTextBytes()));
}

namespace
{
    /** The framework's window, whose close is the application's quit as a logout's is
        (`systemRequestedQuit`): the settings are written first, and a flow whose dialog the quit
        closes stops. The framework's own close quits at once: a question open inside the window
        would end as dismissed, and its flow would go on asking while the application ends.

        Its Options menu is the framework's, items and texts, but the state files it saves and
        loads are chosen through the plug-in's choosers (`FileDialogs`): one chooser at a time in
        the application, the window covered while the desktop's chooser is open, closed by the
        quit. The framework's holder would open a chooser of its own beside them. */
    class WindowClosedAsAQuit final : public juce::StandaloneFilterWindow
    {
    public:
        using juce::StandaloneFilterWindow::StandaloneFilterWindow;

        void closeButtonPressed() override
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
            else
                juce::StandaloneFilterWindow::closeButtonPressed();
        }

    private:
        /** The framework's items of the Options menu. */
        enum Option
        {
            audioSettings = 1,
            saveState,
            loadState,
            resetState
        };

        /** The chunk of the framework's binary form around the state's text: its eight-byte
            header and the text's closing zero. */
        static constexpr size_t stateChunkFraming = 9;

        /** The Options button: the framework's menu. */
        void buttonClicked(juce::Button*) override
        {
            juce::PopupMenu menu;
            menu.addItem(audioSettings, TRANS("Audio/MIDI Settings..."));
            menu.addSeparator();
            menu.addItem(saveState, TRANS("Save current state..."));
            menu.addItem(loadState, TRANS("Load a saved state..."));
            menu.addSeparator();
            menu.addItem(resetState, TRANS("Reset to default state"));
            menu.showMenuAsync(juce::PopupMenu::Options(),
                               juce::ModalCallbackFunction::forComponent(optionChosen, this));
        }

        static void optionChosen(int option, WindowClosedAsAQuit* window)
        {
            if (window == nullptr)
                return;
            switch (option)
            {
                case audioSettings: window->pluginHolder->showAudioSettingsDialog(); break;
                case saveState: window->chooseStateFile(true); break;
                case loadState: window->chooseStateFile(false); break;
                case resetState: window->resetToDefaultState(); break;
                default: break;
            }
        }

        /** Opens "Save current state" or "Load a saved state" where the last state file was, and
            returns at once; the chosen file is written or read once the chooser is answered. */
        void chooseStateFile(bool save)
        {
            FileDialogs::Request request;
            request.title = save ? TRANS("Save current state") : TRANS("Load a saved state");
            request.startingPoint = pluginHolder->getLastFile();
            request.mode = save ? FileDialogs::Mode::save : FileDialogs::Mode::open;
            request.warnAboutOverwriting = save;
            request.window = this;
            // The plug-in's own choosers and these are the instance's one open chooser.
            if (auto* plugin = dynamic_cast<PentaroAudioProcessor*>(pluginHolder->processor.get()))
                request.owner = &plugin->pluginModel;
            stateChooser =
                FileDialogs::get().launchAsync(request,
                                               [this, save](const juce::URL& chosen)
                                               {
                                                   const auto file =
                                                       chosen.isLocalFile() ? chosen.getLocalFile() : juce::File();
                                                   if (file == juce::File())
                                                       return;
                                                   if (auto* settings = pluginHolder->settings.get())
                                                       settings->setValue("lastStateFile", file.getFullPathName());
                                                   if (save)
                                                       saveStateTo(file);
                                                   else
                                                       loadStateFrom(file);
                                               });
        }

        /** The plug-in's state in the framework's binary form; a failed write leaves the file as
            it was. */
        void saveStateTo(const juce::File& file)
        {
            juce::MemoryBlock data;
            pluginHolder->processor->getStateInformation(data);
            if (!AtomicBinaryFile::write(file, data))
                juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                                       TRANS("Error whilst saving"),
                                                       TRANS("Couldn't write to the specified file!"));
        }

        /** A state the file holds, read up to the largest state of the flavour. A file that
            cannot be read, or holds no state of this flavour, changes nothing and says so with
            the framework's message. */
        void loadStateFrom(const juce::File& file)
        {
            juce::MemoryBlock data;
            auto* plugin = dynamic_cast<PentaroAudioProcessor*>(pluginHolder->processor.get());
            const bool restored =
                plugin != nullptr &&
                RegularFile::read(file, PentaroAudioProcessor::maxStateTextBytes() + stateChunkFraming, data) &&
                plugin->restoreState(data.getData(), (int) data.getSize());
            if (!restored)
                juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                                       TRANS("Error whilst loading"),
                                                       TRANS("Couldn't read from the specified file!"));
        }

        /** The state chooser while it is open; it closes unanswered with the window. */
        std::unique_ptr<FileDialogs::OpenDialog> stateChooser;
    };
}

std::unique_ptr<juce::StandaloneFilterWindow> StandaloneStart::makeWindow(const juce::String& title,
                                                                          StandaloneSettings& settings)
{
    // The framework opens MIDI inputs by itself only on mobile systems.
    constexpr bool openEveryMidiInput = true;
    return std::make_unique<WindowClosedAsAQuit>(
        title, juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        &settings, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
        openEveryMidiInput);
}

juce::String StandaloneStart::unreadTitle()
{
    return "Attention";
}

juce::String StandaloneStart::unreadMessage(const StandaloneSettings::Unread& unread)
{
    juce::String message = "The settings of the Standalone (audio and MIDI devices, its last state) couldn't be "
                           "read. Reason:\n" +
                           unread.reason + "\n\n";
    if (unread.setAside)
        message << "It starts with its default settings. The file was kept as \"" << unread.keptAs.getFullPathName()
                << "\".";
    else
        message << "It starts with its default settings and leaves the file \"" << unread.keptAs.getFullPathName()
                << "\" as it is.";
    return message;
}

void StandaloneStart::tellWhenUnread(const StandaloneSettings& settings, juce::AudioProcessor& processor)
{
    const auto& unread = settings.getUnread();
    auto* plugin = dynamic_cast<PentaroAudioProcessor*>(&processor);
    if (!unread.has_value() || plugin == nullptr)
        return;
    plugin->pluginModel.tellAfterTheWindowOpens(UserDialogs::Icon::warning, unreadTitle(), unreadMessage(*unread));
}
