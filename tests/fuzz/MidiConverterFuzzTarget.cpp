// Fuzz target: a MIDI file opened in the MIDI converter. Whatever the bytes, loading either
// refuses the file with an alert and keeps the notes, or gives notes and a range within the
// converter's limits, from which every group's pattern text can be made.

#include "FuzzDialogs.h"
#include "FuzzScratchHome.h"
#include "app/MidiConverterModel.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_support::CountingDialogs dialogs;
    UserDialogs::setForTesting(&dialogs);
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("fuzz.mid");
    if (!file.replaceWithData(data, size))
        return 0;

    MidiConverterModel converter(nullptr);
    const int noticesBefore = dialogs.notices;
    converter.loadMidiFile(file);
    if (dialogs.notices != noticesBefore)
    {
        check(converter.notes.isEmpty());
        return 0;
    }

    check(converter.lengthInTicks >= 0 && converter.lengthInTicks <= MidiConverterModel::maxFileLengthInTicks);
    check(converter.ticksPerStep > 0);
    check(converter.notes.size() <= MidiConverterModel::maxNumberOfNotes);
    check(converter.startPositionInTicks >= 0 && converter.startPositionInTicks <= converter.endPositionInTicks);
    for (const auto* note : converter.notes)
        check(note != nullptr);
    for (int group = 0; group < MidiConverterModel::numberOfGroups; ++group)
        converter.getPatternStringForGroupId(group);
    return 0;
}
