// The factory content itself, as the installer unpacks it: the preview SoundFont, the chord
// progression files, the first-start picture and the help pages.

#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "app/VersionManager.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <set>

namespace
{
    // Four times the tpq value of 96 that every progression must declare, so a 2-bar file ends at
    // tick 768 and an 8-bar one at 3072.
    constexpr int ticksPerBar = 384;
    // Used both to configure FluidSynth and to turn seconds into a frame count, so the two always
    // agree.
    constexpr double sampleRate = 44100.0;
    // FluidSynth's default gain gives peaks around 0.03 for a piano note.
    constexpr float audibleLevel = 0.001f;

    class FactoryDataTest : public ::testing::Test
    {
    protected:
        // Runs before every test of this fixture, so each test reads files freshly unpacked from
        // the embedded archive; a failed copy stops the test before any file is read.
        void SetUp() override { ASSERT_TRUE(VersionManager(productFolder).copyFiles(nullptr).wasOk()); }

        juce::File productFolder = VersionManager::getDefaultProductFolder();
        juce::File dataFolder = productFolder.getChildFile("data");
    };

    /** An offline FluidSynth with one SoundFont loaded. */
    class OfflineSynth
    {
    public:
        // The last argument of fluid_synth_sfload asks FluidSynth to reassign presets to the
        // channels, so channel 0 plays the new font's bank 0, program 0 without a program change.
        explicit OfflineSynth(const juce::File& soundFontFile)
        {
            settings = new_fluid_settings();
            fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
            synth = new_fluid_synth(settings);
            // Holds FLUID_FAILED when the file cannot be loaded; the tests check that before
            // rendering.
            soundFontId = fluid_synth_sfload(synth, soundFontFile.getFullPathName().toRawUTF8(), 1);
        }

        ~OfflineSynth()
        {
            // The synth is deleted before the settings it was created from, as FluidSynth requires
            // the settings to outlive the synth.
            delete_fluid_synth(synth);
            delete_fluid_settings(settings);
        }

        /** The highest absolute sample of `seconds` of audio after a note-on of `note`. */
        float peakOfNote(int note, double seconds)
        {
            // Silencing every channel (-1) first keeps the tail of an earlier note from raising
            // this note's peak.
            fluid_synth_all_sounds_off(synth, -1);
            fluid_synth_noteon(synth, 0, note, 100);
            // One float per frame per channel, e.g. 0.5 s at 44100 Hz gives 22050 frames in each
            // buffer.
            std::vector<float> left((size_t) (seconds * sampleRate)), right(left.size());
            // Offset 0 and stride 1 write the two channels into separate, non-interleaved buffers.
            fluid_synth_write_float(synth, (int) left.size(), left.data(), 0, 1, right.data(), 0, 1);
            // The note-off comes after rendering, so the measured audio holds only the attack and
            // sustain, never the release.
            fluid_synth_noteoff(synth, 0, note);
            float peak = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
                peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
            return peak;
        }

        fluid_settings_t* settings = nullptr;
        fluid_synth_t* synth = nullptr;
        int soundFontId = FLUID_FAILED;
    };

    /** One progression of a chord progression file, read by the rules of the file format. */
    struct ProgressionText
    {
        // Keyed by the text before the first colon of each piece; a repeated key keeps its last
        // value.
        std::map<juce::String, juce::String> fields;
        struct Chord
        {
            // end stays -1 until a note-off closes the chord, so an unclosed chord never matches a
            // bar count.
            int start = 0, end = -1;
            std::vector<int> notes;
        };
        std::vector<Chord> chords;
        // Collects every format violation instead of stopping, so one test failure lists them all.
        juce::StringArray problems;
    };

