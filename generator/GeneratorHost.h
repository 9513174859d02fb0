#pragma once

#include "core/ProgressTask.h"
#include "generator/ChordChangeInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

class LoadSave;
class ModelContext;
class PageModel;

/** The plug-in instance as the generator sees it: the settings variables, the page engine's
    clock, the notices shown to the user, and the pages and page XML that patches are prepared
    in. The plug-in model implements it
    (`PluginModelGeneratorHost`); tests may build their own.
*/
class GeneratorHost
{
public:
    enum class NoticeIcon
    {
        none,
        warning
    };

    virtual ~GeneratorHost() = default;

    /** The value text of a settings variable ("automaticSoundsFromNames"), parts added with "+="
        joined by a line feed; empty when there is none. Any thread after construction. */
    virtual juce::String getStringVariable(const juce::String& key) const = 0;

    /** The integer value of a settings variable typed "int " ("generateTagsAndWriteThemToFile");
        0 when there is none. Any thread after construction. */
    virtual int getIntVariable(const juce::String& key) const = 0;

    /** True in developer mode (the settings folder held "devMode.txt" when the instance was
        built). Any thread. */
    virtual bool isDeveloperMode() const = 0;

    /** The generator script embedded in the product (its bytes read as Latin-1 up to the first
        zero byte); empty when the product has none. Any thread. */
    virtual juce::String getEmbeddedGeneratorScript() const = 0;

    /** The tempo the page engine renders the generator's patches at, in beats per minute; the
        engine takes it the next time it recomputes its timing. Any thread (never waits). */
    virtual void setGeneratorTempo(double beatsPerMinute) = 0;

    /** Has the page engine recompute its tempo values now (samples per tick from the generator's
        tempo), as a render does before it starts. The thread that renders (no render may run
        elsewhere meanwhile). */
    virtual void recalculateEngineTiming() = 0;

    /** Shows a notice with one "OK" button and returns at once (the window stays until the user
        dismisses it). Message thread. */
    virtual void showNotice(NoticeIcon icon, const juce::String& title, const juce::String& message) = 0;

    /** The instance's pattern registry; the page scripts build their one working page in it.
        Any thread. */
    virtual ModelContext& getModelContext() = 0;

    /** The instance's page and pattern XML reader and writer. Thread of the caller (the render
        thread or the message thread, one at a time). */
    virtual LoadSave& getLoadSave() = 0;

    /** Switches the current page (0 to 11) as the plug-in model does; unless forced, the current
        page is not switched again. The thread that prepares a patch. */
    virtual void setCurrentPageNumber(int pageNumber, bool force) = 0;

    /** The current page, or null. Any thread. */
    virtual PageModel* getCurrentPage() = 0;

    //==============================================================================================
    // Offline rendering through the page engine. Every call below is made by the one thread that
    // renders (the generator serialises its renders), unless stated otherwise.

    /** One offline run of the page engine over a whole patch. */
    struct OfflineRender
    {
        /** Name of the recording (the track name of an empty file). */
        juce::String recorderName;
        /** Samples to process: whole samples per tick times the ticks. */
        juce::int64 numSamples = 0;
        /** Length of the render in ticks; the closing pitch-bend events sit at its last two ticks. */
        juce::int64 totalTicks = 0;
        /** The input chords at their sample positions, MIDI channel 1. */
        juce::MidiBuffer input;
        /** The chord changes, last chord first. */
        juce::Array<ChordChangeInfo> chordChanges;
        /** Seed of the engine's random choices, so that the same patch over the same chords
            always renders the same notes. */
        juce::int64 randomSeed = 0;
        /** Tempo of the render in beats per minute, whatever the generator's tempo is meanwhile
            (0: the generator's). */
        double tempo = 0.0;
    };

    /** The engine's sample rate. */
    virtual double getSampleRate() const = 0;

    /** Page `index` (0 to 11) of the instance, or null. */
    virtual PageModel* getPage(int index) = 0;

    /** Sets the instance-wide input chord transformer from its text form (empty: no actions). */
    virtual void setInstanceTransformer(const juce::String& text) = 0;

    /** Resets the engine's clock and timing (at the render's tempo), runs it once offline over
        `render`, closes the recording with
        the two pitch-bend events and ends the playback. Returns the finished recording, or
        nothing when the run was abandoned through `abortOfflineRender`.
    */
    virtual std::optional<juce::MidiFile> renderOffline(const OfflineRender& render) = 0;

    /** Asks a running offline render to stop at its next tick. Any thread, never waits. */
    virtual void abortOfflineRender() = 0;

    /** Runs `job` behind a modal progress window titled `title` (a cancel button when
        `canCancel`) and returns when it has ended; false when it was cancelled. Message thread.
    */
    virtual bool runWithProgress(const juce::String& title, bool canCancel,
                                 const std::function<void(ProgressTask&)>& job) = 0;

    /** A folder chooser while it is open. Deleting it closes the chooser; its answer then never
        comes. */
    class OpenChooser
    {
    public:
        virtual ~OpenChooser() = default;
    };

    /** Asks the user for a folder with the system's dialog, starting at `startFolder` (empty: the
        default place), and returns at once, without waiting for the answer: `onChosen` runs later
        on the message thread with the chosen path (empty when cancelled) as long as the returned
        chooser lives. While another chooser is open, or once the application quits, nothing
        opens and `onChosen` never runs; nor does it for a chooser the quit closes. Message
        thread. */
    virtual std::unique_ptr<OpenChooser> chooseFolder(const juce::String& title, const juce::String& startFolder,
                                                      std::function<void(const juce::String&)> onChosen) = 0;

    /** A folder setting of the user's settings file ("lastMidiExportFolder"); empty when unset. */
    virtual juce::String getFolderSetting(const juce::String& key) const = 0;

    /** Stores a folder setting and saves the settings file. Message thread. */
    virtual void setFolderSetting(const juce::String& key, const juce::String& folder) = 0;
};
