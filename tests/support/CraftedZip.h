#pragma once

// Package zips that other tools could make: many tiny presets, and an entry whose inflated size is
// far beyond the size the archive declares for it.

#include <juce_core/juce_core.h>

#include <zlib.h>

#include <vector>

namespace testing_support::crafted_zip
{
    /** A package of `count` tiny presets "Crowd/Preset <n>.pge" in up to 100 folders. */
    inline juce::MemoryBlock crowdedPackage(int count)
    {
        juce::ZipFile::Builder builder;
        for (int i = 0; i < count; ++i)
        {
            const juce::String text = "<page presetName=\"Crowd " + juce::String(i) + "\"/>";
            builder.addEntry(new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9,
                             "Crowd/Part " + juce::String(i % 100) + "/Preset " + juce::String(i) + ".pge",
                             juce::Time());
        }
        juce::MemoryOutputStream out;
        builder.writeToStream(out, nullptr);
        return out.getMemoryBlock();
    }

    /** A raw deflate stream that inflates to `megabytes` MB of zeros, made of one compressed
        megabyte repeated (its blocks are not final and refer only to zeros), then a final empty
        block. */
    inline juce::MemoryBlock deflatedZeros(int megabytes)
    {
        std::vector<unsigned char> zeros(1024 * 1024, 0), compressed(64 * 1024);
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        stream.next_in = zeros.data();
        stream.avail_in = (uInt) zeros.size();
        stream.next_out = compressed.data();
        stream.avail_out = (uInt) compressed.size();
        deflate(&stream, Z_FULL_FLUSH);
        const auto megabyte = compressed.size() - stream.avail_out;
        deflateEnd(&stream);

        juce::MemoryOutputStream out;
        for (int i = 0; i < megabytes; ++i)
            out.write(compressed.data(), megabyte);
        const unsigned char finalEmptyBlock[] = {0x03, 0x00};
        out.write(finalEmptyBlock, sizeof(finalEmptyBlock));
        return out.getMemoryBlock();
    }

    /** A zip of one deflated entry `name` whose headers declare `declaredSize` bytes while its data
        inflates to `megabytes` MB. */
    inline juce::MemoryBlock bombOf(const juce::String& name, juce::uint32 declaredSize, int megabytes)
    {
        const auto data = deflatedZeros(megabytes);
        const auto nameBytes = name.toStdString();
        juce::MemoryOutputStream out;
        const auto header = [&](bool central)
        {
            out.writeInt(central ? 0x02014b50 : 0x04034b50);
            if (central)
                out.writeShort(20); // made by
            out.writeShort(20);     // needed to extract
            out.writeShort(0);      // flags
            out.writeShort(8);      // deflated
            out.writeShort(0);      // time
            out.writeShort(0);      // date
            out.writeInt(0);        // checksum
            out.writeInt((int) data.getSize());
            out.writeInt((int) declaredSize);
            out.writeShort((short) nameBytes.size());
            out.writeShort(0); // extra field
            if (central)
            {
                out.writeShort(0); // comment
                out.writeShort(0); // disk
                out.writeShort(0); // internal attributes
                out.writeInt(0);   // external attributes
                out.writeInt(0);   // offset of the local header
            }
            out.write(nameBytes.data(), nameBytes.size());
        };
        header(false);
        out << data;
        const auto centralStart = out.getPosition();
        header(true);
        const auto centralSize = out.getPosition() - centralStart;
        out.writeInt(0x06054b50);
        out.writeShort(0);
        out.writeShort(0);
        out.writeShort(1);
        out.writeShort(1);
        out.writeInt((int) centralSize);
        out.writeInt((int) centralStart);
        out.writeShort(0);
        return out.getMemoryBlock();
    }
}