    /** Reads "key:value;" pieces and the "data" event list ("N<note>,<velocity>:<tick>|" and
        "n<note>:<tick>|"), pairs every note-on with its note-off and groups the notes by start.
    */
    ProgressionText readProgression(const juce::String& text)
    {
        ProgressionText result;
        juce::StringArray pieces;
        // Splitting on ';' first keeps the whole event list together as the value of the "data"
        // key.
        pieces.addTokens(text, ";", "");
        for (auto& piece : pieces)
        {
            // Pieces with no colon, such as trailing whitespace after the last ';', are skipped.
            if (!piece.containsChar(':'))
                continue;
            // Only the first colon splits a piece, so the data value keeps its own "note:tick"
            // colons intact.
            result.fields[piece.upToFirstOccurrenceOf(":", false, false).trim()] =
                piece.fromFirstOccurrenceOf(":", false, false).trim();
        }

        juce::StringArray entries;
        // A file without a data field yields an empty list here and therefore no chords.
        entries.addTokens(result.fields["data"], "|", "");
        entries.removeEmptyStrings();
        std::map<int, int> sounding; // note -> start tick
        // Keyed by start tick, so chords come out in time order when the map is walked at the end.
        std::map<int, ProgressionText::Chord> byStart;
        for (auto& entry : entries)
        {
            const auto head = entry.upToFirstOccurrenceOf(":", false, false);
            const int tick = entry.fromFirstOccurrenceOf(":", false, false).getIntValue();
            if (head.startsWithChar('N'))
            {
                // E.g. "N60,100:0" gives head "N60,100", note 60, velocity 100 and tick 0.
                const int note = head.substring(1).upToFirstOccurrenceOf(",", false, false).getIntValue();
                if (head.fromFirstOccurrenceOf(",", false, false).getIntValue() != 100)
                    result.problems.add("velocity in " + entry);
                // Re-striking a note that is still sounding is reported, and the later start
                // replaces the earlier one.
                if (sounding.count(note) != 0)
                    result.problems.add("note-on of a sounding note: " + entry);
                sounding[note] = tick;
                // Notes with the same start tick gather into one chord.
                byStart[tick].start = tick;
                byStart[tick].notes.push_back(note);
            }
            else if (head.startsWithChar('n'))
            {
                const int note = head.substring(1).getIntValue();
                auto on = sounding.find(note);
                // A note-off at or before its note-on's tick counts as unmatched, so zero-length
                // notes are rejected.
                if (on == sounding.end() || tick <= on->second)
                {
                    result.problems.add("note-off without note-on: " + entry);
                    continue;
                }
                // The chord is found through the note's start tick, not the note-off's tick.
                auto& chord = byStart[on->second];
                // E.g. C, E and G starting at 0, with two ending at 384 and one at 192, report
                // this once the second end time differs.
                if (chord.end >= 0 && chord.end != tick)
                    result.problems.add("notes of one chord end apart: " + entry);
                chord.end = tick;
                sounding.erase(on);
            }
            else
            {
                result.problems.add("unknown entry " + entry);
            }
        }
        // Any note still held after the last entry means a chord without an end.
        if (!sounding.empty())
            result.problems.add("notes without note-off");
        for (auto& [start, chord] : byStart)
        {
            // Sorting puts the lowest note first, which later serves as the bass, and lets equal
            // chords compare equal as vectors.
            std::sort(chord.notes.begin(), chord.notes.end());
            result.chords.push_back(chord);
        }
        return result;
    }

    /** Pitch classes of the scales the file names use, by scale number. */
    std::set<int> scalePitchClasses(int scaleNumber, int root)
    {
        // Only scale numbers 0, 1 and 4 are known; any other number gives an empty set, so every
        // note of such a file fails the scale check.
        static const std::map<int, std::vector<int>> scales{
            {0, {0, 2, 4, 5, 7, 9, 11}}, {1, {0, 2, 3, 5, 7, 8, 10}}, {4, {0, 2, 3, 5, 7, 8, 11}}};
        std::set<int> result;
        auto found = scales.find(scaleNumber);
        if (found != scales.end())
            for (int step : found->second)
                result.insert((root + step) % 12);
        return result;
    }

    // The chord test reads bar count, scale and expected shape from these names, so a name is part
    // of each file's specification.
    const char* const factoryProgressions[] = {
        "2 bars Harmonic Minor dissonant 01",
        "2 bars Major floating 01",
        "2 bars Major floating 02",
        "2 bars Major two chords 01",
        "2 bars Minor dissonant 01",
        "2 bars Minor harmony 01",
        "2 bars Minor harmony 02",
        "2 bars Minor one chord 01",
        "2 bars Minor one chord 02",
        "4 bars Major dissonant 01",
        "4 bars Major dissonant journey 01",
        "4 bars Minor downwards 01",
        "4 bars Minor jazzy 01",
        "4 bars Minor journey 01",
        "4 bars Minor journey 02",
        "4 bars Minor journey 03",
        "4 bars Minor journey 04",
        "4 bars Minor jumpy ending 01",
        "4 bars Minor jumpy ending 02",
        "4 bars Minor pop 01",
        "4 bars Minor sad 01",
        "4 bars Minor two chords 01",
        "4 bars Minor upwards 01",
        "8 bars Minor journey 01",
        "8 bars Minor movement 01",
    };
}

