#include "persistence/LoadSave.h"

#include "persistence/AtomicTextFile.h"

#include "core/BuildFlavour.h"
#include "core/InputTransformer.h"
#include "core/StringTools.h"
#include "core/Tools.h"
#include "persistence/LoadSaveHost.h"
#include "persistence/RegularFile.h"

namespace
{
    const char* const settingsFileName = "settings.xml";
    const char* const settingsTag = "settings";
    const char* const inputTransformAttribute = "inputTransform";

    /** The folder settings that reach the file, in the order in which they are read. */
    const char* const folderKeysInReadOrder[] = {"lastMidiImportFolder", "lastMidiPatternImportFolder",
                                                 "lastMidiExportFolder"};

    juce::File settingsFile()
    {
        return LoadSave::settingsDirectory().getChildFile(settingsFileName);
    }
}

void LoadSave::loadSettings()
{
    // Without a readable file the instance keeps the reset transformer.
    host.getInstanceInputTransformer().reset();

    juce::MemoryBlock data;
    if (!RegularFile::read(settingsFile(), maxXmlDocumentBytes, data))
        return;
    juce::String reason;
    const auto xml = parseXmlDocument(StringTools::textFromBytes(data.getData(), data.getSize()), reason);
    if (xml == nullptr)
        return;

    if (!xml->getTagName().equalsIgnoreCase(settingsTag))
    {
        setLastError(notCompatibleMessage);
        return;
    }

    if (xml->hasAttribute(inputTransformAttribute))
        host.getInstanceInputTransformer().setValuesFromString(xml->getStringAttribute(inputTransformAttribute));

    for (const auto* key : folderKeysInReadOrder)
        if (xml->hasAttribute(key))
            host.setStringSetting(key, Tools::getStringFromSaveXml(xml->getStringAttribute(key)));
}

void LoadSave::saveSettings()
{
    auto folder = [this](const char* key) { return Tools::makeStringXmlSave(host.getStringSetting(key)); };

    juce::XmlElement xml(settingsTag);
    xml.setAttribute(inputTransformAttribute, host.getInstanceInputTransformer().getDataString());
    // The chord-progression folders belong to the generator flavour.
    if (BuildFlavour::productVariant() == "2")
    {
        xml.setAttribute("lastMidiImportFolder", folder("lastMidiImportFolder"));
        xml.setAttribute("lastMidiExportFolder", folder("lastMidiExportFolder"));
    }
    xml.setAttribute("lastMidiPatternImportFolder", folder("lastMidiPatternImportFolder"));

    // A failed write keeps the old file; a settings folder that cannot be written is reported
    // by the model's write test.
    AtomicTextFile::write(settingsFile(), xml.toString(juce::XmlElement::TextFormat()));

    host.settingsWereSaved();
}
