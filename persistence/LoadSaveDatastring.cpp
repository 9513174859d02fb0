#include "persistence/LoadSave.h"

#include "core/StringTools.h"

#include <juce_cryptography/juce_cryptography.h>

#include <zlib.h>

#include <vector>

namespace
{
    const juce::String startMarker = LoadSave::datastringStartMarker;
    const juce::String endMarker = LoadSave::datastringEndMarker;
    const juce::String separator = "_";

    constexpr int zlibCompressionLevel = 9;

    /** At most maxDatastringLength characters, all ASCII; tested on the raw bytes. */
    bool isPlainAscii(const juce::String& text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text.toRawUTF8());
        for (int n = 0; p[n] != 0; ++n)
            if (p[n] >= 0x80 || n >= LoadSave::maxDatastringLength)
                return false;
        return true;
    }

    /** Deflates `size` bytes into one finished zlib stream; false when zlib fails. */
    bool compressToZlibStream(const void* data, size_t size, juce::MemoryBlock& result)
    {
        auto capacity = compressBound((uLong) size);
        result.setSize((size_t) capacity);
        if (compress2(static_cast<Bytef*>(result.getData()), &capacity, static_cast<const Bytef*>(data), (uLong) size,
                      zlibCompressionLevel) != Z_OK)
            return false;
        result.setSize((size_t) capacity);
        return true;
    }

    /** Inflates exactly one complete zlib stream: the end of the stream must be reached (zlib
        then has verified the Adler-32) and no byte may follow it. Stops as soon as the output
        would exceed `maxOutput`. False on any of these failures. */
    bool inflateCompleteZlibStream(const juce::MemoryBlock& input, size_t maxOutput, juce::MemoryOutputStream& output)
    {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return false;

        // zlib only reads through next_in; its declaration merely lacks the const.
        stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(input.getData()));
        stream.avail_in = (uInt) input.getSize();

        constexpr size_t chunkSize = 16384;
        std::vector<Bytef> chunk(chunkSize);
        size_t produced = 0;
        bool ok = false;

        for (;;)
        {
            stream.next_out = chunk.data();
            stream.avail_out = (uInt) chunkSize;
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                break; // damaged data, a preset dictionary, or input that ends early

            const auto got = chunkSize - stream.avail_out;
            if (got > maxOutput - produced)
                break;
            produced += got;
            output.write(chunk.data(), got);

            if (rc == Z_STREAM_END)
            {
                ok = stream.avail_in == 0;
                break;
            }
        }

        inflateEnd(&stream);
        return ok;
    }
}

juce::String LoadSave::create2charCheckstringFromString(const juce::String& text)
{
    if (text.isEmpty())
        return {};

    // As many bytes as the text has characters: the whole text for the ASCII bodies it is used on.
    const auto utf8 = text.toUTF8();
    const auto numBytes = juce::jmin((size_t) text.length(), text.getNumBytesAsUTF8());
    const juce::MD5 digest(utf8.getAddress(), numBytes);
    return juce::String::toHexString(digest.getRawChecksumData().getData(), 1, 0).toLowerCase();
}

juce::String LoadSave::convertStringToDatastring(const juce::String& text, const juce::String& typeId)
{
    if (text.isEmpty() || !isPlainAscii(typeId))
        return {};

    const auto numBytes = text.getNumBytesAsUTF8();
    if (numBytes > maxPayloadBytes)
        return {};

    juce::MemoryBlock compressed;
    if (!compressToZlibStream(text.toRawUTF8(), numBytes, compressed))
        return {};

    const auto body = juce::Base64::toBase64(compressed.getData(), compressed.getSize()).replaceCharacter('/', '-');
    const auto bodyLength = body.length();
    const auto numGroups = (bodyLength + datastringGroupLength - 1) / datastringGroupLength;
    const auto markersLength = 2 * (startMarker.length() + typeId.length() + separator.length());
    if (markersLength + 2 + bodyLength + numGroups > maxDatastringLength)
        return {};

    juce::MemoryOutputStream out((size_t) (markersLength + 2 + bodyLength + numGroups));
    out << startMarker << typeId << separator << create2charCheckstringFromString(body);
    // The body is ASCII, one byte a character: its groups are cut from the bytes, where a cut by
    // characters would count each group's start from the beginning of the body.
    const auto* bytes = body.toRawUTF8();
    for (int k = 0; k < bodyLength; k += datastringGroupLength)
    {
        if (k != 0)
            out << " ";
        out.write(bytes + k, (size_t) juce::jmin(datastringGroupLength, bodyLength - k));
    }
    out << separator << typeId << endMarker;
    return out.toString();
}

juce::String LoadSave::getTypeIdFromDatastring(const juce::String& datastring)
{
    // Containers are plain ASCII. Anything else is refused before the framework's string
    // operations see it: they misjudge lengths on some byte sequences that its UTF-8 check lets
    // through (an over-long NUL), and would write past their buffers.
    if (!isPlainAscii(datastring))
        return {};

    const auto trimmed = datastring.trim();
    if (!trimmed.startsWith(startMarker) || !trimmed.endsWith(endMarker) || !trimmed.contains(separator))
        return {};

    const auto candidate =
        StringTools::replace(trimmed.upToFirstOccurrenceOf(separator, false, false), startMarker, {});
    return trimmed.endsWith(candidate + endMarker) ? candidate : juce::String();
}

bool LoadSave::splitAndCheckDatastring(const juce::String& datastring, SplitDatastring& result)
{
    const auto typeId = getTypeIdFromDatastring(datastring);
    if (typeId.isEmpty())
        return false;

    // Every occurrence of the markers with the type id goes, not only those at the ends; a
    // container may hold any number of them, so each is taken off in one pass over the text.
    const auto inner = StringTools::replace(StringTools::replace(datastring, startMarker + typeId + separator, {}),
                                            separator + typeId + endMarker, {});
    if (inner.length() < 3)
        return false;

    result.check = inner.substring(0, 2);
    result.body = inner.substring(2);
    return create2charCheckstringFromString(result.body) == result.check;
}

bool LoadSave::isValidDatastring(const juce::String& datastring)
{
    if (datastring.isEmpty())
        return false;
    SplitDatastring parts;
    return splitAndCheckDatastring(datastring, parts);
}

juce::String LoadSave::convertDatastringToString(const juce::String& datastring)
{
    SplitDatastring parts;
    if (!splitAndCheckDatastring(datastring, parts))
        return {};

    // The whole body must be Base64: a stray character would otherwise cut the stream short.
    juce::MemoryOutputStream compressed;
    if (!juce::Base64::convertFromBase64(compressed, parts.body.replaceCharacter('-', '/')))
        return {};

    juce::MemoryOutputStream payload;
    if (!inflateCompleteZlibStream(compressed.getMemoryBlock(), maxPayloadBytes, payload))
        return {};

    // UTF-8, or UTF-16 when the payload starts with its byte-order mark.
    return LoadSave::textFromOutside(StringTools::textFromBytes(payload.getData(), payload.getDataSize()));
}