TEST_F(FactoryDataTest, soundFontPlaysAPianoAcrossTheKeyboard)
{
    // Also keeps the file small enough to embed in the binary.
    const auto file = dataFolder.getChildFile("sounds/Grand Piano.sf2");
    // Small enough to embed: a few megabytes.
    EXPECT_LT(file.getSize(), 6 * 1024 * 1024);

    OfflineSynth synth(file);
    ASSERT_NE(synth.soundFontId, FLUID_FAILED);
    auto* soundFont = fluid_synth_get_sfont_by_id(synth.synth, synth.soundFontId);
    ASSERT_NE(soundFont, nullptr);
    auto* piano = fluid_sfont_get_preset(soundFont, 0, 0);
    ASSERT_NE(piano, nullptr);
    EXPECT_STREQ(fluid_preset_get_name(piano), "Grand Piano");
    // A second program in bank 0 would mean the font holds more than the single piano preset.
    EXPECT_EQ(fluid_sfont_get_preset(soundFont, 0, 1), nullptr);

    // Middle C gets a longer render than the sweep notes below.
    EXPECT_GT(synth.peakOfNote(60, 0.5), audibleLevel) << "middle C";
    // MIDI 21 and 108 are the lowest and highest keys of an 88-key keyboard; the notes between
    // sample each octave.
    for (int note : {21, 36, 48, 72, 84, 96, 108})
        EXPECT_GT(synth.peakOfNote(note, 0.3), audibleLevel) << "note " << note;
}

TEST_F(FactoryDataTest, soundFontCarriesItsLicence)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(dataFolder.getChildFile("sounds/Grand Piano.sf2").loadFileAsData(bytes));
    const juce::String notice = "Permission is hereby granted, free of charge";
    const auto* begin = static_cast<const char*>(bytes.getData());
    const auto* end = begin + bytes.getSize();
    // Searches the raw bytes, since the notice sits inside the font's info chunks; std::search
    // returns end when the text is absent, and length() equals the byte count only because the
    // text is ASCII.
    EXPECT_NE(std::search(begin, end, notice.toRawUTF8(), notice.toRawUTF8() + notice.length()), end);
    const juce::String copyright = "Frank Wen";
    EXPECT_NE(std::search(begin, end, copyright.toRawUTF8(), copyright.toRawUTF8() + copyright.length()), end);
}

