#pragma once

// PNG files made byte by byte, as a hostile package may bring them for covers: pictures of any
// announced size that compress to nearly nothing, compressed streams that go on long after the
// last row, floods of chunks. Also the zip archive of a package.

#include <juce_core/juce_core.h>

#include <zlib.h>

#include <utility>
#include <vector>

namespace testing_support::crafted_png
{
    enum ColourType
    {
        grey = 0,
        rgb = 2,
        palette = 3,
        greyAlpha = 4,
        rgba = 6
    };

    inline void appendBigEndian(juce::MemoryBlock& bytes, juce::uint32 value)
    {
        const juce::uint8 b[] = {(juce::uint8)(value >> 24), (juce::uint8)(value >> 16), (juce::uint8)(value >> 8),
                                 (juce::uint8) value};
        bytes.append(b, sizeof(b));
    }

    inline void append(juce::MemoryBlock& bytes, const juce::MemoryBlock& more)
    {
        bytes.append(more.getData(), more.getSize());
    }

    /** One chunk: length, type, data and the checksum over type and data. */
    inline juce::MemoryBlock chunk(const char* type, const void* data, size_t size)
    {
        juce::MemoryBlock bytes;
        appendBigEndian(bytes, (juce::uint32) size);
        bytes.append(type, 4);
        if (size > 0)
            bytes.append(data, size);
        auto crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (size > 0)
            crc = crc32(crc, static_cast<const Bytef*>(data), (uInt) size);
        appendBigEndian(bytes, (juce::uint32) crc);
        return bytes;
    }

    inline juce::MemoryBlock chunk(const char* type, const juce::MemoryBlock& data)
    {
        return chunk(type, data.getData(), data.getSize());
    }

    /** The signature and the header chunk. */
    inline juce::MemoryBlock signatureAndHeader(juce::uint32 width, juce::uint32 height, int bitDepth, int colourType,
                                                bool interlaced = false)
    {
        const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        juce::MemoryBlock bytes(signature, sizeof(signature));
        juce::MemoryBlock header;
        appendBigEndian(header, width);
        appendBigEndian(header, height);
        const juce::uint8 rest[] = {(juce::uint8) bitDepth, (juce::uint8) colourType, 0, 0,
                                    (juce::uint8)(interlaced ? 1 : 0)};
        header.append(rest, sizeof(rest));
        append(bytes, chunk("IHDR", header));
        return bytes;
    }

    inline juce::MemoryBlock endChunk()
    {
        return chunk("IEND", nullptr, 0);
    }

    /** `raw` as one zlib stream (level 9). */
    inline juce::MemoryBlock deflated(const juce::MemoryBlock& raw)
    {
        auto bound = compressBound((uLong) raw.getSize());
        juce::MemoryBlock out(bound);
        compress2(static_cast<Bytef*>(out.getData()), &bound, static_cast<const Bytef*>(raw.getData()),
                  (uLong) raw.getSize(), 9);
        out.setSize(bound);
        return out;
    }

    /** The rows of a picture without interlacing, every row filter 0 and every byte `value`. */
    inline juce::MemoryBlock uniformRows(juce::uint32 width, juce::uint32 height, int bitsPerPixel, juce::uint8 value)
    {
        const auto rowBytes = ((size_t) width * (size_t) bitsPerPixel + 7) / 8;
        juce::MemoryBlock rows((rowBytes + 1) * height);
        auto* p = static_cast<juce::uint8*>(rows.getData());
        for (juce::uint32 y = 0; y < height; ++y, p += rowBytes + 1)
        {
            p[0] = 0;
            std::fill(p + 1, p + 1 + rowBytes, value);
        }
        return rows;
    }

    /** A whole PNG: header, the chunks given (before the pixels), one IDAT of the rows, IEND. */
    inline juce::MemoryBlock picture(juce::uint32 width, juce::uint32 height, int bitDepth, int colourType,
                                     const juce::MemoryBlock& rows, const juce::MemoryBlock& chunksBefore = {})
    {
        auto bytes = signatureAndHeader(width, height, bitDepth, colourType);
        append(bytes, chunksBefore);
        append(bytes, chunk("IDAT", deflated(rows)));
        append(bytes, endChunk());
        return bytes;
    }

