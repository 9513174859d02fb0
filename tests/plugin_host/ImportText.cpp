// Writes the text a user pastes to import many pages at once: <count> page containers of a type the
// flavour accepts, each after a "File:" line naming it, all below one "Folder:" of the presets
// folder. Every page records <mark>, so that a test can tell which import wrote a file.
//
//   larkmoor_import_text <folder> <count> <mark> <output file>
//
// The pages are "page-0001.pge" and on; the text is what the page header's copy puts on the
// clipboard, one container after another.

#include "persistence/LoadSave.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: " << argv[0] << " <folder> <count> <mark> <output file>\n";
        return 2;
    }
    const juce::String folder(argv[1]), mark(argv[3]);
    const int count = juce::String(argv[2]).getIntValue();
    const auto typeId = LoadSave::getAcceptedTypeIds()[0];

    juce::String text;
    text << "Folder: " << folder << "\n";
    for (int i = 1; i <= count; ++i)
    {
        const auto name = "page-" + juce::String(i).paddedLeft('0', 4);
        const auto page =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<page name=\"" + name + "\" mark=\"" + mark + "\"/>\n";
        text << "File: " << name << ".pge\n" << LoadSave::convertStringToDatastring(page, typeId) << "\n";
    }
    if (!juce::File(juce::String(argv[4])).replaceWithText(text, false, false, "\n"))
    {
        std::cerr << "cannot write " << argv[4] << "\n";
        return 1;
    }
    return 0;
}
