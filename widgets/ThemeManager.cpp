#include "widgets/ThemeManager.h"

#include "app/PictureDecoder.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

#include <set>
#include <utility>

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

namespace
{
    /** The pictures whose notice was given in this process, by their file as it was then: each is
        told about once, whichever window applies it. */
    std::set<juce::String>& picturesToldAbout()
    {
        static std::set<juce::String> told;
        return told;
    }

    /** The theme picture of `file`, or an invalid image with `whyNot` saying why it is not shown. */
    juce::Image readThemePicture(const juce::File& file, juce::String& whyNot)
    {
        juce::MemoryBlock data;
        const auto outcome = RegularFile::load(file, (size_t) PictureDecoder::maxFileBytes, data);
        if (outcome == RegularFile::Outcome::tooLarge)
        {
            whyNot = "the file is larger than 8 MB";
            return {};
        }
        if (outcome != RegularFile::Outcome::read)
        {
            whyNot = "the file cannot be read";
            return {};
        }
        auto picture = PictureDecoder::decode(data.getData(), data.getSize(), PictureDecoder::ownSize, nullptr,
                                              PictureDecoder::maxShownPixels);
        if (picture.isValid())
            return picture;
        // The reason names the rule the picture broke: a side longer than any decoded, or more
        // pixels than the largest shown (as many as 3840 x 2160, in any shape).
        static_assert(PictureDecoder::maxShownPixels == 3840 * 2160);
        const auto size = PictureDecoder::pngSize(data.getData(), data.getSize());
        if (size.x > PictureDecoder::maxSide || size.y > PictureDecoder::maxSide)
            whyNot = "it is wider or taller than " + juce::String(PictureDecoder::maxSide) + " pixels";
        else if ((juce::int64) size.x * size.y > PictureDecoder::maxShownPixels)
            whyNot = "it has more pixels than a picture of 3840 x 2160";
        else
            whyNot = "it is no PNG picture, or a damaged one";
        return {};
    }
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
    // A picture added after the list was made is listed from now on.
    if (!themeNames.contains(name))
        scanThemeNames();

    // Read with the limit counted while reading, decoded by the bounded decoder (a picture that
    // cannot be read or that it refuses, too large or no PNG, is a theme without picture), and
    // kept in the framework's cache under the key its own file reading uses, so that reopening a
    // window decodes nothing again.
    const auto cacheKey = file.hashCode64() + file.getLastModificationTime().toMilliseconds();
    auto picture = juce::ImageCache::getFromHashCode(cacheKey);
    pictureNotice = {};
    if (!picture.isValid())
    {
        juce::String whyNot;
        picture = readThemePicture(file, whyNot);
        if (picture.isValid())
            juce::ImageCache::addImageToCache(picture, cacheKey);
        else
        {
            pictureNotice = "The picture of the theme \"" + name + "\" is not shown: " + whyNot + ".";
            pictureNoticeKey = file.getFullPathName() + "|" + juce::String(file.getSize()) + "|" +
                               juce::String(file.getLastModificationTime().toMilliseconds()) + "|" + whyNot;
        }
    }

    currentThemeName = name;
    themeImage = picture;
    if (save)
        writeThemeFile(name);
}

juce::String ThemeManager::takePictureNotice()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto notice = std::exchange(pictureNotice, {});
    if (notice.isEmpty() || !picturesToldAbout().insert(pictureNoticeKey).second)
        return {};
    return notice;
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