    /** A picture of one colour, 8 bits per channel, with the chunks given before its pixels. */
    inline juce::MemoryBlock uniformRgb(juce::uint32 width, juce::uint32 height, juce::uint8 red, juce::uint8 green,
                                        juce::uint8 blue, const juce::MemoryBlock& chunksBefore = {})
    {
        juce::MemoryBlock rows((width * 3 + 1) * height);
        auto* p = static_cast<juce::uint8*>(rows.getData());
        for (juce::uint32 y = 0; y < height; ++y)
        {
            *p++ = 0;
            for (juce::uint32 x = 0; x < width; ++x)
            {
                *p++ = red;
                *p++ = green;
                *p++ = blue;
            }
        }
        return picture(width, height, 8, rgb, rows, chunksBefore);
    }

    /** `count` chunks of one type, each holding `data`. */
    inline juce::MemoryBlock repeatedChunk(const char* type, const juce::MemoryBlock& data, int count)
    {
        const auto one = chunk(type, data);
        juce::MemoryBlock bytes(one.getSize() * (size_t) count);
        for (int i = 0; i < count; ++i)
            bytes.copyFrom(one.getData(), (int) (one.getSize() * (size_t) i), one.getSize());
        return bytes;
    }

    /** A compressed text chunk (zTXt) whose text is `megabytes` MB of blanks. */
    inline juce::MemoryBlock compressedTextOf(int megabytes)
    {
        juce::MemoryBlock data("Comment", 8); // keyword, its terminating zero, compression method 0 below
        const juce::uint8 method = 0;
        data.append(&method, 1);
        juce::MemoryBlock text((size_t) megabytes << 20);
        text.fillWith(' ');
        append(data, deflated(text));
        return chunk("zTXt", data);
    }

    /** The picture of `uniformRgb` with its compressed pixels spread over one-byte IDAT chunks,
        each followed by `emptyChunksBetween` empty ones. */
    inline juce::MemoryBlock inTinyDataChunks(juce::uint32 side, juce::uint8 red, juce::uint8 green, juce::uint8 blue,
                                              int emptyChunksBetween)
    {
        const auto whole = uniformRgb(side, side, red, green, blue);
        // The one IDAT of `whole` follows the signature (8 bytes) and IHDR (25 bytes).
        const auto* bytes = static_cast<const juce::uint8*>(whole.getData());
        const size_t streamBytes =
            ((size_t) bytes[33] << 24) | ((size_t) bytes[34] << 16) | ((size_t) bytes[35] << 8) | bytes[36];
        juce::MemoryOutputStream result;
        result << signatureAndHeader(side, side, 8, rgb);
        const auto empty = chunk("IDAT", nullptr, 0);
        for (size_t i = 0; i < streamBytes; ++i)
        {
            result << chunk("IDAT", bytes + 41 + i, 1);
            for (int j = 0; j < emptyChunksBetween; ++j)
                result << empty;
        }
        result << endChunk();
        return result.getMemoryBlock();
    }

    /** A black picture of one bit per pixel: a 4096 x 4096 one takes about 2 KB. */
    inline juce::MemoryBlock blackOneBitGrey(juce::uint32 width, juce::uint32 height)
    {
        return picture(width, height, 1, grey, uniformRows(width, height, 1, 0));
    }

