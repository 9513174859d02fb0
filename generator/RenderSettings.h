#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class PatchModel;

/** Everything a render pass renders with, copied on the message thread when the pass is asked
    for, so the pass never reads a setting that the message thread is changing. `generation`
    tells whether the generator's settings changed since the copy was taken: a render of stale
    settings is not kept.
*/
struct RenderSettings
{
    double bpm = 120.0;
    double swing = 0.5;
    int swingType = 16;
    int octaveShift = 0;
    /** Root note 0 to 11, scale number and the scale's jump array (first entry 0). */
    int scaleRoot = 0;
    int scaleNumber = 2;
    juce::String scaleName;
    juce::Array<int> scaleJumps;
    /** The jumps of the pentatonic that "flatScalePentatonic" uses for this scale; empty when
        the scale belongs to no pentatonic group. */
    juce::Array<int> pentatonicJumps;
    /** Seed of the chord-dependent choices of the page scripts. */
    int chordHash = 0;
    /** Time signature of the chord progression. */
    int numerator = 4;
    int denominator = 4;
    /** The transformed chord progression the patches are rendered over. */
    juce::MidiFile chordFile;
    juce::MidiMessageSequence chordSequence;
    /** The loop of a rendered patch: the latest end of the progression's tracks, in ticks. */
    int loopLength = 0;
    /** The patches that passed the search and tag filter at the time of the copy, in library
        order (not owned): what a pass that renders every patch (an export) renders. */
    juce::Array<PatchModel*> availablePatches;
    /** The generator's settings generation at the time of the copy. */
    juce::uint32 generation = 0;
};
