// Writes a SoundFont 2 file that holds one preset of another SoundFont: the preset, the
// instruments its zones use, and only the samples those instruments play. With --mono the right
// channel of every stereo pair is dropped and the left channel becomes a centred mono sample,
// which halves the size of the sample data. The preset is written as program 0 of bank 0, the
// program a player's channel selects by default.
//
//   larkmoor_sf2subset <input.sf2> <output.sf2> --bank B --program P [--mono]
//       [--name "preset name"] [--info-name text] [--info-copyright text] [--info-comment-file path]

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    // Generator operators and sample types of the SoundFont 2.01 format.
    constexpr uint16_t genPan = 17;
    constexpr uint16_t genInstrument = 41;
    constexpr uint16_t genSampleId = 53;
    constexpr uint16_t sampleTypeMono = 1;
    constexpr uint16_t sampleTypeRight = 2;
    constexpr uint16_t sampleTypeLeft = 4;
    constexpr uint16_t sampleTypeRomFlag = 0x8000;
    // Every sample must be followed by at least 46 zero data points.
    constexpr uint32_t samplePaddingPoints = 46;
    constexpr size_t nameLength = 20;
    // Most INFO texts are limited to 256 bytes with the terminating zero; the comment to 65,536.
    constexpr size_t maxInfoTextLength = 255;
    constexpr size_t maxCommentLength = 65535;

    // Every error the tool raises is a Failure. main catches any std::exception, prints its
    // message after the tool's name and exits with status 1.
    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Reads little-endian values byte by byte, so the result does not depend on the host's byte
    // order or on alignment.
    uint16_t read16(const uint8_t* p)
    {
        return (uint16_t) (p[0] | (p[1] << 8));
    }
    uint32_t read32(const uint8_t* p)
    {
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }

    /** A record's name: up to nameLength characters, zero-terminated only when shorter. */
    std::string nameOf(const char (&name)[nameLength])
    {
        // strnlen stops at nameLength, so a name that fills all 20 bytes without a terminating
        // zero is still read whole.
        return std::string(name, strnlen(name, nameLength));
    }

    /** The records of one list that the subset keeps, numbered anew in order of first use. */
    struct KeptRecords
    {
        /** The old indices, in their new order. */
        std::vector<uint16_t> kept;
        // Maps an old index to its position in `kept`. The two grow together, so for every i,
        // newIndex[kept[i]] == i.
        std::map<uint16_t, uint16_t> newIndex;

        /** Keeps the record `index` of a list of `recordCount` (its terminal record included);
            returns its new index. */
        uint16_t keep(uint16_t index, size_t recordCount, const char* what)
        {
            // Rejects the terminal record and anything past it. For a list of 5 records (4 real
            // plus the terminal), indices 0 to 3 are accepted and 4 throws.
            if (index + 1u >= recordCount)
                throw Failure(std::string(what) + " index out of range");
            // A repeated keep returns the earlier number, so a record used by several zones is
            // written once. For example, keep(7), keep(3), keep(7) return 0, 1, 0.
            const auto found = newIndex.find(index);
            if (found != newIndex.end())
                return found->second;
            const auto next = (uint16_t) kept.size();
            newIndex[index] = next;
            kept.push_back(index);
            return next;
        }
    };

    // These records are the in-memory form. The on-disk layouts are parsed field by field at fixed
    // offsets, so struct padding here does not matter.
    struct PresetHeader
    {
        char name[nameLength];
        uint16_t program, bank, bagIndex;
        uint32_t library, genre, morphology;
    };

    struct Bag
    {
        uint16_t genIndex, modIndex;
    };

    struct Modulator
    {
        uint16_t source, destination;
        int16_t amount;
        uint16_t amountSource, transform;
    };

    struct Generator
    {
        uint16_t oper, amount;
    };

    struct Instrument
    {
        char name[nameLength];
        uint16_t bagIndex;
    };

    struct SampleHeader
    {
        char name[nameLength];
        uint32_t start, end, startLoop, endLoop, sampleRate;
        uint8_t originalPitch;
        int8_t pitchCorrection;
        uint16_t sampleLink, sampleType;
    };

    /** One zone as it will be written: its generators and modulators. */
    struct Zone
    {
        std::vector<Generator> generators;
        std::vector<Modulator> modulators;
    };

    /** The chunks of a SoundFont file that matter here, as byte ranges of the file. */
    struct SoundFontChunks
    {
        // Each entry maps a chunk id to a pointer into the loaded file and the chunk's byte size.
        // The pointers stay valid only while that file buffer lives.
        std::map<std::string, std::pair<const uint8_t*, uint32_t>> chunks;

        const std::pair<const uint8_t*, uint32_t>& get(const std::string& id) const
        {
            auto found = chunks.find(id);
            if (found == chunks.end())
                throw Failure("missing chunk " + id);
            return found->second;
        }
    };

    // Flattens the RIFF tree into `chunks`. Only LIST chunks at the top level are descended, which
    // reaches the INFO, sdta and pdta sub-chunks; anything deeper is stored as an opaque chunk.
    void collectChunks(const uint8_t* data, uint32_t size, SoundFontChunks& out, int depth)
    {
        uint32_t pos = 0;
        while (pos + 8 <= size)
        {
            const std::string id(reinterpret_cast<const char*>(data + pos), 4);
            const uint32_t chunkSize = read32(data + pos + 4);
            // Written as a subtraction because the loop condition guarantees pos + 8 <= size, so
            // this cannot wrap the way pos + 8 + chunkSize could.
            if (chunkSize > size - pos - 8)
                throw Failure("chunk " + id + " runs past its parent");
            const uint8_t* body = data + pos + 8;
            if (id == "LIST" && depth == 0)
            {
                if (chunkSize < 4)
                    throw Failure("empty LIST chunk");
                // The first 4 bytes of a LIST body are its list type, not a chunk, so they are
                // skipped.
                collectChunks(body + 4, chunkSize - 4, out, depth + 1);
            }
            else
            {
                // A later chunk with the same id replaces the earlier one in the map.
                out.chunks[id] = {body, chunkSize};
            }
            // Odd-sized chunks are followed by one pad byte that their size does not count. For
            // example, chunkSize 7 advances pos by 16.
            pos += 8 + chunkSize + (chunkSize & 1);
        }
    }

    // recordSize is the on-disk record size, given explicitly because it differs from
    // sizeof(Record).
    template <typename Record, size_t recordSize, typename Parse>
    std::vector<Record> readRecords(const SoundFontChunks& chunks, const std::string& id, Parse parse)
    {
        const auto& [data, size] = chunks.get(id);
        // Every list needs at least its terminal record, so an empty chunk is rejected along with
        // one that is not a whole number of records.
        if (size % recordSize != 0 || size / recordSize < 1)
            throw Failure("chunk " + id + " has a bad size");
        std::vector<Record> records;
        for (uint32_t i = 0; i < size / recordSize; ++i)
            records.push_back(parse(data + i * recordSize));
        return records;
    }

    /** A little-endian RIFF writer. */
    class Writer
    {
    public:
        void bytes(const void* data, size_t size)
        {
            auto* p = static_cast<const uint8_t*>(data);
            out.insert(out.end(), p, p + size);
        }
        void u8(uint8_t v) { out.push_back(v); }
        void u16(uint16_t v)
        {
            u8((uint8_t) v);
            u8((uint8_t) (v >> 8));
        }
        void u32(uint32_t v)
        {
            u16((uint16_t) v);
            u16((uint16_t) (v >> 16));
        }
        void id(const char* fourCharacters) { bytes(fourCharacters, 4); }
        // Copies at most 19 characters, so the written 20-byte field always ends in a zero; a
        // 20-character name loses its last character.
        void name(const char* text)
        {
            char padded[nameLength] = {};
            std::strncpy(padded, text, nameLength - 1);
            bytes(padded, nameLength);
        }

        /** Starts a chunk; returns the position of its size field for `endChunk`. */
        size_t beginChunk(const char* chunkId)
        {
            id(chunkId);
            const size_t sizePos = out.size();
            // Placeholder that endChunk overwrites once the body's length is known. Chunks must
            // therefore be closed innermost first.
            u32(0);
            return sizePos;
        }

        void endChunk(size_t sizePos)
        {
            // The size counts only the body, that is, the bytes after the 4-byte size field.
            const auto size = (uint32_t) (out.size() - sizePos - 4);
            for (int i = 0; i < 4; ++i)
                out[sizePos + (size_t) i] = (uint8_t) (size >> (8 * i));
            // The pad byte is appended after the size is patched, so it is not counted, matching
            // how collectChunks skips it.
            if (size & 1)
                u8(0);
        }

        void infoText(const char* chunkId, const std::string& text, size_t maxLength = maxInfoTextLength)
        {
            auto chunk = beginChunk(chunkId);
            // Leaves room for the terminating zero. With the default limit, at most 254 characters
            // plus the zero are written.
            const auto clipped = text.substr(0, maxLength - 1);
            bytes(clipped.data(), clipped.size());
            u8(0);
            // Pads inside the chunk so the declared size itself is even. For example, "Subset" is
            // 6 characters plus the zero, 7 bytes, padded to 8. endChunk then adds nothing.
            if ((clipped.size() + 1) & 1)
                u8(0);
            endChunk(chunk);
        }

        std::vector<uint8_t> out;
    };

    struct Options
    {
        juce::File input, output;
        int bank = 0, program = 0;
        bool mono = false;
        std::string presetName, infoName = "Subset", infoCopyright, infoComment;
    };

    Options parseArguments(int argc, char* argv[])
    {
        if (argc < 3)
            throw Failure("usage: larkmoor_sf2subset <input.sf2> <output.sf2> --bank B --program P [--mono] "
                          "[--name text] [--info-name text] [--info-copyright text] [--info-comment-file path]");
        Options options;
        // The first two arguments are always the input and output paths; options start at the
        // third.
        options.input = juce::File(juce::String(argv[1]));
        options.output = juce::File(juce::String(argv[2]));
        for (int i = 3; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // Consumes the next argument, advancing i so the main loop skips it. An option at the
            // very end with no value throws.
            auto value = [&]() -> std::string
            {
                if (i + 1 >= argc)
                    throw Failure(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--bank")
                options.bank = std::stoi(value());
            else if (arg == "--program")
                options.program = std::stoi(value());
            else if (arg == "--mono")
                options.mono = true;
            else if (arg == "--name")
                options.presetName = value();
            else if (arg == "--info-name")
                options.infoName = value();
            else if (arg == "--info-copyright")
                options.infoCopyright = value();
            else if (arg == "--info-comment-file")
            {
                const juce::File file(juce::String::fromUTF8(value().c_str()));
                if (!file.existsAsFile())
                    throw Failure("cannot read " + file.getFullPathName().toStdString());
                // The comment is read whole here; it is clipped only when written, to 65,534
                // characters plus the terminating zero.
                options.infoComment = file.loadFileAsString().toStdString();
            }
            else
                throw Failure("unknown argument " + arg);
        }
        return options;
    }

    // Parses every record list of the source, keeps one preset, renumbers the instruments and
    // samples it reaches, copies only the kept sample data and serialises a new file. Steps 2 and
    // 3 depend on each other's order: sample indices are remapped only after all instruments have
    // been walked.
    std::vector<uint8_t> makeSubset(const juce::MemoryBlock& file, const Options& options)
    {
        const auto* data = static_cast<const uint8_t*>(file.getData());
        // Needs the 12-byte RIFF header with form type sfbk before any offset below is read.
        if (file.getSize() < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "sfbk", 4) != 0)
            throw Failure("not a SoundFont 2 file");
        const uint32_t riffSize = read32(data + 4);
        if (riffSize < 4 || riffSize > file.getSize() - 8)
            throw Failure("truncated RIFF chunk");

        SoundFontChunks chunks;
        // The range starts after "sfbk", which riffSize counts; hence riffSize - 4.
        collectChunks(data + 12, riffSize - 4, chunks, 0);

        const auto presets = readRecords<PresetHeader, 38>(chunks, "phdr",
                                                           [](const uint8_t* p)
                                                           {
                                                               PresetHeader h{};
                                                               std::memcpy(h.name, p, nameLength);
                                                               h.program = read16(p + 20);
                                                               h.bank = read16(p + 22);
                                                               h.bagIndex = read16(p + 24);
                                                               h.library = read32(p + 26);
                                                               h.genre = read32(p + 30);
                                                               h.morphology = read32(p + 34);
                                                               return h;
                                                           });
        auto readBag = [](const uint8_t* p) { return Bag{read16(p), read16(p + 2)}; };
        auto readMod = [](const uint8_t* p) {
            return Modulator{read16(p), read16(p + 2), (int16_t) read16(p + 4), read16(p + 6), read16(p + 8)};
        };
        auto readGen = [](const uint8_t* p) { return Generator{read16(p), read16(p + 2)}; };
        const auto presetBags = readRecords<Bag, 4>(chunks, "pbag", readBag);
        const auto presetMods = readRecords<Modulator, 10>(chunks, "pmod", readMod);
        const auto presetGens = readRecords<Generator, 4>(chunks, "pgen", readGen);
        const auto instruments = readRecords<Instrument, 22>(chunks, "inst",
                                                             [](const uint8_t* p)
                                                             {
                                                                 Instrument inst{};
                                                                 std::memcpy(inst.name, p, nameLength);
                                                                 inst.bagIndex = read16(p + 20);
                                                                 return inst;
                                                             });
        const auto instrumentBags = readRecords<Bag, 4>(chunks, "ibag", readBag);
        const auto instrumentMods = readRecords<Modulator, 10>(chunks, "imod", readMod);
        const auto instrumentGens = readRecords<Generator, 4>(chunks, "igen", readGen);
        const auto samples = readRecords<SampleHeader, 46>(chunks, "shdr",
                                                           [](const uint8_t* p)
                                                           {
                                                               SampleHeader s{};
                                                               std::memcpy(s.name, p, nameLength);
                                                               s.start = read32(p + 20);
                                                               s.end = read32(p + 24);
                                                               s.startLoop = read32(p + 28);
                                                               s.endLoop = read32(p + 32);
                                                               s.sampleRate = read32(p + 36);
                                                               s.originalPitch = p[40];
                                                               s.pitchCorrection = (int8_t) p[41];
                                                               s.sampleLink = read16(p + 42);
                                                               s.sampleType = read16(p + 44);
                                                               return s;
                                                           });
        // The smpl data is 16-bit points, two bytes each. A trailing odd byte is ignored by the
        // division below.
        const auto& [sampleData, sampleDataBytes] = chunks.get("smpl");
        const uint32_t sampleDataPoints = sampleDataBytes / 2;

        // Zones of one bag range, with index checks against the record lists.
        auto zonesOf = [](const std::vector<Bag>& bags, size_t firstBag, size_t endBag,
                          const std::vector<Generator>& gens, const std::vector<Modulator>& mods)
        {
            // Requires endBag < bags.size(), so bags[b + 1] below always exists, the last one
            // being at most the terminal bag.
            if (firstBag > endBag || endBag >= bags.size())
                throw Failure("bag index out of range");
            std::vector<Zone> zones;
            for (size_t b = firstBag; b < endBag; ++b)
            {
                const Bag& bag = bags[b];
                const Bag& next = bags[b + 1];
                // A zone spans from its bag's indices up to the next bag's. The next bag may point
                // at the terminal generator or modulator but not past it. For example, genIndex 4
                // and 7 give generators 4, 5 and 6.
                if (bag.genIndex > next.genIndex || next.genIndex >= gens.size() || bag.modIndex > next.modIndex ||
                    next.modIndex >= mods.size())
                    throw Failure("zone index out of range");
                Zone zone;
                zone.generators.assign(gens.begin() + bag.genIndex, gens.begin() + next.genIndex);
                zone.modulators.assign(mods.begin() + bag.modIndex, mods.begin() + next.modIndex);
                zones.push_back(std::move(zone));
            }
            return zones;
        };

        // 1. The preset. The last record of every list is the terminal record.
        size_t presetIndex = presets.size();
        // Skips the terminal record. If several presets share the bank and program, the last one
        // wins, because presetIndex keeps being overwritten.
        for (size_t i = 0; i + 1 < presets.size(); ++i)
            if (presets[i].bank == options.bank && presets[i].program == options.program)
                presetIndex = i;
        if (presetIndex == presets.size())
            throw Failure("no preset at bank " + std::to_string(options.bank) + " program " +
                          std::to_string(options.program));
        // presetIndex is at most size - 2 here, so presetIndex + 1 names a real record or the
        // terminal one, whose bag index ends the range.
        auto presetZones = zonesOf(presetBags, presets[presetIndex].bagIndex, presets[presetIndex + 1].bagIndex,
                                   presetGens, presetMods);

        // 2. The instruments of the preset, numbered in order of first use.
        KeptRecords keptInstruments;
        // Rewrites each instrument generator in place to the instrument's new number, so the
        // preset zones are ready to write.
        for (auto& zone : presetZones)
            for (auto& gen : zone.generators)
                if (gen.oper == genInstrument)
                    gen.amount = keptInstruments.keep(gen.amount, instruments.size(), "instrument");

        // 3. Their zones and the samples those play.
        std::vector<std::vector<Zone>> instrumentZones;
        KeptRecords keptSamples;
        // Walks kept instruments in their new order, so instrumentZones[i] belongs to new
        // instrument i. The inst chunk below relies on that.
        for (auto instrument : keptInstruments.kept)
        {
            auto zones = zonesOf(instrumentBags, instruments[instrument].bagIndex,
                                 instruments[instrument + 1u].bagIndex, instrumentGens, instrumentMods);
            std::vector<Zone> kept;
            for (auto& zone : zones)
            {
                // -1 means the zone has no sampleID, as in a global zone, and it is kept
                // unchanged. If a zone has several sampleID generators, the last one counts.
                int sampleIndex = -1;
                for (auto& gen : zone.generators)
                    if (gen.oper == genSampleId)
                        sampleIndex = gen.amount;
                if (sampleIndex >= 0)
                {
                    const auto sample = (uint16_t) sampleIndex;
                    // The terminal sample record and anything past it are rejected.
                    if (sample + 1u >= samples.size())
                        throw Failure("sample index out of range");
                    const auto type = samples[sample].sampleType;
                    if (type & sampleTypeRomFlag)
                        throw Failure("ROM samples cannot be copied");
                    // In mono mode the whole zone of a right-channel sample is dropped, so its
                    // sample is never kept.
                    if (options.mono && type == sampleTypeRight)
                        continue;
                    // Removing the pan generator makes the left channel play centred instead of
                    // panned to one side.
                    if (options.mono && type == sampleTypeLeft)
                    {
                        std::vector<Generator> centred;
                        for (auto& gen : zone.generators)
                            if (gen.oper != genPan)
                                centred.push_back(gen);
                        zone.generators = std::move(centred);
                    }
                    // Zones are numbered in order of first use. keep also checks the sample index
                    // range.
                    keptSamples.keep(sample, samples.size(), "sample");
                    if (!options.mono && (type == sampleTypeRight || type == sampleTypeLeft))
                        keptSamples.keep(samples[sample].sampleLink, samples.size(), "sample");
                }
                kept.push_back(std::move(zone));
            }
            instrumentZones.push_back(std::move(kept));
        }
        // Done after all instruments are walked, because keptSamples must be final. Each sample
        // index here was kept above, so at() finds it.
        for (auto& zones : instrumentZones)
            for (auto& zone : zones)
                for (auto& gen : zone.generators)
                    if (gen.oper == genSampleId)
                        gen.amount = keptSamples.newIndex.at(gen.amount);

        // 4. Sample data: each kept sample followed by its zero padding, loop points rebased.
        std::vector<uint8_t> newSampleData;
        std::vector<SampleHeader> newSamples;
        for (auto index : keptSamples.kept)
        {
            SampleHeader s = samples[index];
            // Bounds are in data points and must lie within smpl, with the loop inside the sample.
            if (s.start > s.end || s.end > sampleDataPoints || s.startLoop < s.start || s.endLoop > s.end ||
                s.startLoop > s.endLoop)
                throw Failure("sample " + nameOf(s.name) + " has bad bounds");
            // Samples are laid end to end, each followed by its padding. For example, a first
            // sample of 100 points gets start 0 and end 100, and the next one starts at 146.
            const auto newStart = (uint32_t) (newSampleData.size() / 2);
            newSampleData.insert(newSampleData.end(), sampleData + 2 * s.start, sampleData + 2 * s.end);
            newSampleData.insert(newSampleData.end(), 2 * samplePaddingPoints, 0);
            // Loop points keep their offset from the start. For example, start 500, startLoop 520
            // and newStart 146 give startLoop 166.
            s.startLoop = s.startLoop - s.start + newStart;
            s.endLoop = s.endLoop - s.start + newStart;
            s.end = s.end - s.start + newStart;
            s.start = newStart;
            if (options.mono)
            {
                // In mono mode every kept sample is written as mono with no link, including left
                // channels of former pairs.
                s.sampleType = sampleTypeMono;
                s.sampleLink = 0;
            }
            else if (s.sampleType == sampleTypeRight || s.sampleType == sampleTypeLeft)
            {
                // The partner was kept in step 3, so its new index exists.
                s.sampleLink = keptSamples.newIndex.at(s.sampleLink);
            }
            else
            {
                s.sampleLink = 0;
            }
            newSamples.push_back(s);
        }

        // 5. The new file.
        Writer w;
        // Every chunk size is patched on endChunk, so the RIFF size is final only after the last
        // chunk is closed.
        const auto riff = w.beginChunk("RIFF");
        w.id("sfbk");

        const auto info = w.beginChunk("LIST");
        w.id("INFO");
        {
            auto ifil = w.beginChunk("ifil");
            // The version written is 2.01: major 2, minor 1.
            w.u16(2);
            w.u16(1);
            w.endChunk(ifil);
        }
        w.infoText("isng", "EMU8000");
        w.infoText("INAM", options.infoName);
        if (!options.infoCopyright.empty())
            w.infoText("ICOP", options.infoCopyright);
        if (!options.infoComment.empty())
            w.infoText("ICMT", options.infoComment, maxCommentLength);
        w.infoText("ISFT", "larkmoor_sf2subset");
        w.endChunk(info);

        const auto sdta = w.beginChunk("LIST");
        w.id("sdta");
        {
            auto smpl = w.beginChunk("smpl");
            w.bytes(newSampleData.data(), newSampleData.size());
            w.endChunk(smpl);
        }
        w.endChunk(sdta);

        const auto pdta = w.beginChunk("LIST");
        w.id("pdta");

        // Writes the three lists of one level. Each bag holds running totals of the generators and
        // modulators before it, and a terminal bag holds the grand totals. The modulator list ends
        // with a 10-byte all-zero record and the generator list with a 4-byte one.
        auto writeZoneLists =
            [&w](const char* bagId, const char* modId, const char* genId, const std::vector<const Zone*>& zones)
        {
            size_t genCount = 0, modCount = 0;
            auto bag = w.beginChunk(bagId);
            for (auto* zone : zones)
            {
                w.u16((uint16_t) genCount);
                w.u16((uint16_t) modCount);
                genCount += zone->generators.size();
                modCount += zone->modulators.size();
            }
            // The totals must fit in the 16-bit fields of the terminal bag.
            if (genCount > 0xffff || modCount > 0xffff)
                throw Failure("too many generators or modulators");
            w.u16((uint16_t) genCount);
            w.u16((uint16_t) modCount);
            w.endChunk(bag);

            auto mod = w.beginChunk(modId);
            for (auto* zone : zones)
                for (auto& m : zone->modulators)
                {
                    w.u16(m.source);
                    w.u16(m.destination);
                    w.u16((uint16_t) m.amount);
                    w.u16(m.amountSource);
                    w.u16(m.transform);
                }
            for (int i = 0; i < 5; ++i)
                w.u16(0);
            w.endChunk(mod);

            auto gen = w.beginChunk(genId);
            for (auto* zone : zones)
                for (auto& g : zone->generators)
                {
                    w.u16(g.oper);
                    w.u16(g.amount);
                }
            w.u32(0);
            w.endChunk(gen);
        };

        {
            auto phdr = w.beginChunk("phdr");
            const PresetHeader& p = presets[presetIndex];
            // A --name value replaces the source preset's name; either way it is clipped to 19
            // characters.
            w.name(options.presetName.empty() ? nameOf(p.name).c_str() : options.presetName.c_str());
            // The preview plays every note with the channel's default program: the one preset
            // of the subset is program 0 of bank 0, whatever its number in the source.
            w.u16(0);
            w.u16(0);
            // The bag index is 0 because this preset's zones are the first and only ones in pbag.
            w.u16(0);
            w.u32(p.library);
            w.u32(p.genre);
            w.u32(p.morphology);
            // In the terminal EOP record, the bag index is the preset's zone count, which ends its
            // bag range.
            w.name("EOP");
            w.u16(0);
            w.u16(0);
            w.u16((uint16_t) presetZones.size());
            w.u32(0);
            w.u32(0);
            w.u32(0);
            w.endChunk(phdr);
        }
        std::vector<const Zone*> presetZonePointers;
        for (auto& zone : presetZones)
            presetZonePointers.push_back(&zone);
        writeZoneLists("pbag", "pmod", "pgen", presetZonePointers);

        {
            auto inst = w.beginChunk("inst");
            size_t bagCount = 0;
            for (size_t i = 0; i < keptInstruments.kept.size(); ++i)
            {
                w.name(nameOf(instruments[keptInstruments.kept[i]].name).c_str());
                // Running totals of zones per kept instrument, in the same order as
                // instrumentZonePointers below, so each instrument's bag index lands on its own
                // first zone.
                w.u16((uint16_t) bagCount);
                bagCount += instrumentZones[i].size();
            }
            w.name("EOI");
            // The EOI record's bag index is the total zone count and ends the last instrument's
            // range.
            w.u16((uint16_t) bagCount);
            w.endChunk(inst);
        }
        std::vector<const Zone*> instrumentZonePointers;
        for (auto& zones : instrumentZones)
            for (auto& zone : zones)
                instrumentZonePointers.push_back(&zone);
        writeZoneLists("ibag", "imod", "igen", instrumentZonePointers);

        {
            auto shdr = w.beginChunk("shdr");
            for (auto& s : newSamples)
            {
                w.name(nameOf(s.name).c_str());
                w.u32(s.start);
                w.u32(s.end);
                w.u32(s.startLoop);
                w.u32(s.endLoop);
                w.u32(s.sampleRate);
                w.u8(s.originalPitch);
                w.u8((uint8_t) s.pitchCorrection);
                w.u16(s.sampleLink);
                w.u16(s.sampleType);
            }
            w.name("EOS");
            // The EOS record fills the same 46 bytes as a sample header: five zero 32-bit fields,
            // pitch, correction, link and type.
            for (int i = 0; i < 5; ++i)
                w.u32(0);
            w.u8(0);
            w.u8(0);
            w.u16(0);
            w.u16(0);
            w.endChunk(shdr);
        }
        w.endChunk(pdta);
        w.endChunk(riff);
        // Moves the buffer out so the whole file is not copied on return.
        return std::move(w.out);
    }
}

int main(int argc, char* argv[])
{
    try
    {
        // Loads the entire source file into memory; the chunk pointers used during the subset
        // point into this block.
        const auto options = parseArguments(argc, argv);
        juce::MemoryBlock input;
        if (!options.input.loadFileAsData(input))
            throw Failure("cannot read " + options.input.getFullPathName().toStdString());
        const auto output = makeSubset(input, options);
        // Creates the output folder if needed, so a path into a folder that does not exist yet
        // still works.
        options.output.getParentDirectory().createDirectory();
        juce::TemporaryFile temp(options.output);
        // The data goes to a temporary file first and replaces the output only if writing
        // succeeds. A failed run does not leave a half-written output file.
        if (!temp.getFile().replaceWithData(output.data(), output.size()) || !temp.overwriteTargetFileWithTemporary())
            throw Failure("cannot write " + options.output.getFullPathName().toStdString());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "larkmoor_sf2subset: " << e.what() << "\n";
        return 1;
    }
}
