#pragma once

#include "GeneratorFakes.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/PageScriptScratchPage.h"
#include "persistence/LoadSave.h"
#include "support/ChordProgressionSetup.h"

#include <functional>
#include <vector>

namespace testing_support
{
    inline const std::vector<Chord> fourChords{
        {0, 384, {60, 64, 67}}, {384, 768, {57, 60, 64}}, {768, 1152, {53, 57, 60}}, {1152, 1536, {55, 59, 62}}};

    /** How many of the generator's patches hold a finished render. */
    inline int generatedCount(GeneratorModel& generator)
    {
        int count = 0;
        for (auto* patch : generator.patchModels)
            count += patch->isDataGenerated.load() ? 1 : 0;
        return count;
    }

    /** Pattern strings of position 0, 1, ... of a page (mode 2 = the whole chord per step). */
    struct PageSetup
    {
        std::vector<juce::String> patterns;
        int mode = PatternModel::modeInput;
        int noteLength = 24;
        double swing = 0.5;
    };

    /** A patch of the generator flavour's fixture. */
    struct RenderFixture : GeneratorFixture
    {
        /** Starts without the library the instance read, so each test builds its own. */
        RenderFixture()
        {
            generator->patchModels.clear(true);
            generator->nameUseCounts.clear();
            setChords(fourChords);
        }

        /** Gives the chord progression model the chords as its transformed progression. */
        void setChords(const std::vector<Chord>& chords)
        {
            setTransformedProgression(generator->chordProgressionModel, chords);
        }

        /** A page container ("mvp1") of the setup, built on the generator's working page. */
        juce::String containerFor(const PageSetup& setup)
        {
            auto lease = generator->pageScriptScratchPage->lease();
            auto& page = lease.page();
            page.setSwing(setup.swing);
            const auto patterns = page.getPatternModels();
            for (int i = 0; i < patterns.size(); ++i)
            {
                if (i < (int) setup.patterns.size())
                {
                    patterns[i]->setFromPatternString(setup.patterns[(size_t) i]);
                    patterns[i]->setMode(setup.mode);
                    patterns[i]->setNoteLength(setup.noteLength);
                    patterns[i]->setActive(1, true);
                }
                else
                {
                    patterns[i]->setActive(0, true);
                }
            }
            const auto xml = lease.loadSave().getXmlForPageModel(&page, 0, false);
            return LoadSave::convertStringToDatastring(xml->toString(), "mvp1");
        }

        /** Adds a patch whose one page is the setup; not rendered, showing, available. */
        PatchModel* addRenderPatch(const juce::String& name, const PageSetup& setup, int beats = 1)
        {
            auto* patch = generator->patchModels.add(new PatchModel(&pluginModel, generator));
            patch->setModelFromScript("Name: " + name + "\nNumberOfBeats: " + juce::String(beats) +
                                      "\nsimple: " + containerFor(setup));
            patch->setIsDataGenerated(false, true);
            return patch;
        }

        /** Three patches of different pages. */
        void addLibrary()
        {
            addRenderPatch("Arp", {{"0|1|2|1"}});
            addRenderPatch("Stabs", {{"0|-|0|-", "-|0|-|0"}, PatternModel::modeFullChord, 12, 0.6});
            addRenderPatch("Walk", {{"0|0B|-|1|#|2"}, PatternModel::modeInput, 12});
        }

        static juce::MemoryBlock bytesOf(const juce::MidiFile& file)
        {
            juce::MemoryOutputStream stream;
            file.writeTo(stream, 1);
            return stream.getMemoryBlock();
        }
    };
}
