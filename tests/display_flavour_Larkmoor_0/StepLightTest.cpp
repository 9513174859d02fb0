// The step that plays lights up in the page view: a host plays blocks into the processor on a
// thread of its own with a note held, and the pattern row's step labels show the playing step
// while the note is held, and none once it is released.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/PatternComponent.h"
#include "host/PentaroAudioProcessor.h"

#include "support/MessagePump.h"
#include "support/PlayingTransport.h"

#include <gtest/gtest.h>

#include <thread>

using testing_support::PlayingTransport;
using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;

namespace
{
    constexpr int blockSize = 512;

    /** Plays `blocks` blocks on a thread of its own (the host's audio thread), starting or
        releasing note 60 in the first; returns the note-ons that came out. */
    int playOnTheHostsThread(PentaroAudioProcessor& processor, PlayingTransport& transport, int blocks, bool noteOn)
    {
        int noteOns = 0;
        std::thread host(
            [&]
            {
                juce::AudioBuffer<float> audio(2, blockSize);
                juce::MidiBuffer midi;
                for (int block = 0; block < blocks; ++block)
                {
                    midi.clear();
                    if (block == 0)
                        midi.addEvent(noteOn ? juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100)
                                             : juce::MidiMessage::noteOff(1, 60),
                                      0);
                    processor.processBlock(audio, midi);
                    for (const auto metadata : midi)
                        noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
                    transport.samples += blockSize;
                }
            });
        host.join();
        return noteOns;
    }

    /** The step numbers whose labels are lit. */
    juce::StringArray litLabels(PatternComponent& row)
    {
        juce::StringArray lit;
        for (auto* step : row.stepSequencer.stepComponents)
            if (step->stepLabel.findColour(juce::Label::backgroundColourId).getAlpha() == StepComponent::litLabelAlpha)
                lit.add(step->stepLabel.getText());
        return lit;
    }
}

TEST(StepLight, theStepPlayingIsLitWhileTheNoteIsHeld)
{
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    auto& pattern = *model.getPage(0)->getPatternModels()[0];
    ASSERT_EQ(pattern.active, 1) << "the first page's first pattern plays";
    PatternComponent row(&pattern, true, &model);
    row.setSize(1097, 187);
    pumpPendingMessages();
    ASSERT_TRUE(litLabels(row).isEmpty());

    PlayingTransport transport;
    processor.setPlayHead(&transport);
    processor.prepareToPlay(44100.0, blockSize);

    // 60 blocks of 512 samples are 0.7 s: the pattern plays several steps.
    EXPECT_GT(playOnTheHostsThread(processor, transport, 60, true), 1);
    EXPECT_TRUE(pumpMessagesUntil([&] { return litLabels(row).size() == 1; }))
        << "lit: " << litLabels(row).joinIntoString(",");

    // Released: the sequencer ends and its light goes out.
    playOnTheHostsThread(processor, transport, 20, false);
    EXPECT_TRUE(pumpMessagesUntil([&] { return litLabels(row).isEmpty(); }))
        << "lit: " << litLabels(row).joinIntoString(",");
    for (auto* step : row.stepSequencer.stepComponents)
        EXPECT_EQ(step->stepData->activityLight.load(), 0) << step->stepLabel.getText().toStdString();

    processor.releaseResources();
    processor.setPlayHead(nullptr);
}
