#pragma once

#include <juce_events/juce_events.h>

/** The one broadcaster of the process through which plug-in instances tell each other that the
    saved settings changed. It exists while at least one plug-in model exists: the first model
    to register creates it, the last one to leave deletes it. Every registered model receives
    "updateSettingsInAllInstances" (the sending instance included) and re-reads the settings.

    Message thread only: the statics are not guarded, and messages between instances are always
    posted, never delivered synchronously.
*/
class SettingsHelper : public juce::ActionBroadcaster
{
public:
    ~SettingsHelper() override = default;

    /** The message that every registered instance receives after a setting was saved. */
    static constexpr const char* updateSettingsMessage = "updateSettingsInAllInstances";

    /** Registers a plug-in model: creates the process-wide helper when there is none, adds
        `model` as its listener and counts it. Message thread (or a thread that holds it).
    */
    static void registerInstance(juce::ActionListener* model);

    /** Removes `model` as a listener and uncounts it; when it was the last one (the counter was
        1 or less before), deletes the helper. Does nothing when no helper exists. Message thread
        (or a thread that holds it).
    */
    static void deregisterInstance(juce::ActionListener* model);

    /** Posts "updateSettingsInAllInstances" to every registered instance; does nothing while no
        helper exists. Message thread.
    */
    static void updateSettingsInAllInstances();

    /** The one helper of the process; null while no plug-in model is registered. */
    static SettingsHelper* settingsHelper;

    /** The number of plug-in models registered with the helper; 0 at program start. */
    static int listenerCounter;
};