    /** A picture of `side` x `side` pixels of `red`, `green`, `blue`, whose compressed stream
        goes on after the last row with `trailingMegabytes` MB of zeros (about 1 KB of stream per
        MB), in IDAT chunks of at most 64 KB after the one that holds the rows. With
        `damagedEnd` the last chunk's checksum is wrong and IEND is missing: a reader that goes
        past the last row fails. */
    inline juce::MemoryBlock withTrailingStream(juce::uint32 side, juce::uint8 red, juce::uint8 green, juce::uint8 blue,
                                                int trailingMegabytes, bool damagedEnd)
    {
        juce::MemoryBlock rows((side * 3 + 1) * side);
        auto* p = static_cast<juce::uint8*>(rows.getData());
        for (juce::uint32 y = 0; y < side; ++y)
        {
            *p++ = 0;
            for (juce::uint32 x = 0; x < side; ++x)
            {
                *p++ = red;
                *p++ = green;
                *p++ = blue;
            }
        }

        z_stream z{};
        deflateInit(&z, 9);
        std::vector<juce::uint8> buffer(1 << 20);
        const auto deflateSome = [&](const void* in, size_t size, int flush)
        {
            juce::MemoryBlock out;
            z.next_in = static_cast<Bytef*>(const_cast<void*>(in));
            z.avail_in = (uInt) size;
            do
            {
                z.next_out = buffer.data();
                z.avail_out = (uInt) buffer.size();
                deflate(&z, flush);
                out.append(buffer.data(), buffer.size() - z.avail_out);
            } while (z.avail_out == 0);
            return out;
        };
        // After a full flush the stream starts afresh: one MB of zeros compressed after it is a
        // piece that may be repeated as often as wanted.
        const auto rowStream = deflateSome(rows.getData(), rows.getSize(), Z_FULL_FLUSH);
        const std::vector<juce::uint8> zeros(1 << 20, 0);
        const auto megabyteOfZeros = deflateSome(zeros.data(), zeros.size(), Z_FULL_FLUSH);
        auto finish = deflateSome(nullptr, 0, Z_FINISH);
        deflateEnd(&z);
        finish.setSize(finish.getSize() - 4); // the checksum, made anew below for the whole stream

        auto checksum = adler32(1, static_cast<const Bytef*>(rows.getData()), (uInt) rows.getSize());
        const auto zerosChecksum = adler32(1, zeros.data(), (uInt) zeros.size());
        juce::MemoryOutputStream trailing;
        for (int i = 0; i < trailingMegabytes; ++i)
        {
            trailing << megabyteOfZeros;
            checksum = adler32_combine(checksum, zerosChecksum, (z_off_t) zeros.size());
        }
        trailing << finish;
        juce::MemoryBlock checksumBytes;
        appendBigEndian(checksumBytes, (juce::uint32) checksum);
        trailing << checksumBytes;

        juce::MemoryOutputStream out;
        out << signatureAndHeader(side, side, 8, rgb) << chunk("IDAT", rowStream);
        constexpr size_t chunkBytes = 64 * 1024;
        for (size_t start = 0; start < trailing.getDataSize(); start += chunkBytes)
            out << chunk("IDAT", static_cast<const char*>(trailing.getData()) + start,
                         juce::jmin(chunkBytes, trailing.getDataSize() - start));
        if (!damagedEnd)
            out << endChunk();
        auto bytes = out.getMemoryBlock();
        if (damagedEnd)
            static_cast<juce::uint8*>(bytes.getData())[bytes.getSize() - 1] ^= 0xff;
        return bytes;
    }

    /** A zip archive of the files given (path in the archive, content), compressed at level 9. */
    inline juce::MemoryBlock zipOf(const std::vector<std::pair<juce::String, juce::MemoryBlock>>& files)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [path, content] : files)
            builder.addEntry(new juce::MemoryInputStream(content, true), 9, path, juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream(out, nullptr);
        return out.getMemoryBlock();
    }

    /** The package of `folders` folders "Pack 0", "Pack 1"... each with the same cover. */
    inline juce::MemoryBlock packageOfCovers(int folders, const juce::MemoryBlock& cover)
    {
        std::vector<std::pair<juce::String, juce::MemoryBlock>> files;
        for (int i = 0; i < folders; ++i)
            files.emplace_back("Pack " + juce::String(i) + "/cover.png", cover);
        return zipOf(files);
    }
}
