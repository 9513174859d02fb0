// Fuzz target: opening datastring containers. The first byte chooses how the rest is used:
//   0: the container text itself (mostly stopped by the markers and the check),
//   1: a body, wrapped in markers with a matching check, so Base64 and zlib are reached,
//   2: raw bytes taken as the zlib stream, encoded and wrapped, so the inflater sees anything.
// Whatever opens must be within the size limit and must pack and open again to the same text;
// it then goes to the XML reader, as an imported page does.

#include "core/StringTools.h"
#include "persistence/LoadSave.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    /** Bytes as the system turns file contents into text: UTF-8 when valid, else 8-bit. */
    juce::String textFromBytes(const char* data, size_t size)
    {
        // Copied first: the framework reads UTF-16 in place and expects it aligned, as the
        // buffers of files and streams are.
        const juce::MemoryBlock bytes(data, size);
        return StringTools::textFromBytes(bytes.getData(), bytes.getSize());
    }

    juce::String wrap(const juce::String& body)
    {
        return "odxsfz_" + LoadSave::create2charCheckstringFromString(body) + body + "_fzodxe";
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto mode = data[0] % 3;
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    const auto restSize = size - 1;

    juce::String container;
    switch (mode)
    {
        case 0: container = textFromBytes(rest, restSize); break;
        case 1: container = wrap(textFromBytes(rest, restSize)); break;
        default: container = wrap(juce::Base64::toBase64(rest, restSize).replaceCharacter('/', '-')); break;
    }

    (void) LoadSave::getTypeIdFromDatastring(container);
    (void) LoadSave::isValidDatastring(container);
    const auto text = LoadSave::convertDatastringToString(container);
    if (text.isEmpty())
        return 0;

    if (text.getNumBytesAsUTF8() > 3 * LoadSave::maxPayloadBytes) // Windows-1252 bytes may widen
        std::abort();
    juce::String error;
    (void) LoadSave::parseXmlDocument(text, error);

    const auto again = LoadSave::convertStringToDatastring(text, "fz");
    if (again.isNotEmpty() && LoadSave::convertDatastringToString(again.removeCharacters(" ")) != text)
        std::abort();
    return 0;
}
