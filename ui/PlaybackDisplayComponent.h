#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GeneratorModel;

/** The thin bar under the side panel's panels that shows how far the host-synced player has got
    through the active patch's loop. It polls the player on a timer: slowly while nothing plays,
    quickly while it plays. A stop must last `stopConfirmMs` before the bar is cleared, so a loop
    jump in the host does not make it flicker; that wait is a timer interval, the message thread
    never sleeps. Message thread only.
*/
class PlaybackDisplayComponent : public juce::Component, private juce::Timer
{
public:
    /** Timer intervals: before the first playing tick, while playing, after a stop. */
    static constexpr int initialIntervalMs = 75;
    static constexpr int playingIntervalMs = 35;
    static constexpr int stoppedIntervalMs = 150;
    /** How long a stop must last before the bar is cleared. */
    static constexpr int stopConfirmMs = 100;
    static constexpr juce::uint32 backgroundColour = 0xff464646;
    static constexpr juce::uint32 barColour = 0xff45b46a;

    /** What the bar reads of the player. */
    struct PlayerState
    {
        bool playing = false;
        /** Ticks. */
        int position = 0;
        int loopLength = 0;
    };

    /** Polls the host-synced player of `generatorModel` (not owned; may be null). */
    explicit PlaybackDisplayComponent(GeneratorModel* generatorModel);
    ~PlaybackDisplayComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override {}
    /** One poll of the player (the timer's work). */
    void timerCallback() override;

    /** The interval the timer runs at now. */
    int getPollInterval() const { return getTimerInterval(); }

    GeneratorModel* generatorModel;
    /** Fraction of the loop played, -1: nothing to show. */
    double fractionPlayed = -1.0;
    bool wasPlaying = false;

protected:
    /** The player's playing flag, position and loop length (plain atomic reads; the audio thread
        writes them). Nothing plays without a host-synced player. */
    virtual PlayerState readPlayer() const;

private:
    /** A stop was seen and waits `stopConfirmMs` to be confirmed. */
    bool stopPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlaybackDisplayComponent)
};
