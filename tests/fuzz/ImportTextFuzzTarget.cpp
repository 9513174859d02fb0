// Fuzz target: finding the containers of imported text (".odx" files, pasted text) with their
// "Folder:" and "File:" headers. Whatever is found must be a valid container whose file lies
// inside the presets folder and is not the tag database, whatever the headers say; its payload
// goes to the XML reader, as a single imported container does.

#include "core/StringTools.h"
#include "persistence/LoadSave.h"
#include "persistence/PathGuard.h"
#include "persistence/TagBrowserDataModel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = StringTools::textFromBytes(data, size);
    for (const auto& record : LoadSave::findDatastringsInText(text))
    {
        if (!juce::File::isAbsolutePath(record.filename) ||
            !PathGuard::liesInside(juce::File(record.filename), LoadSave::presetsDirectory()))
            std::abort();
        if (!LoadSave::isValidDatastring(record.datastring) || record.datastring.containsAnyOf(" ;\n"))
            std::abort();
        if (record.filename.equalsIgnoreCase(
                LoadSave::presetsDirectory().getChildFile(TagBrowserDataModel::databaseFileName).getFullPathName()))
            std::abort();

        juce::String error;
        (void) LoadSave::parseXmlDocument(LoadSave::convertDatastringToString(record.datastring), error);
    }
    return 0;
}
