// Writes the seed inputs of a fuzz target's long run that lie at the bound of the reader the target
// feeds, and prints the longest input the run may try (libFuzzer's -max_len):
//   larkmoor_fuzz_bound_seeds TARGET FOLDER [BYTES]
// (BYTES writes the inputs at that size instead, to measure what an input of that size costs).
// scripts/fuzz.sh calls it before each run and gives FOLDER to the fuzzer beside the committed
// seeds. The inputs are well formed to the end (a picture, MIDI file, container, document, zip or
// script that the reader takes whole), filled with repeated content up to the bound, so that a
// run starts at the bound, mutates there and goes deep: libFuzzer grows inputs only by small steps
// kept for new coverage, and an input of zeros at the bound adds none and is dropped. They are
// written at each run rather than committed: megabytes each, they would cost the repository and
// the short test runs (which replay every committed seed) for nothing, and they follow the bounds
// of the code they are built from.
// Each input is fixed: the same bytes at every run. The table at the end says per target which
// bound its longest input is and why, where it is not the reader's own.

#include "app/BinaryResources.h"
#include "app/MidiConverterModel.h"
#include "app/PictureDecoder.h"
#include "core/BuildFlavour.h"
#include "core/PatternModel.h"
#include "generator/ChordProgressionFiles.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "persistence/PackageImport.h"
#include "persistence/StandaloneSettings.h"

