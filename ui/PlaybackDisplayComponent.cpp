/*
 * Polls the generator's host-synced player on a timer and paints the played part of its loop as a
 * bar. The timer callback steps through playing, stop-pending and stopped, and switches the poll
 * interval as it goes.
 */
#include "ui/PlaybackDisplayComponent.h"

#include "generator/GeneratorModel.h"

PlaybackDisplayComponent::PlaybackDisplayComponent(GeneratorModel* model) : generatorModel(model)
{
    startTimer(initialIntervalMs);
}

PlaybackDisplayComponent::~PlaybackDisplayComponent()
{
    stopTimer();
}

PlaybackDisplayComponent::PlayerState PlaybackDisplayComponent::readPlayer() const
{
    if (generatorModel == nullptr)
        return {};
    const auto* player = generatorModel->dawSyncedMidiFilePlayer.get();
    if (player == nullptr)
        return {};
    return {player->getIsPlaying(), player->getPosition(), player->getLoopLength()};
}

void PlaybackDisplayComponent::timerCallback()
{
    const auto state = readPlayer();
    if (state.playing)
    {
        // The timer is restarted with the fast interval only on a change. A stop that proves to be
        // a loop jump comes back here.
        if (!wasPlaying || stopPending)
            startTimer(playingIntervalMs);
        wasPlaying = true;
        stopPending = false;
        // Without a file (loop length 0) there is nothing to show.
        fractionPlayed =
            state.loopLength > 0 ? juce::jlimit(0.0, 1.0, (double) state.position / (double) state.loopLength) : -1.0;
        repaint();
        return;
    }
    if (stopPending)
    {
        stopPending = false;
        wasPlaying = false;
        fractionPlayed = -1.0;
        repaint();
        startTimer(stoppedIntervalMs);
        return;
    }
    if (wasPlaying)
    {
        stopPending = true;
        startTimer(stopConfirmMs);
    }
}

void PlaybackDisplayComponent::paint(juce::Graphics& g)
{
    // Zero and -1 draw nothing, not even the background. At 0.25 on a 200 px wide bar, 50 px are
    // filled.
    if (!(fractionPlayed > 0.0))
        return;
    g.fillAll(juce::Colour(backgroundColour));
    g.setColour(juce::Colour(barColour));
    g.fillRect(0, 0, (int) (getWidth() * fractionPlayed), getHeight());
}