TEST_F(FactoryDataTest, chordProgressionsParseAndMatchTheirNames)
{
    const auto folder = dataFolder.getChildFile("chord progressions");
    // Matching the count against the list means no stray or missing progression file goes
    // unnoticed.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.cps").size(),
              (int) std::size(factoryProgressions));

    for (auto* name : factoryProgressions)
    {
        SCOPED_TRACE(name);
        const auto file = folder.getChildFile(juce::String(name) + ".cps");
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        const auto text = bytes.toString();
        ASSERT_GT(text.length(), 0);
        EXPECT_NE((juce::uint8) text[0], 0xef) << "no byte-order mark";
        // Any trailing space or line end makes trim() change the text.
        EXPECT_EQ(text, text.trim()) << "no line end after the text";

        juce::StringArray parts;
        // A file holds exactly two progressions separated by '^': the original and its transformed
        // form.
        parts.addTokens(text, "^", "");
        ASSERT_EQ(parts.size(), 2);
        const auto original = readProgression(parts[0]);
        const auto transformed = readProgression(parts[1]);

        juce::StringArray words;
        words.addTokens(name, " ", "");
        // E.g. "4 bars Minor journey 01" gives 4 bars, the character "Minor journey 01" and scale
        // number 1.
        const int bars = words[0].getIntValue();
        const juce::String character = juce::String(name).fromFirstOccurrenceOf("bars ", false, false);
        // The "Harmonic Minor" check comes first, since that name also contains "Minor".
        const int scaleNumber = character.startsWith("Harmonic Minor") ? 4 : character.startsWith("Major") ? 0 : 1;

        for (auto* progression : {&original, &transformed})
        {
            EXPECT_TRUE(progression->problems.isEmpty()) << progression->problems.joinIntoString("; ");
            auto fields = progression->fields;
            EXPECT_EQ(fields["bpm"], "120");
            EXPECT_EQ(fields["mt"], "4");
            EXPECT_EQ(fields["mb"], "4");
            EXPECT_EQ(fields["tpq"], "96");
            EXPECT_EQ(fields["sScale"].getIntValue(), scaleNumber);
            const int root = fields["sRoot"].getIntValue();
            EXPECT_TRUE(root >= 0 && root < 12);

            const auto& chords = progression->chords;
            ASSERT_FALSE(chords.empty());
            EXPECT_EQ(chords.front().start, 0);
            // For 4 bars the last chord must end at 4 × 384 = 1536.
            EXPECT_EQ(chords.back().end, bars * ticksPerBar) << "bars";
            const auto scale = scalePitchClasses(scaleNumber, root);
            for (size_t i = 0; i < chords.size(); ++i)
            {
                EXPECT_GE(chords[i].notes.size(), 3u);
                if (i + 1 < chords.size())
                {
                    // Requires the next chord to start exactly where this one ends, so both gaps
                    // and overlaps fail.
                    EXPECT_EQ(chords[i].end, chords[i + 1].start) << "chords follow each other without gaps";
                }
                for (int note : chords[i].notes)
                    EXPECT_EQ(scale.count(note % 12), 1u) << "note " << note << " is in the scale";
            }
        }
        // The transformed progression must keep the same number of chords as the original.
        ASSERT_EQ(original.chords.size(), transformed.chords.size());

        std::set<std::vector<int>> distinctChords;
        std::vector<int> basses;
        for (auto& chord : original.chords)
        {
            distinctChords.insert(chord.notes);
            // Notes are sorted, so front() is the lowest note of each chord.
            basses.push_back(chord.notes.front());
        }
        if (character.contains("one chord"))
        {
            EXPECT_EQ(distinctChords.size(), 1u);
        }
        if (character.contains("two chords"))
        {
            EXPECT_EQ(distinctChords.size(), 2u);
        }
        // Checks each neighbouring pair, so a single step in the wrong direction fails the test.
        for (size_t i = 1; i < basses.size(); ++i)
        {
            if (character.contains("downwards"))
            {
                EXPECT_LT(basses[i], basses[i - 1]) << "the bass falls";
            }
            if (character.contains("upwards"))
            {
                EXPECT_GT(basses[i], basses[i - 1]) << "the bass rises";
            }
        }
        if (character.contains("journey") || character.contains("movement"))
        {
            // Names with "journey" or "movement" promise at least four different chords.
            EXPECT_GE(distinctChords.size(), 4u);
        }
    }
}

// The generator's first-start picture and the page sequencer's, side by side in the shared folder.
TEST_F(FactoryDataTest, boardingPicturesAreDrawnPngsOfTheirOwn)
{
    juce::Image pictures[2];
    const char* const names[] = {PluginModel::firstStartPictureFileName,
                                 PluginModel::pageSequencerFirstStartPictureFileName};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(names[i]);
        const auto file = dataFolder.getChildFile(names[i]);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        // Eight bytes is the length of the PNG signature.
        ASSERT_GT(bytes.getSize(), 8u);
        // Bytes 1 to 3 of a PNG signature spell "PNG".
        EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(bytes.getData()) + 1, 3), "PNG");

        pictures[i] = juce::ImageFileFormat::loadFrom(file);
        ASSERT_TRUE(pictures[i].isValid());
        EXPECT_GE(pictures[i].getWidth(), 600);
        EXPECT_GE(pictures[i].getHeight(), 300);
        // Not a blank picture: panels and anti-aliased text give it many shades.
        std::set<juce::uint32> colours;
        for (int y = 0; y < pictures[i].getHeight(); ++y)
            for (int x = 0; x < pictures[i].getWidth(); ++x)
                colours.insert(pictures[i].getPixelAt(x, y).getARGB());
        // A single flat colour or a few panels alone would give fewer distinct ARGB values than
        // this.
        EXPECT_GT(colours.size(), 20u);
    }
    // Each says something else: the texts differ in many pixels.
    int differing = 0;
    // Walks picture 0's area only, over the same coordinates in both pictures.
    for (int y = 0; y < pictures[0].getHeight(); ++y)
        for (int x = 0; x < pictures[0].getWidth(); ++x)
            differing += pictures[0].getPixelAt(x, y) != pictures[1].getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 5000);
}