#include <juce_core/juce_core.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace
{
    using Bytes = std::string;

    [[noreturn]] void fail(const juce::String& message)
    {
        std::fprintf(stderr, "larkmoor_fuzz_bound_seeds: %s\n", message.toRawUTF8());
        std::exit(1);
    }

    /** Writes `bytes` as FOLDER/name; a seed that misses its size is a fault of this program. */
    void save(const juce::File& folder, const juce::String& name, const Bytes& bytes, size_t expectedSize)
    {
        if (bytes.size() != expectedSize)
            fail(name + ": " + juce::String((juce::int64) bytes.size()) + " bytes instead of " +
                 juce::String((juce::int64) expectedSize));
        if (!folder.getChildFile(name).replaceWithData(bytes.data(), bytes.size()))
            fail("cannot write " + folder.getChildFile(name).getFullPathName());
    }

    void appendBigEndian(Bytes& out, uint32_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back((char) ((value >> (8 * i)) & 0xff));
    }

    void appendLittleEndian(Bytes& out, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back((char) ((value >> (8 * i)) & 0xff));
    }

    uint32_t crcOf(const Bytes& bytes, size_t from = 0)
    {
        return (uint32_t) crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data() + from),
                                (uInt) (bytes.size() - from));
    }

    /** `unit` repeated, cut to `length` characters. */
    Bytes repeated(const Bytes& unit, size_t length)
    {
        Bytes text;
        text.reserve(length + unit.size());
        while (text.size() < length)
            text += unit;
        text.resize(length);
        return text;
    }

    //==============================================================================================
    // zlib streams

    /** Size of the zlib stream of `payload` bytes in stored (uncompressed) blocks. */
    size_t storedZlibSize(size_t payload)
    {
        return 2 + 5 * std::max<size_t>(1, (payload + 65534) / 65535) + payload + 4;
    }

    /** A zlib stream of `payload` in stored blocks: its size is known before it is made. */
    Bytes storedZlib(const Bytes& payload)
    {
        Bytes out{'\x78', '\x01'};
        size_t at = 0;
        do
        {
            const auto length = std::min<size_t>(65535, payload.size() - at);
            out.push_back(at + length == payload.size() ? 1 : 0);
            appendLittleEndian(out, (uint32_t) length, 2);
            appendLittleEndian(out, (uint32_t) (~length & 0xffff), 2);
            out.append(payload, at, length);
            at += length;
        } while (at < payload.size());
        appendBigEndian(out,
                        (uint32_t) adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(payload.data()),
                                           (uInt) payload.size()),
                        4);
        return out;
    }

    /** The largest payload whose stored zlib stream takes at most `streamBytes`. */
    size_t largestStoredPayload(size_t streamBytes)
    {
        size_t payload = streamBytes;
        while (storedZlibSize(payload) > streamBytes)
            --payload;
        return payload;
    }

    Bytes deflated(const Bytes& payload)
    {
        auto capacity = compressBound((uLong) payload.size());
        Bytes out(capacity, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &capacity, reinterpret_cast<const Bytef*>(payload.data()),
                      (uLong) payload.size(), 6) != Z_OK)
            fail("zlib failed");
        out.resize(capacity);
        return out;
    }

    //==============================================================================================
    // Page documents, as the system writes them

    constexpr const char* xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

    Bytes pageStart(int index)
    {
        return "<page versionCode=\"3.0\" index=\"" + std::to_string(index) +
               "\" patternTriggerType=\"2\" arpType=\"1\" swing=\"0.65\" swingType=\"8\"\n"
               "      inputTransform=\"9,20,0,0,0,0,0_1001\" presetName=\"Full page\" "
               "subProjectGeneratedDataBefore=\"1\"\n"
               "      tags=\"Trigger:Chords,Rhythm:Contains triplets\" octaveShift=\"-2\" deterministicFactor=\"7\"\n"
               "      scaleRootNote=\"3\" scaleNumber=\"3\" scaleNoteJumpArray=\"0322\">\n";
    }

    /** A pattern element of `steps` steps of every kind: notes, rests with options, ties. */
    Bytes pattern(int index, int steps)
    {
        Bytes text = "  <pattern versionCode=\"1.0\" index=\"" + std::to_string(index) +
                     "\" version=\"1.0\" active=\"1\" hasBeenTouched=\"1\" length=\"" + std::to_string(steps) +
                     "\" weight=\"30\"\n           startHere=\"1\" inputSource=\"0\" repeat=\"-1\" "
                     "inputTransform=\"3,0,0,0,0,0,0_1000\" octShift=\"2\" gate=\"0.5\"\n           mode=\"2\" "
                     "noteLength=\"12\" channel=\"" +
                     std::to_string(1 + index % 16) + "\">\n    <patternsteps length=\"" + std::to_string(steps) +
                     "\" version=\"1.0\">\n";
        for (int s = 0; s < steps; ++s)
        {
            const auto i = std::to_string(s);
            switch ((s + index) % 4)
            {
                case 0:
                case 2:
                    text += "      <step index=\"" + i + "\" stepType=\"2\" noteValue=\"" + std::to_string(s % 12 - 5) +
                            "\" octaveShift=\"" + std::to_string(s % 3 - 1) + "\" strum=\"" + std::to_string(s % 4) +
                            "\" velocity=\"0." + std::to_string(10 + s % 90) + "\"/>\n";
                    break;
                case 1: text += "      <step index=\"" + i + "\" stepType=\"1\" extraData=\"{r(100)}\"/>\n"; break;
                default: text += "      <step index=\"" + i + "\" stepType=\"0\" extraData=\"{n(50,3)}\"/>\n"; break;
            }
        }
        return text + "    </patternsteps>\n  </pattern>\n";
    }

    /** A document of `size` bytes: `start`, as many whole `unit`s (made in turn) as fit, then
        `closing`; the room the units leave is taken by `smallUnit`s placed before them (the readers
        load the last of several elements with one index, so the whole units count), and the last
        few bytes by blanks between elements, which every reader passes over. */
    Bytes filledDocument(const Bytes& start, size_t size, const std::function<Bytes(int)>& unit,
                         const std::function<Bytes(int)>& smallUnit, const Bytes& closing)
    {
        Bytes units;
        for (int n = 0;; ++n)
        {
            auto next = unit(n);
            if (start.size() + units.size() + next.size() + closing.size() > size)
                break;
            units += next;
        }
        auto text = start;
        for (int n = 0;; ++n)
        {
            auto next = smallUnit(n);
            if (text.size() + next.size() + units.size() + closing.size() > size)
                break;
            text += next;
        }
        text += units + closing;
        text.append(size - text.size(), '\n');
        return text;
    }

    Bytes filledDocument(const Bytes& start, size_t size, const std::function<Bytes(int)>& unit, const Bytes& closing)
    {
        return filledDocument(start, size, unit, unit, closing);
    }

    /** A page document of `size` bytes: the page's 30 patterns of `steps` steps, then again and
        again. */
    Bytes pageDocument(size_t size, int steps = PatternModel::maxLength)
    {
        return filledDocument(
            Bytes(xmlDeclaration) + pageStart(0), size, [steps](int n) { return pattern(n % 30, steps); },
            [](int n) { return pattern(n % 30, 1); }, "</page>\n");
    }

    //==============================================================================================
    // Progressions

    /** A progression text of `bytes` bytes: block chords of four notes over the longest
        progression, as many events as fit and the model takes (MidiDataModel::maxEvents), every
        entry as long as the longest one written (at MidiDataModel::maxTextBytes, the most events).
        With more than one piece, the chords are dealt out in turn to `pieces` "data:" pieces, each
        spanning the whole progression between the chords of the others. */
    Bytes progressionText(size_t bytes, int pieces = 1)
    {
        const Bytes start = "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:0;";
        const Bytes pieceStart = "data:", pieceEnd = ";";
        const auto room = bytes - start.size() - (size_t) pieces * (pieceStart.size() + pieceEnd.size());
        const auto events = std::min<size_t>(MidiDataModel::maxEvents, room / MidiDataModel::maxEntryBytes);
        const auto chords = (int64_t) std::max<size_t>(1, events / 8);
        Bytes text = start;
        for (int piece = 0; piece < pieces; ++piece)
        {
            text += pieceStart;
            for (int64_t c = piece; c < chords; c += pieces)
            {
                const auto on = c * MidiDataModel::maxTick / chords;
                const int root = 48 + (int) (c * 7 % 24);
                for (int pass = 0; pass < 2; ++pass)
                    for (int note : {root, root + 4, root + 7, root + 11})
                    {
                        auto entry =
                            pass == 0 ? "N" + std::to_string(note) + ",100:" : "n" + std::to_string(note) + ":";
                        auto tick = std::to_string(pass == 0 ? on : on + 6);
                        // Leading zeros keep every entry at the longest entry's length.
                        tick.insert(0, MidiDataModel::maxEntryBytes - entry.size() - tick.size() - 1, '0');
                        text += entry + tick + "|";
                    }
            }
            text += pieceEnd;
        }
        // The reader skips line feeds wherever they stand.
        text.append(bytes - text.size(), '\n');
        return text;
    }

    /** `text` without the line feeds at its end. */
    Bytes withoutTrailingLines(const Bytes& text)
    {
        return text.substr(0, text.find_last_not_of('\n') + 1);
    }

    /** The generator's state ("Generator" element) of `bytes` bytes: its two progressions take
        their share of the bound (MidiDataModel::maxTextBytes each at GeneratorModel::maxStateBytes),
        each in `pieces` pieces, its settings the rest, filled with tags to select again. */
    Bytes generatorState(size_t bytes, int pieces = 1)
    {
        // Line feeds in an attribute would be written as references; the texts are taken without.
        const auto progression = withoutTrailingLines(
            progressionText(bytes * MidiDataModel::maxTextBytes / GeneratorModel::maxStateBytes, pieces));
        const Bytes start =
            Bytes(xmlDeclaration) +
            "<Generator>\n  <general currentPageIndex=\"1\" bpm=\"120\" swing=\"0.3\" swingType=\"16\" "
            "hashCodeForChordsAndScale=\"4711\" octaveShift=\"1\" scaleRootNote=\"2\" scaleNumber=\"3\" "
            "scaleNoteJumpArray=\"2212221\" searchString=\"piano\" activePatchModelName=\"Soft Groove\" "
            "outputGain=\"0.8\" selectedTags=\"";
        const Bytes end = "\"/>\n  <chordProgression midiFile=\"" + progression + "\" originalMidiFile=\"" +
                          progression + "\"/>\n</Generator>\n";
        return start + repeated("Chords|Arpeggio|Bass|Piano|", bytes - start.size() - end.size()) + end;
    }

    //==============================================================================================
    // Containers

    /** A zlib stream of `streamBytes` bytes in stored blocks that holds a page document: in Base64
        (base64Body), the body of a container. */
    Bytes containerStream(size_t streamBytes)
    {
        const auto payloadSize = largestStoredPayload(streamBytes);
        auto payload = pageDocument(payloadSize);
        auto stream = storedZlib(payload);
        // A byte more of payload makes the stream one byte longer (six where it starts a block).
        while (stream.size() < streamBytes)
        {
            payload += '\n';
            stream = storedZlib(payload);
        }
        if (stream.size() != streamBytes)
            fail("container stream of " + juce::String((juce::int64) streamBytes) + " bytes cannot be made");
        return stream;
    }

    /** A stream in Base64 with "-" for "/", as the system writes a container's body. */
    Bytes base64Body(const Bytes& stream)
    {
        return juce::Base64::toBase64(stream.data(), stream.size()).replaceCharacter('/', '-').toStdString();
    }

    //==============================================================================================
    // Pictures

    Bytes pngChunk(const char* type, const Bytes& data)
    {
        Bytes chunk;
        appendBigEndian(chunk, (uint32_t) data.size(), 4);
        chunk += type;
        chunk += data;
        appendBigEndian(chunk, crcOf(chunk, 4), 4);
        return chunk;
    }

    Bytes pngHeader(int width, int height, int colourType)
    {
        Bytes header;
        appendBigEndian(header, (uint32_t) width, 4);
        appendBigEndian(header, (uint32_t) height, 4);
        header += {'\x08', (char) colourType, '\0', '\0', '\0'};
        return Bytes("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    }

    /** Rows of RGBA pixels, each with one of the five filters in turn. */
    Bytes rgbaRows(int width, int height)
    {
        Bytes rows;
        rows.reserve((size_t) height * (1 + 4 * (size_t) width));
        for (int y = 0; y < height; ++y)
        {
            rows.push_back((char) (y % 5));
            for (int x = 0; x < width; ++x)
                rows += {(char) (x + y), (char) (x * 3), (char) (y * 7), (char) (255 - x % 64)};
        }
        return rows;
    }

    /** The pixels' stream split into chunks of `chunkBytes`. */
    Bytes pixelChunks(const Bytes& stream, size_t chunkBytes)
    {
        Bytes chunks;
        for (size_t at = 0; at < stream.size(); at += chunkBytes)
            chunks += pngChunk("IDAT", stream.substr(at, chunkBytes));
        return chunks;
    }

    /** A text chunk of `size` bytes in all. */
    Bytes textChunk(size_t size)
    {
        const Bytes keyword("Comment\0", 8);
        return pngChunk("tEXt", keyword + repeated("A cover of a preset package. ", size - 12 - keyword.size()));
    }

    /** RGBA rows as stored (not compressed) up to the file bound: the decoder inflates and unfilters
        a file's worth of rows; a text chunk before the pixels takes what the last row leaves. */
    Bytes storedRowsPicture(size_t bound)
    {
        const int width = 2048;
        const size_t chunkBytes = 1 << 20;
        auto sizeFor = [&](int height)
        {
            const auto stream = storedZlibSize((size_t) height * (1 + 4 * (size_t) width));
            return 8 + 25 + stream + 12 * ((stream + chunkBytes - 1) / chunkBytes) + 12;
        };
        int height = 1;
        while (sizeFor(height + 1) + 12 + 8 <= bound)
            ++height;
        const auto pixels = pixelChunks(storedZlib(rgbaRows(width, height)), chunkBytes);
        const auto start = pngHeader(width, height, 6);
        const auto end = pngChunk("IEND", {});
        return start + textChunk(bound - start.size() - pixels.size() - end.size()) + pixels + end;
    }

    /** The largest area a picture may have, compressed, after text chunks of 1 MB that fill the
        file to its bound: the decoder walks and passes over megabytes of chunks before the pixels. */
    Bytes largestAreaPicture(size_t bound)
    {
        const int side = 2048;
        static_assert((juce::int64) 2048 * 2048 <= PictureDecoder::maxPixels);
        const auto pixels = pixelChunks(deflated(rgbaRows(side, side)), 1 << 16);
        const auto start = pngHeader(side, side, 6);
        const auto end = pngChunk("IEND", {});
        auto text = bound - start.size() - pixels.size() - end.size();
        Bytes texts;
        for (; text > 2 * (1 << 20); text -= 1 << 20)
            texts += textChunk(1 << 20);
        return start + texts + textChunk(text) + pixels + end;
    }

    //==============================================================================================
    // MIDI files

    void appendVariableLength(Bytes& out, uint32_t value)
    {
        uint8_t groups[5];
        int n = 0;
        do
        {
            groups[n++] = (uint8_t) (value & 0x7f);
            value >>= 7;
        } while (value != 0);
        while (n > 0)
        {
            --n;
            out.push_back((char) (groups[n] | (n > 0 ? 0x80 : 0)));
        }
    }

    Bytes midiTrack(const Bytes& events)
    {
        Bytes track = "MTrk";
        appendBigEndian(track, (uint32_t) events.size() + 4, 4);
        return track + events + Bytes("\x00\xff\x2f\x00", 4);
    }

    /** A standard MIDI file of `size` bytes: a track with the time signature, the note track of
        as many notes as an import takes (block chords of four notes, MidiDataModel::maxEvents
        note-ons and note-offs within the longest progression; fewer in a file below 4 MB), and a
        track of system exclusive messages that fills the file. */
    Bytes midiFile(size_t size)
    {
        Bytes header = "MThd";
        appendBigEndian(header, 6, 4);
        appendBigEndian(header, 1, 2); // one file of parallel tracks
        appendBigEndian(header, 3, 2);
        appendBigEndian(header, 96, 2); // ticks per quarter note

        const auto conductor = midiTrack(Bytes("\x00\xff\x58\x04\x03\x02\x18\x08", 8));

        Bytes notes;
        // Eight events of about four bytes for each chord: a tenth of a small file at most.
        const auto chords = (int64_t) std::min<size_t>(MidiDataModel::maxEvents / 8, size / 320);
        const int64_t ticks = ChordProgressionModel::maxProgressionTicks - 96;
        int64_t now = 0;
        for (int c = 0; c < chords; ++c)
        {
            const auto start = c * ticks / chords;
            const auto end = start + std::max<int64_t>(1, ticks / chords - 1);
            const int root = 48 + (c * 5) % 24;
            for (int pass = 0; pass < 2; ++pass)
                for (int note : {root, root + 3, root + 7, root + 10})
                {
                    const auto at = pass == 0 ? start : end;
                    appendVariableLength(notes, (uint32_t) (at - now));
                    now = at;
                    notes += {(char) (pass == 0 ? 0x90 : 0x80), (char) note, (char) (pass == 0 ? 100 : 64)};
                }
        }
        const auto noteTrack = midiTrack(notes);

        // System exclusive messages of 4 KB each, at no time apart; the last two share what is left.
        // Each takes a delta time, its status, two bytes of length and its data.
        Bytes exclusive;
        auto addExclusive = [&exclusive](size_t length)
        {
            exclusive += Bytes("\x00\xf0", 2);
            appendVariableLength(exclusive, (uint32_t) length);
            exclusive += repeated(Bytes("\x43\x10\x4c\x00\x00\x7e\x00", 7), length - 1) + "\xf7";
        };
        auto left = size - header.size() - conductor.size() - noteTrack.size() - 8 - 4;
        for (; left >= 3 * 4100; left -= 4100)
            addExclusive(4096);
        addExclusive(left / 2 - 4);
        addExclusive(left - left / 2 - 4);
        return header + conductor + noteTrack + midiTrack(exclusive);
    }

    //==============================================================================================
    // Zip archives

    /** The limits the package target unpacks with. */
    constexpr PackageImport::Limits packageLimits{64, 1024 * 1024};

    /** A zip archive of `size` bytes: as many page files as `limits` allow, stored, that declare
        their share of the limit's bytes (all of them at the limits' largest archive), with long
        folder names. */
    Bytes packageZip(PackageImport::Limits limits, size_t size)
    {
        const auto entries = limits.entries;
        const auto data = (size_t) ((juce::int64) size * limits.totalBytes / limits.archiveBytes() / entries);
        // Both headers name the entry; the names are as long as the archive's room allows.
        const auto nameLength = (size - 22 - (size_t) entries * (data + 30 + 46)) / (2 * (size_t) entries);
        Bytes local, central;
        for (int e = 0; e < entries; ++e)
        {
            // Folder names of 100 characters (a file system takes 255), the page file at the end.
            auto name = "Package " + std::to_string(e) + "/";
            while (nameLength - name.size() > 120)
                name += repeated("Folder of patterns-", 99) + "/";
            const Bytes stem = "Page " + std::to_string(e) + " ";
            name += stem + repeated("x", nameLength - name.size() - stem.size() - 4) + ".pge";
            const auto content = pageDocument(data, 64);

            const uint32_t crc = (uint32_t) crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.data()),
                                                  (uInt) content.size());
            const auto offset = (uint32_t) local.size();
            Bytes common;
            appendLittleEndian(common, 0, 2); // flags
            appendLittleEndian(common, 0, 2); // stored
            appendLittleEndian(common, 0, 4); // time and date
            appendLittleEndian(common, crc, 4);
            appendLittleEndian(common, (uint32_t) content.size(), 4);
            appendLittleEndian(common, (uint32_t) content.size(), 4);
            appendLittleEndian(common, (uint32_t) name.size(), 2);
            appendLittleEndian(common, 0, 2); // extra field

            local += Bytes("PK\x03\x04\x14\x00", 6) + common + name + content;
            central += Bytes("PK\x01\x02\x14\x03\x14\x00", 8) + common;
            appendLittleEndian(central, 0, 2);              // comment
            appendLittleEndian(central, 0, 2);              // disk
            appendLittleEndian(central, 0, 2);              // internal attributes
            appendLittleEndian(central, 0100644u << 16, 4); // a regular file
            appendLittleEndian(central, offset, 4);
            central += name;
        }
        Bytes end("PK\x05\x06\x00\x00\x00\x00", 8);
        appendLittleEndian(end, (uint32_t) entries, 2);
        appendLittleEndian(end, (uint32_t) entries, 2);
        appendLittleEndian(end, (uint32_t) central.size(), 4);
        appendLittleEndian(end, (uint32_t) local.size(), 4);
        const auto used = local.size() + central.size() + end.size() + 2;
        appendLittleEndian(end, (uint32_t) (size - used), 2); // the archive's comment takes the rest
        return local + central + end + repeated("Package of pages. ", size - used);
    }

    //==============================================================================================
    // The targets

    struct Target
    {
        const char* name;
        /** The longest input of the target's runs. */
        size_t maxLength;
        std::function<void(const juce::File&, size_t)> write;
    };

    /** The first byte of an input that chooses the target's reader, then the text. */
    Bytes withMode(int mode, const Bytes& rest)
    {
        return Bytes(1, (char) mode) + rest;
    }

    /** The embedded generator script, then the script again as often as fits in `size`, cut
        after its last whole line and filled with blank lines to `size`. */
    Bytes generatorScript(size_t size)
    {
        int length = 0;
        const auto name = "extraData" + BuildFlavour::productName() + "_txt";
        const char* data = BinaryData::getNamedResource(name.toRawUTF8(), length);
        if (data == nullptr)
            fail("no embedded generator script " + name);
        const Bytes script(data, (size_t) length);
        auto text = script;
        while (text.size() < size)
            text += "\n" + script;
        // Cut at the last line that fits, then blank lines up to the size.
        text.resize(size);
        text.resize(text.find_last_of('\n') + 1);
        text.append(size - text.size(), '\n');
        return text;
    }

    /** The page script target reads one line from each run of up to nine bytes (a line shape, a
        count and up to seven values) and stops at 24 lines, three of them its own. */
    constexpr size_t pageScriptBytes = (24 - 3) * 9;

    // The runs take a reader's bound where an input there costs the target a few seconds of CPU
    // at most, well within libFuzzer's time-out (20 s of wall-clock time, which a loaded machine
    // stretches); elsewhere less, as said. The times are CPU per input with the sanitizers, on a
    // machine loaded by parallel builds.
    const Target targets[] = {
        // Its readers' bounds: a progression text (MidiDataModel::maxTextBytes, 1.6 MB), a ".cps"
        // text (ChordProgressionFiles::maxFileBytes, 3.2 MB) and the generator's state
        // (GeneratorModel::maxStateBytes, 4.2 MB), each after the mode byte. The runs take 1 MB:
        // the target reads, writes and reads again, and with the sanitizers a text at a bound (a
        // hundred thousand events) costs 16-18 s of CPU, close to the time-out; at 1 MB 2-5 s.
        // Each text also comes in two pieces that overlap in time, as a text may give them.
        {"chordtext", 1024 * 1024,
         [](const juce::File& folder, size_t size)
         {
             const auto progressionBytes = std::min(size - 1, MidiDataModel::maxTextBytes);
             const auto cpsBytes = std::min(size - 1, ChordProgressionFiles::maxFileBytes);
             const auto stateBytes = std::min(size - 1, GeneratorModel::maxStateBytes);
             for (int pieces : {1, 2})
             {
                 const auto in = pieces == 1 ? std::string() : "-in-overlapping-pieces";
                 save(folder, "progression-of-the-most-events" + in,
                      withMode(0, progressionText(progressionBytes, pieces)), progressionBytes + 1);
                 const auto part =
                     withoutTrailingLines(progressionText(std::min(cpsBytes / 2, MidiDataModel::maxTextBytes), pieces));
                 auto cps = part + ChordProgressionModel::partSeparator + part;
                 cps.append(cpsBytes - cps.size(), '\n');
                 save(folder, "cps-of-two-progressions-of-the-most-events" + in, withMode(85 | 1, cps), cpsBytes + 1);
                 save(folder, "generator-state-at-the-bound" + in, withMode(170, generatorState(stateBytes, pieces)),
                      stateBytes + 1);
             }
         }},
        // The decoder's bound (PictureDecoder::maxFileBytes): under a second of CPU per picture.
        {"cover", (size_t) PictureDecoder::maxFileBytes,
         [](const juce::File& folder, size_t size)
         {
             save(folder, "rgba-rows-stored-to-the-file-bound", storedRowsPicture(size), size);
             save(folder, "largest-area-among-text-chunks-to-the-file-bound", largestAreaPicture(size), size);
         }},
        // The container's bound, LoadSave::maxDatastringLength characters (4 MB), after the mode
        // byte: the payload, a page, is read by the XML reader whole and packed again, 4-5 s of
        // CPU with the sanitizers. Besides the container as packed, its body and its stream, a
        // container whose start marker repeats, alone before its type id and with it after, up
        // to the bound: the markers around the body are taken off every occurrence.
        {"datastring", (size_t) LoadSave::maxDatastringLength + 1,
         [](const juce::File& folder, size_t size)
         {
             const Bytes start = "odxsfz_", end = "_fzodxe";
             const auto bodyLength = (size - 1 - start.size() - end.size() - 2) / 4 * 4;
             const auto stream = containerStream(bodyLength / 4 * 3);
             const auto body = base64Body(stream);
             const auto check = LoadSave::create2charCheckstringFromString(body).toStdString();
             save(folder, "container-at-the-bound", withMode(0, start + check + body + end), bodyLength + 17);
             save(folder, "body-of-a-container-at-the-bound", withMode(1, body), bodyLength + 1);
             save(folder, "stream-of-a-container-at-the-bound", withMode(2, stream), stream.size() + 1);
             const auto half = repeated("odxs", (size - 1) / 2 / 4 * 4) + "fz_";
             save(folder, "markers-repeated-to-the-bound",
                  withMode(0, half + repeated(start, size - 1 - half.size() - 2 - end.size()) + "dd" + end), size);
         }},
        // The script is the product's own (embedded at build time), not read from outside: no bound
        // of bytes. The runs take up to 256 KB, beyond the embedded script (about 170 KB), 2.3 s of
        // CPU with the sanitizers; the seed is that script, filled with the script again.
        {"generatorscript", 256 * 1024,
         [](const juce::File& folder, size_t size)
         { save(folder, "embedded-script-and-its-sections-again", generatorScript(size), size); }},
        // The reader (LoadSave::parseXmlDocument) takes LoadSave::maxXmlDocumentBytes (16 MB), eleven
        // pages of full patterns, which the target restores twice and writes twice in about 40 s of
        // CPU with the sanitizers, past the time-out. The runs take 2 MB: a page of full patterns
        // among pages of one pattern, 1 s.
        {"hoststate", 2 * 1024 * 1024,
         [](const juce::File& folder, size_t size)
         {
             const Bytes start = Bytes(xmlDeclaration) +
                                 "<Morvantic>\n  <general version=\"1.0\" numberOfPages=\"12\" currentPageNumber=\"7\" "
                                 "internalChangeNumber=\"41\" soundNumber=\"2\" soundName=\"Piano\"/>\n";
             auto page = [](int n, int patterns, int steps)
             {
                 Bytes text = pageStart(n % LoadSave::numberOfStatePages);
                 for (int p = 0; p < patterns; ++p)
                     text += pattern((n + p) % 30, steps);
                 return text + "</page>\n";
             };
             save(folder, "pages-of-full-patterns-to-the-bound",
                  filledDocument(
                      start, size, [&](int n) { return page(n, 30, PatternModel::maxLength); },
                      [&](int n) { return page(n, 1, 16); }, "</Morvantic>\n"),
                  size);
         }},
        // The import text's bound is LoadSave::maxImportTextLength characters (8 MB). The runs take
        // 1 MB, headers and containers of pages throughout: each container is opened and its page
        // read, 6 s of CPU for 1 MB with the sanitizers (11 s for 2 MB; at the bound past the
        // time-out).
        {"importtext", 1024 * 1024,
         [](const juce::File& folder, size_t size)
         {
             const auto payload = Bytes(xmlDeclaration) + pageStart(0) + pattern(0, 32) + pattern(1, 16) + "</page>\n";
             const auto container = LoadSave::convertStringToDatastring(payload, "mvp1").toStdString();
             auto record = [&](int n)
             {
                 return "Folder: Imported/Set " + std::to_string(n / 64) + "\nFile: Page " + std::to_string(n) +
                        ".pge\n" + container + "\n";
             };
             save(folder, "containers-to-the-bound", filledDocument({}, size, record, {}), size);
         }},
        // The imports' bound (maxMidiFileBytes): 2 s and 3.7 s of CPU per file.
        {"midiconverter", (size_t) MidiConverterModel::maxMidiFileBytes,
         [](const juce::File& folder, size_t size)
         { save(folder, "notes-of-an-import-and-exclusive-messages-to-the-bound.mid", midiFile(size), size); }},
        {"midiimport", (size_t) ChordProgressionModel::maxMidiFileBytes,
         [](const juce::File& folder, size_t size)
         { save(folder, "notes-of-an-import-and-exclusive-messages-to-the-bound.mid", midiFile(size), size); }},
        // The target unpacks with limits of 64 entries and 1 MB (PackageImport::Limits), so that a
        // run stays quick; the bound is the largest archive of those limits, a fraction of a second.
        {"packagezip", (size_t) packageLimits.archiveBytes(),
         [](const juce::File& folder, size_t size)
         { save(folder, "entries-and-bytes-at-the-limits", packageZip(packageLimits, size), size); }},
        // All the bytes the target reads: its scripts are the product's own.
        {"pagescript", pageScriptBytes,
         [](const juce::File& folder, size_t size)
         {
             Bytes script;
             for (size_t line = 0; script.size() < size; ++line)
             {
                 script.push_back((char) (line * 5 % 32)); // an action
                 script.push_back(7);                      // of seven values
                 for (int v = 0; v < 7; ++v)
                     script.push_back((char) ((line * 7 + (size_t) v * 3) % 24));
             }
             script.resize(size);
             save(folder, "actions-of-seven-values-on-every-line", script, size);
         }},
        // The reader (LoadSave::parseXmlDocument) takes LoadSave::maxXmlDocumentBytes (16 MB) after
        // the mode byte: a page read, written, read and written again costs 14 s of CPU there with
        // the sanitizers, close to the time-out. The runs take 2 MB: a page of full patterns,
        // 3.5 s (a full page costs 3 s at any size).
        {"pagexml", 2 * 1024 * 1024,
         [](const juce::File& folder, size_t size)
         { save(folder, "page-of-full-patterns-to-the-bound", withMode(3, pageDocument(size - 1)), size); }},
        // The bound is the generator flavour's state (GeneratorModel::maxStateBytes, 4.2 MB) with the
        // binary form's header before it, after the mode byte: two processors restore it and write
        // it in 16 s of CPU with the sanitizers, close to the time-out. The runs take 1 MB, 2 s.
        {"processorstate", 1024 * 1024,
         [](const juce::File& folder, size_t size)
         { save(folder, "generator-state-at-the-bound", withMode(1, generatorState(size - 9)), size - 8); }},
        // The reader takes LoadSave::maxXmlDocumentBytes (16 MB). The runs take a quarter of it,
        // 4 MB, which the target reads, writes and reads again in 4-5 s of CPU with the sanitizers
        // (7 s at 8 MB): a value's character may be written as a reference of four times its
        // bytes (a tab as "&#9;"), so that beyond a quarter of the bound a file can be written
        // larger than the reader takes, and the target's check that the written file reads back
        // fails (a file at the bound itself is written a few bytes longer, with other line ends
        // and a line break before an attribute). The seeds: folders holding a marker every
        // hundred characters, as long folder names do, and a chord transformer of as many values
        // as fit.
        {"settingsfile", LoadSave::maxXmlDocumentBytes / 4,
         [](const juce::File& folder, size_t size)
         {
             const Bytes start =
                 Bytes(xmlDeclaration) + "<settings inputTransform=\"9,20,0,0,0,0,0_1001\" lastMidiImportFolder=\"";
             const Bytes middle = "\" lastMidiExportFolder=\"__SLASH__home__SLASH__x\" lastMidiPatternImportFolder=\"";
             const Bytes end = "\"/>\n";
             const auto room = size - start.size() - middle.size() - end.size();
             const Bytes unit = "__SLASH__Patterns of the last sessions, sorted by instrument and by the song they "
                                "were made for __AND__ tried";
             save(folder, "folders-to-the-bound",
                  start + repeated(unit, room / 2) + middle + repeated(unit, room - room / 2) + end, size);
             const Bytes transformerStart = Bytes(xmlDeclaration) + "<settings inputTransform=\"9,20";
             const Bytes transformerEnd = "_1001\" lastMidiPatternImportFolder=\"__SLASH__home\"/>\n";
             save(folder, "transformer-of-values-to-the-bound",
                  transformerStart + repeated(",0", size - transformerStart.size() - transformerEnd.size()) +
                      transformerEnd,
                  size);
         }},
        // The reader's bound (StandaloneSettings::maxBytesFor the flavour's state, 6.4 MB for the
        // product): the plug-in's state in its base-64 form fills the file, as it does for the
        // largest state, beside the device set-up and the window's place.
        {"standalonesettings", StandaloneSettings::maxBytesFor(PentaroAudioProcessor::maxStateTextBytes()),
         [](const juce::File& folder, size_t size)
         {
             const Bytes start = Bytes(xmlDeclaration) +
                                 "<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" "
                                 "audioOutputDeviceName=\"default\" audioDeviceRate=\"48000.0\">\n      "
                                 "<MIDIINPUT identifier=\"hw:1,0,0\" enabled=\"1\"/>\n    </DEVICESETUP>\n  </VALUE>\n"
                                 "  <VALUE name=\"windowX\" val=\"120\"/>\n  <VALUE name=\"filterState\" val=\"";
             const Bytes end = "\"/>\n</PROPERTIES>\n";
             save(folder, "state-to-the-bound",
                  start +
                      repeated("53.fs2XTpO8LREQ3SJD5QsYQg2yWZ2z6YCUB.PPUcrBEhfjx6C8zKA7eZ6J0GA40aU3mGOF",
                               size - start.size() - end.size()) +
                      end,
                  size);
         }},
        // The reader takes TagBrowserDataModel::maxDatabaseFileBytes (153.6 MB, the entries of the
        // most presets a scan lists), which the target would read twice in minutes of CPU with the
        // sanitizers (16 MB: 47 s), far past the time-out. The runs take 2 MB, 3.5 s.
        {"tagdatabase", 2 * 1024 * 1024,
         [](const juce::File& folder, size_t size)
         {
             auto entry = [](int n)
             {
                 return "  <file fileName=\"Package " + std::to_string(n / 100) + "/Preset " + std::to_string(n) +
                        ".pge\" hashData=\"5 Mar 2021 14:07:09\" tags=\"Trigger:Chords,Rhythm:Contains "
                        "triplets,Package:Package " +
                        std::to_string(n / 100) + "\"/>\n";
             };
             save(folder, "entries-to-the-bound",
                  filledDocument(Bytes(xmlDeclaration) + "<files>\n", size, entry, "</files>\n"), size);
         }},
    };
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: larkmoor_fuzz_bound_seeds TARGET FOLDER [BYTES]\n"
                             "  writes TARGET's seeds at its longest input (or at BYTES) into FOLDER and prints\n"
                             "  the longest input\n");
        return 2;
    }
    const juce::String name(argv[1]);
    for (const auto& target : targets)
        if (name == target.name)
        {
            const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
            if (!folder.createDirectory())
                fail("cannot make " + folder.getFullPathName());
            const auto size = argc == 4 ? (size_t) std::strtoull(argv[3], nullptr, 10) : target.maxLength;
            try
            {
                target.write(folder, size);
            }
            catch (const std::exception&)
            {
                // A size below what the target's inputs need leaves no room for their filling.
                fail("no inputs of " + juce::String((juce::int64) size) + " bytes for " + name);
            }
            std::printf("%zu\n", target.maxLength);
            return 0;
        }
    fail("no target " + name);
}
