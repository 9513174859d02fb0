// Fuzz target: the chord progression texts (".cps" files, the generator's host state) and the
// generator's state element. The first byte chooses the reader:
//   0-84    the progression line alone: reading, writing and reading again gives the same text;
//   85-169  a ".cps" text loaded into the chord progression model, accepted or not (bit 0);
//   170-255 a "Generator" state element.
// After any load the models hold values within their bounds.

#include "FuzzDialogs.h"
#include "app/PluginModel.h"
#include "core/StringTools.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "persistence/LoadSave.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    GeneratorModel& generator()
    {
        static fuzz_support::CountingDialogs dialogs;
        static PluginModel instance;
        UserDialogs::setForTesting(&dialogs);
        return *GeneratorModel::of(instance);
    }

    void checkSequence(const juce::MidiMessageSequence& sequence)
    {
        // No more than a progression text gives back: what is held survives its own save.
        check(sequence.getNumEvents() <= MidiDataModel::maxEvents);
        for (const auto* event : sequence)
        {
            const double time = event->message.getTimeStamp();
            check(time >= 0.0 && time <= MidiDataModel::maxTick);
        }
    }

    void checkModels(GeneratorModel& g)
    {
        const auto& chords = g.chordProgressionModel;
        check(ChordProgressionModel::isAcceptedTimeSignature(chords.numerator, chords.denominator));
        check(chords.getBarLengthInTicks() > 0);
        check(chords.midiFile.getNumTracks() <= 1 && chords.originalMidiFile.getNumTracks() <= 1);
        checkSequence(chords.midiFileSequence);
        checkSequence(chords.originalMidiFileSequence);
        check(std::isfinite(g.bpm) && g.bpm >= GeneratorModel::minBpm && g.bpm <= GeneratorModel::maxBpm);
        check(std::isfinite(g.swing) && g.swing >= 0.0 && g.swing <= 1.0);
        check(g.swingType == 8 || g.swingType == 16);
        check(std::abs(g.octaveShift) <= GeneratorModel::maxOctaveShift);
        check(juce::isPositiveAndBelow(g.currentPageIndex, GeneratorModel::numberOfPages));
        check(juce::isPositiveAndBelow(g.scaleModel.getRootNote(), 12));
        check(juce::isPositiveAndBelow(g.scaleModel.getScaleNumber(), ScaleModel::numberOfScales));
        const float gain = g.getOutputGainValue();
        check(std::isfinite(gain) && gain >= 0.0f && gain <= 1.0f);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0];
    // Copied first: the framework reads UTF-16 in place and expects it aligned, as the buffers of
    // files and streams are.
    const juce::MemoryBlock body(data + 1, size - 1);
    const auto text = LoadSave::textFromOutside(StringTools::textFromBytes(body.getData(), body.getSize()));

    if (mode < 85)
    {
        MidiDataModel first;
        first.setFromString(text);
        checkSequence(first.sequence);
        check(std::isfinite(first.bpm));
        const auto written = first.getString();
        MidiDataModel second;
        second.setFromString(written);
        check(second.getString() == written);
        return 0;
    }

    auto& g = generator();
    if (mode < 170)
    {
        g.chordProgressionModel.loadChordProgressionFromDataString(text, (mode & 1) != 0);
        checkModels(g);
        // What the model writes, it reads back to the same text.
        const auto written = g.chordProgressionModel.getChordProgressionDataString();
        g.chordProgressionModel.loadChordProgressionFromDataString(written, true);
        check(g.chordProgressionModel.getChordProgressionDataString() == written);
        return 0;
    }

    juce::String error;
    if (auto xml = LoadSave::parseXmlDocument(text, error))
        g.setModelFromXml(xml.get());
    checkModels(g);
    const auto state = g.getXmlFromModel();
    g.setModelFromXml(state.get());
    check(g.getXmlFromModel()->isEquivalentTo(state.get(), false));
    return 0;
}
