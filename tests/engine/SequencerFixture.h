#pragma once

#include "ScriptedRandomSource.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/PageSnapshot.h"
#include "engine/Sequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/** One event a sequencer produced, placed on the tick it belongs to (the processed tick minus
    the event's tick offset).
*/
struct PlayedEvent
{
    juce::int64 tick;
    bool noteOn;
    int note;
    int velocity;
    int channel;
    int patternId;

    bool operator==(const PlayedEvent& o) const
    {
        return tick == o.tick && noteOn == o.noteOn && note == o.note && patternId == o.patternId;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PlayedEvent& e)
{
    return out << (e.noteOn ? "on " : "off ") << e.note << " @" << e.tick << " p" << e.patternId;
}

/** A plug-in model whose page 0 starts with every pattern inactive, the host playing (so chords
    start at once), and every random draw scripted.
*/
class SequencerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = std::make_unique<PluginModel>();
        model->engineRandomSource = &random;
        model->hostPosition.isPlaying = true;
        page = model->pages[0];
        for (int position = 0; position < page->patternIDs.size(); ++position)
            pattern(position)->setActive(0, true);
        output.ensureStorageAllocated(4096);
    }

    void TearDown() override
    {
        sequencer.reset();
        model.reset();
    }

    PatternModel* pattern(int position) const { return model->getPatternModelForId(page->patternIDs[position]); }
    int idOf(int position) const { return page->patternIDs[position]; }

    /** Makes the pattern at position active with the pattern string. */
    PatternModel* setPattern(int position, const juce::String& patternString)
    {
        auto* p = pattern(position);
        p->setFromPatternString(patternString);
        p->setActive(1, true);
        return p;
    }

    /** A new sequencer (replacing the previous one) holding the given input notes. */
    Sequencer& start(int triggerType, std::initializer_list<int> notes, juce::uint8 velocity = 100,
                     juce::int64 startTick = 0)
    {
        sequencer = std::make_unique<Sequencer>(&model->pageEngine, page, triggerType, startTick, velocity);
        for (int note : notes)
            sequencer->addInputNote(note, 127);
        return *sequencer;
    }

    /** Turns `step`, as a note step of `played` (a pattern of page 0), into notes at once,
        through the sequencer's note generation, with the page as last published. */
    void playNoteStep(Sequencer& s, const PatternModel& played, const StepData& step)
    {
        const auto* data = model->pageEngine.getPageSnapshotForSequencer(0);
        ASSERT_NE(data, nullptr);
        const auto* snapshot = data->findPattern(played.id);
        ASSERT_NE(snapshot, nullptr);
        StepSnapshot copy;
        PageSnapshot::copyStep(step, copy);
        output.clearQuick();
        s.getNewNotesFromStepDataNote(snapshot, played.id, &copy, output, false, 0.0);
    }

    /** Processes the ticks from..to and returns what they produced. */
    std::vector<PlayedEvent> run(juce::int64 from, juce::int64 to)
    {
        std::vector<PlayedEvent> events;
        for (auto tick = from; tick <= to; ++tick)
            appendTick(tick, events);
        return events;
    }

    void appendTick(juce::int64 tick, std::vector<PlayedEvent>& events)
    {
        output.clearQuick();
        sequencer->processNewTick(tick, output);
        collect(tick, events);
    }

    void collect(juce::int64 tick, std::vector<PlayedEvent>& events) const
    {
        for (const auto& owned : output)
        {
            const auto& m = owned.message;
            EXPECT_EQ(owned.owner, sequencer.get());
            events.push_back({tick - (juce::int64) std::llround(m.getTimeStamp()), m.isNoteOn(), m.getNoteNumber(),
                              m.getVelocity(), m.getChannel(), owned.patternId});
        }
    }

    static std::vector<juce::int64> noteOnTicks(const std::vector<PlayedEvent>& events, int patternId = -1)
    {
        std::vector<juce::int64> ticks;
        for (const auto& e : events)
            if (e.noteOn && (patternId < 0 || e.patternId == patternId))
                ticks.push_back(e.tick);
        return ticks;
    }

    static std::vector<int> noteOnNotes(const std::vector<PlayedEvent>& events)
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if (e.noteOn)
                notes.push_back(e.note);
        return notes;
    }

    ScriptedRandomSource random;
    std::unique_ptr<PluginModel> model;
    PageModel* page = nullptr;
    std::unique_ptr<Sequencer> sequencer;
    Sequencer::Output output;
};
