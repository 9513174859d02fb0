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

std::unique_ptr<juce::StandaloneFilterWindow> StandaloneStart::makeWindow(const juce::String& title,
                                                                          StandaloneSettings& settings)
{
    // The framework opens MIDI inputs by itself only on mobile systems.
    constexpr bool openEveryMidiInput = true;
    return std::make_unique<juce::StandaloneFilterWindow>(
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
