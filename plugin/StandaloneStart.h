#pragma once

#include "persistence/StandaloneSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

/** What the Standalone application does as it starts, before its transport: its settings, the
    framework's window and player around the plug-in, and what it tells the user about them.
    Message thread. */
namespace StandaloneStart
{
    /** The settings file of the application named `applicationName`, where every version kept it:
        "<name>.settings" in the user's ".config" folder. */
    juce::File settingsFile(const juce::String& applicationName);

    /** The settings read from `file` (see StandaloneSettings), with room for the largest state
        this flavour's plug-in keeps. */
    std::unique_ptr<StandaloneSettings> openSettings(const juce::File& file);

    /** The settings' keys of the window's place: the framework's own, which it reads as the
        window opens and writes as it goes. */
    inline constexpr const char* windowXKey = "windowX";
    inline constexpr const char* windowYKey = "windowY";

    /** The framework's window around the plug-in, titled `title`, keeping its device set-up, the
        plug-in's state and its place in `settings` (not owned; must outlive the window). Every MIDI
        input is opened, and one plugged in later is opened as it appears, so that a keyboard plays
        the plug-in as in a host. Closing it (its close button, or the desktop closing it) asks the
        running application to quit as a logout does (`systemRequestedQuit`); without one it quits
        as the framework's window does. Its Options menu's "Save current state..." and "Load a
        saved state..." choose their file through the plug-in's choosers (`FileDialogs`), keeping
        the framework's texts and state file form; a file that cannot be read or holds no state
        of this flavour changes nothing and says "Error whilst loading". */
    std::unique_ptr<juce::StandaloneFilterWindow> makeWindow(const juce::String& title, StandaloneSettings& settings);

    /** The notice's title and text for a settings file that could not be read. */
    juce::String unreadTitle();
    juce::String unreadMessage(const StandaloneSettings::Unread& unread);

    /** Tells the user, inside the plug-in window of `processor` (without one, nothing is shown),
        that the settings file could not be read and where it was kept: a notice with an "OK"
        button that returns at once, as the plug-in's own notices do. It shows once what the
        plug-in window shows by itself as it opens is over (PluginModel::tellAfterTheWindowOpens),
        never under it. Nothing when the file was read. It closes with the plug-in window. */
    void tellWhenUnread(const StandaloneSettings& settings, juce::AudioProcessor& processor);
}
