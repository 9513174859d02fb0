#pragma once

// What the Standalone's transport follows of the plug-in it plays: the generator's tempo, the loop
// its player plays and the chord progression's time signature. Header only: the Standalone
// application and the tests that play the transport through the real processor share it.

#include "generator/GeneratorModel.h"
#include "host/DawSyncedMidiFilePlayer.h"
#include "host/PentaroAudioProcessor.h"
#include "plugin/StandalonePlayHead.h"

#include <memory>

namespace StandaloneProgression
{
    /** The transport for `processor` (null: a plug-in that is not the product's): the generator's
        tempo and the loop of the generator's player, the one that is heard, taken the moment a
        new file is handed to it. Message thread. */
    inline std::unique_ptr<StandalonePlayHead> makePlayHead(PentaroAudioProcessor* processor)
    {
        if (processor == nullptr)
            return std::make_unique<StandalonePlayHead>();
        auto* player = processor->getDawSyncedMidiFilePlayer();
        return std::make_unique<StandalonePlayHead>(
            [processor] { return processor->pluginModel.generatorTempo.load(); },
            [player] {
                return player != nullptr ? (double) player->getLoopLength() / DawSyncedMidiFilePlayer::ticksPerQuarter
                                         : 0.0;
            });
    }

    /** Keeps the transport's time signature, and its loop while the player has no file, on the
        chord progression the generator plays (its whole bars). */
    class Meter : private juce::Timer
    {
    public:
        static constexpr int intervalMs = 250;

        Meter(PentaroAudioProcessor& processorToFollow, StandalonePlayHead& head)
            : processor(processorToFollow), playHead(head)
        {
            update();
            startTimer(intervalMs);
        }

        /** Takes the progression's meter now. Message thread. */
        void update()
        {
            auto* generator = GeneratorModel::of(processor.pluginModel);
            if (generator == nullptr)
                return;
            const auto& progression = generator->chordProgressionModel;
            const double end =
                progression.midiFileSequence.getEndTime() / (double) ChordProgressionModel::ticksPerQuarter;
            playHead.setMeter(
                StandalonePlayHead::meterOfProgression(end, progression.numerator, progression.denominator));
        }

    private:
        void timerCallback() override { update(); }

        PentaroAudioProcessor& processor;
        StandalonePlayHead& playHead;
    };
}
