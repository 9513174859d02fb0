#include "widgets/ThemeManager.h"

#include "app/PictureDecoder.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

ThemeManager::ThemeManager()
    : themesFolder(Tools::getBaseDirectory(BuildFlavour::productName(), false).getChildFile("themes")),
      settingsFolder(Tools::getBaseDirectory(BuildFlavour::productName(), false).getChildFile("settings"))
{
}

void ThemeManager::setUp()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    currentThemeName = noThemeName;
    themeImage = {};
    scanThemeNames();
    if (!setThemeFromSettings())
        setTheme(standardThemeName, true);
}

void ThemeManager::scanThemeNames()
{
    themeNames.clear();
    // Only regular files: a pipe or a device named like a picture is no theme.
    for (const auto& file : RegularFile::findFiles(themesFolder, "*.png", false))
        themeNames.add(file.getFileNameWithoutExtension());
}

bool ThemeManager::isPlainThemeName(const juce::String& name)
{
    return name.isNotEmpty() && !name.containsAnyOf("/\\") && name != "." && name != ".." && !name.containsChar(0);
}

void ThemeManager::setTheme(const juce::String& name, bool save)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // The name comes from a file anyone can edit: it must stay a file name inside the themes folder.
    if (!isPlainThemeName(name))
        return;
    const auto file = themesFolder.getChildFile(name + ".png");
    if (file.getParentDirectory() != themesFolder || !file.existsAsFile())
        return;
    // A picture added after the list was made counts once the list knows it.
    if (!themeNames.contains(name))
    {
        scanThemeNames();
        if (!themeNames.contains(name))
            return;
    }

    // Read with the limit counted while reading, decoded by the bounded decoder (a picture it
    // refuses, too large or no PNG, is a theme without picture), and kept in the framework's
    // cache under the key its own file reading uses, so that reopening a window decodes nothing
    // again.
    const auto cacheKey = file.hashCode64() + file.getLastModificationTime().toMilliseconds();
    auto picture = juce::ImageCache::getFromHashCode(cacheKey);
    if (!picture.isValid())
    {
        juce::MemoryBlock data;
        if (!RegularFile::read(file, (size_t) PictureDecoder::maxFileBytes, data))
            return;
        picture = PictureDecoder::decode(data.getData(), data.getSize());
        if (picture.isValid())
            juce::ImageCache::addImageToCache(picture, cacheKey);
    }

    currentThemeName = name;
    themeImage = picture;
    if (save)
        writeThemeFile(name);
}

bool ThemeManager::setThemeFromSettings()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto text = RegularFile::readText(settingsFolder.getChildFile(themeFileName), maxThemeFileBytes);
    if (text.isEmpty())
        return false;
    juce::String error;
    const auto xml = LoadSave::parseXmlDocument(text, error);
    if (xml == nullptr)
        return false;
    // Only the attribute counts; the element's name is not checked.
    const auto name = xml->getStringAttribute(themeNameAttribute);
    if (name.isEmpty())
        return false;
    setTheme(name, false);
    return true;
}

void ThemeManager::writeThemeFile(const juce::String& name) const
{
    juce::XmlElement root(themeElementName);
    root.setAttribute(themeNameAttribute, name);
    // A failed write is not reported: the theme stays applied for this window.
    AtomicTextFile::write(settingsFolder.getChildFile(themeFileName), root.toString(juce::XmlElement::TextFormat()));
}
