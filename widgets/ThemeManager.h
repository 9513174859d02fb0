#pragma once

#include <juce_graphics/juce_graphics.h>

/** The theme: a background picture the user chooses, a PNG file in the product's "themes" folder
    named by its file name without extension. Keeps the list of available themes, the current one
    and its picture, and stores the choice in "theme.xml" in the settings folder so that every
    window and every instance starts with the same theme.

    Message thread only (or a thread that holds it, as an instance built on a host's thread does).
*/
class ThemeManager
{
public:
    /** The name of the current theme while no theme picture is in use. */
    static constexpr const char* noThemeName = "noTheme";
    /** The theme chosen when the user has made no choice yet. */
    static constexpr const char* standardThemeName = "Standard";
    /** The file in the settings folder that keeps the choice. */
    static constexpr const char* themeFileName = "theme.xml";
    /** Its root element and the attribute that holds the name. */
    static constexpr const char* themeElementName = "theme";
    static constexpr const char* themeNameAttribute = "themeName";
    /** Largest theme settings file read, in bytes (it holds one short element). */
    static constexpr size_t maxThemeFileBytes = 64 * 1024;

    /** Points the manager at the product's "themes" and "settings" folders; no theme yet. */
    ThemeManager();

    /** Lists the themes and applies the saved one, or "Standard" (saved) when nothing was saved.
        Called once by the look and feel that owns the manager. */
    void setUp();

    /** Applies the theme `name` when its picture lies directly in the themes folder (not as a
        folder) and the name is a plain file name (no path separator, not "." or ".."); with
        `save` the choice is written to "theme.xml". A refused or missing theme changes nothing
        and writes nothing. A picture that cannot be read or decoded, or is larger than
        `PictureDecoder::maxShownPixels`, still makes the theme current, without picture; the
        notice saying so waits in `takePictureNotice`. */
    void setTheme(const juce::String& name, bool save);

    /** Reads "theme.xml" and applies the theme named there without saving. Returns false when the
        file is missing, does not parse or names no theme; true otherwise, also when that theme's
        picture is missing. */
    bool setThemeFromSettings();

    /** Rebuilds the list of themes: the names of all PNG files in the themes folder and its
        sub-folders, in the order the folder search returns them. */
    void scanThemeNames();

    /** True for a name that may become a file name in the themes folder. Any thread. */
    static bool isPlainThemeName(const juce::String& name);

    const juce::File& getThemesFolder() const { return themesFolder; }
    const juce::File& getSettingsFolder() const { return settingsFolder; }
    const juce::String& getCurrentThemeName() const { return currentThemeName; }
    /** The picture of the current theme; invalid when none is in use or it could not be read. */
    const juce::Image& getThemeImage() const { return themeImage; }
    const juce::StringArray& getThemeNames() const { return themeNames; }

    /** Why the picture of the theme last applied is not shown (what the picture is and why), once:
        "" when it is shown, after the notice was taken, and when this picture (its file as it is
        now) was told about before in this process, by any manager. */
    juce::String takePictureNotice();

private:
    void writeThemeFile(const juce::String& name) const;

    juce::File themesFolder;
    juce::File settingsFolder;
    juce::String currentThemeName{noThemeName};
    juce::Image themeImage;
    juce::StringArray themeNames;
    juce::String pictureNotice;
    juce::String pictureNoticeKey;
};