// The help pages the product opens: complete HTML pages, each with its title, that name no web
// address and whose links all lead to pages installed beside them.
TEST_F(FactoryDataTest, helpPagesAreInstalledAndLinkOnlyToEachOther)
{
    const auto folder = HelpPages::folder();
    // The help folder must sit inside the product folder that the installer fills.
    ASSERT_EQ(folder, productFolder.getChildFile("help"));
    const auto pages = folder.findChildFiles(juce::File::findFiles, false, "*.html");
    EXPECT_EQ(pages.size(), 4);
    for (auto* name :
         {HelpPages::quickStart, HelpPages::pageSequencerQuickStart, HelpPages::sequences, HelpPages::manual})
    {
        SCOPED_TRACE(name);
        const auto text = HelpPages::page(name).loadFileAsString();
        ASSERT_TRUE(text.startsWith("<!DOCTYPE html>"));
        EXPECT_TRUE(text.trimEnd().endsWith("</html>"));
        const auto title =
            text.fromFirstOccurrenceOf("<title>", false, false).upToFirstOccurrenceOf("</title>", false, false);
        EXPECT_TRUE(title.startsWith("Larkmoor")) << title;
        // "://" catches a web address of any scheme, not only http.
        EXPECT_FALSE(text.contains("://")) << "a web address";
        EXPECT_FALSE(text.containsIgnoreCase("mailto:"));
        EXPECT_GT(text.length(), 1000) << "a page with something to read";

        auto rest = text;
        // Each pass moves past the href it found, so the loop ends after the last link.
        while (rest.contains("href=\""))
        {
            rest = rest.fromFirstOccurrenceOf("href=\"", false, false);
            const auto target = rest.upToFirstOccurrenceOf("\"", false, false);
            // getChildFile resolves the link relative to the help folder, and isAChildOf rejects
            // targets that climb out of it.
            EXPECT_TRUE(folder.getChildFile(target).existsAsFile() && folder.getChildFile(target).isAChildOf(folder))
                << target;
        }
    }
}

// Each flavour's quick start describes that flavour: the one this flavour's About box names is the
// generator's (chords, patches, auditioning, dragging, exporting), the page sequencer's beside it
// speaks of pages and trigger types, and the manual says which patches Export writes.
TEST_F(FactoryDataTest, eachFlavoursQuickStartDescribesThatFlavour)
{
    // This build's flavour is the generator, so its About box opens the generator's quick start.
    ASSERT_EQ(HelpPages::flavourQuickStart(), HelpPages::quickStart);
    const auto plain = [](const juce::String& name)
    { return HelpPages::page(name).loadFileAsString().replace("\n", " ").toLowerCase(); };

    const auto product = plain(HelpPages::quickStart);
    for (auto* words : {"chord progression", "patch", "audition", "drag", "export", "tags"})
        EXPECT_TRUE(product.contains(words)) << words;
    // Sequencer terms must not appear in the generator's page.
    for (auto* words : {"trigger type", "twelve pages"})
        EXPECT_FALSE(product.contains(words)) << words;

    const auto sequencer = plain(HelpPages::pageSequencerQuickStart);
    for (auto* words : {"page sequencer", "trigger type", "step patterns"})
        EXPECT_TRUE(sequencer.contains(words)) << words;

    const auto manual = plain(HelpPages::manual);
    // The manual must not claim that Export writes every patch.
    EXPECT_FALSE(manual.contains("of all patches"));
    EXPECT_TRUE(manual.contains("pass the current search text and tags"));
}

// The browser is started through the shell with the page's URL in double quotes: a folder name
// the shell would read (a user's Documents folder may hold any character) reaches it escaped, and
// the URL still names the same file.
TEST(HelpPageUrls, escapeWhatTheShellWouldReadAndNameTheSameFile)
{
    // The folder name holds every character the shell treats specially inside double quotes, plus
    // single quotes and a backslash.
    const auto file = juce::File("/tmp/a $(touch x) `y` 'q' \"d\" \\ !/help/manual.html");
    const auto url = HelpPages::urlFor(file);
    // The URL text is taken without its parameters.
    const auto text = url.toString(false);
    EXPECT_TRUE(text.startsWith("file://")) << text;
    for (const char* shellCharacter : {"$", "`", "'", "\"", "\\", "!"})
        EXPECT_FALSE(text.contains(shellCharacter)) << shellCharacter << " in " << text;
    // Turning the URL back into a file must give exactly the same path, so escaping loses nothing.
    EXPECT_EQ(url.getLocalFile(), file) << text;
}
