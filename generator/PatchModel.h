#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

class GeneratorModel;
class PluginModel;

/** One patch of the generator's library: a named, tagged generator preset, the flags that the
    patch list and the renderer use, and the MIDI file rendered for it.

    This is the part of the patch that the generator model works with (name, sound name, flags,
    rendered file); the script reader and the page records are added by the patch script
    interpreter. Messages ("pmNewName", "pmAvailabilityChanged", "pmShowingChanged",
    "pmGeneratedDataChanged", "pmNewMidiFile") are sent only while the owning generator model's
    messages are on, and are delivered asynchronously on the message thread.
*/
class PatchModel : public juce::ActionBroadcaster
{
public:
    /** An empty patch: all three flags true, tags editable. `generatorModel` may be null (a patch
        outside any library then always sends its messages). Any thread. */
    PatchModel(PluginModel* pluginModel, GeneratorModel* generatorModel);
    ~PatchModel() override;

    /** Stores the name; nothing when equal; "pmNewName". Message thread. */
    void setName(const juce::String& newName);

    /** The patch passes the search text and tag filter; nothing when equal;
        "pmAvailabilityChanged". Message thread. */
    void setIsCurrentlyAvailable(bool available);

    /** The patch's tile is on screen; nothing when equal; "pmShowingChanged". Message thread. */
    void setIsShowing(bool showing);

    /** The rendered MIDI file is up to date; nothing when equal; "pmGeneratedDataChanged" unless
        `silently`. Message thread or the render pass's thread. */
    void setIsDataGenerated(bool generated, bool silently);

    /** Replaces `midiFile` by a copy of `file`; "pmNewMidiFile", always. Thread of the render. */
    void setMidiFile(const juce::MidiFile& file);

    /** While true the tag operations change the tags. */
    bool tagsAreEditable = true;
    /** The patch script last given. */
    juce::String script;
    /** The patch name, unique within the library. */
    juce::String name;
    /** The tags in the order added, without repeats. */
    juce::StringArray tags;
    /** The preview sound the patch is heard with (a SoundFont name); empty: none chosen. */
    juce::String soundName;

    /** The patch passes the current search text and tag filter. */
    std::atomic<bool> isCurrentlyAvailable{true};
    /** The patch's MIDI file is up to date. */
    std::atomic<bool> isDataGenerated{true};
    /** The patch's tile is on screen. */
    std::atomic<bool> isShowing{true};

    /** The last rendered MIDI of the patch, 96 ticks per quarter note. */
    juce::MidiFile midiFile;
    /** Written by the renderer. */
    int loopLengthInTicks = 0;
    int ticksPerQuarterNote = 0;

    PluginModel* pluginModel = nullptr;
    GeneratorModel* generatorModel = nullptr;

private:
    /** Sends `message` unless the owning generator model has its messages switched off. */
    void sendMessage(const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchModel)
};
