// Fuzz target: importing the chords of a standard MIDI file. Whatever the bytes, the import either
// refuses the file with an alert and leaves the model as it was, or gives a progression within the
// model's limits: an accepted time signature, whole ticks from 0 to the progression limit, paired
// block chords at velocity 100.

#include "FuzzDialogs.h"
#include "app/PluginModel.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorModel.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    fuzz_support::CountingDialogs& dialogs()
    {
        static fuzz_support::CountingDialogs instance;
        return instance;
    }

    GeneratorModel& generator()
    {
        static PluginModel instance;
        UserDialogs::setForTesting(&dialogs());
        return *GeneratorModel::of(instance);
    }

    juce::String describe(const juce::MidiMessageSequence& sequence)
    {
        // A stream grows its buffer geometrically; a string grown piece by piece is copied whole
        // for every piece, which made a progression of the most events take seconds.
        juce::MemoryOutputStream text;
        for (const auto* event : sequence)
            text << event->message.getDescription() << "@" << event->message.getTimeStamp() << ";";
        return text.toString();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& g = generator();
    auto& chords = g.chordProgressionModel;
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("fuzz.mid");
    if (!file.replaceWithData(data, size))
        return 0;

    const auto before = describe(chords.originalMidiFileSequence);
    const int noticesBefore = dialogs().notices;
    chords.loadChordProgressionFromMidiFile(file.getFullPathName());

    check(ChordProgressionModel::isAcceptedTimeSignature(chords.numerator, chords.denominator));
    if (describe(chords.originalMidiFileSequence) == before)
        return 0; // refused (with an alert) or the same chords again

    check(dialogs().notices - noticesBefore <= 1); // at most the scale warning
    check(chords.originalMidiFile.getNumTracks() == 1);
    for (const auto* event : chords.originalMidiFileSequence)
    {
        const auto& m = event->message;
        const double time = m.getTimeStamp();
        check(time >= 0.0 && time <= ChordProgressionModel::maxProgressionTicks + chords.getBarLengthInTicks());
        check(time == (double) (juce::int64) time);
        check(m.isNoteOn() || m.isNoteOff());
        if (m.isNoteOn())
            check(m.getVelocity() == ChordProgressionModel::cleanVelocity && event->noteOffObject != nullptr);
    }
    return 0;
}
