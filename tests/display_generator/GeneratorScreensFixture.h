#pragma once

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/GeneratorPlayerSeam.h"
#include "persistence/LoadSave.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "ui/GeneratorPatchListPage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace testing_support
{
    /** A host-synced player whose transport the test sets; records the files handed to it. */
    class ScriptedPlayer : public GeneratorPlayerSeam
    {
    public:
        void setMidiFileForDawPlay(const juce::MidiFile& file, int loopLengthInTicks) override
        {
            handed.push_back({file, loopLengthInTicks});
        }
        int getPosition() const noexcept override { return position; }
        int getLoopLength() const noexcept override { return loopLength; }
        bool getIsPlaying() const noexcept override { return playing; }

        struct Handed
        {
            juce::MidiFile file;
            int loopLength;
        };
        std::vector<Handed> handed;
        int position = 0, loopLength = 0;
        bool playing = false;
    };

    /** A patch list page that records what the wrapper tells it and answers tile positions from a
        table the test fills. */
    class RecordingPatchListPage : public GeneratorPatchListPage
    {
    public:
        RecordingPatchListPage()
        {
            addAndMakeVisible(sidePanel);
            sidePanel.setBounds(15, 17, 350, 483);
        }
        void setVisibleWindow(int top, int height) override
        {
            visibleTop = top;
            visibleHeight = height;
        }
        void flagVisiblePatchesAndGenerate(bool invisible, bool) override { flags.push_back(invisible); }
        int getFirstRowY() const override { return defaultFirstRowY; }
        int getTileYForPatch(const PatchModel* patch) override
        {
            const auto found = tileY.find(patch);
            return found != tileY.end() ? found->second : -1;
        }
        juce::Component* getSidePanel() override { return &sidePanel; }

        int visibleTop = -1, visibleHeight = -1;
        std::vector<bool> flags;
        std::map<const PatchModel*, int> tileY;
        juce::Component sidePanel;
    };

    /** A ".cps" part: a progression text in 4/4 with root and scale and "N..|n..|" note data. */
    inline juce::String progressionPart(const juce::String& data, int root = 2, int scale = 1)
    {
        return "bpm:120;mt:4;mb:4;tpq:96;sRoot:" + juce::String(root) + ";sScale:" + juce::String(scale) +
               ";data:" + data + ";";
    }

    /** Note data for block chords of one bar each, from tick 0. */
    inline juce::String blockChords(const std::vector<std::vector<int>>& chords)
    {
        juce::String data;
        for (size_t i = 0; i < chords.size(); ++i)
        {
            const int start = (int) i * 384, end = start + 384;
            for (int note : chords[i])
                data << "N" << note << ",100:" << start << "|";
            for (int note : chords[i])
                data << "n" << note << ":" << end << "|";
        }
        return data;
    }

    /** A whole ".cps" text whose original and transformed progressions are `chords`. */
    inline juce::String cpsText(const std::vector<std::vector<int>>& chords, int root = 2, int scale = 1)
    {
        const auto part = progressionPart(blockChords(chords), root, scale);
        return part + "^" + part;
    }

    /** Writes a standard MIDI file of block chords (one bar each, 96 ticks per quarter). */
    inline bool writeMidiChords(const juce::File& file, const std::vector<std::vector<int>>& chords)
    {
        juce::MidiMessageSequence track;
        for (size_t i = 0; i < chords.size(); ++i)
            for (int note : chords[i])
            {
                track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100).withTimeStamp((double) i * 384));
                track.addEvent(juce::MidiMessage::noteOff(1, note).withTimeStamp((double) i * 384 + 384));
            }
        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(96);
        midi.addTrack(track);
        file.deleteFile();
        juce::FileOutputStream out(file);
        return out.openedOk() && midi.writeTo(out, 1);
    }

    /** A plug-in model of the generator flavour with a scripted player and a library of
        `numberOfPatches` plain patches, with fake dialogs. */
    struct GeneratorScreensFixture : ::testing::Test
    {
        explicit GeneratorScreensFixture(int numberOfPatches = 0)
        {
            generator = GeneratorModel::of(model);
            auto scripted = std::make_unique<ScriptedPlayer>();
            player = scripted.get();
            generator->setDawSyncedMidiFilePlayer(std::move(scripted));
            generator->loadPatchesFromScript({});
            for (int i = 0; i < numberOfPatches; ++i)
            {
                auto* patch = generator->patchModels.add(new PatchModel(&model, generator));
                patch->name = "Patch " + juce::String(i);
            }
            pumpPendingMessages();
        }

        ChordProgressionModel& chords() { return generator->chordProgressionModel; }

        FakeUserDialogs dialogs;
        FakeFileDialogs files;
        PluginModel model;
        GeneratorModel* generator = nullptr;
        ScriptedPlayer* player = nullptr;
    };
}
