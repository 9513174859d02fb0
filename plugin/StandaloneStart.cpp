#include "plugin/StandaloneStart.h"

#include "app/UserDialogs.h"
#include "host/PentaroAudioProcessor.h"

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
        would end as dismissed, and its flow would go on asking while the application ends. */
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
