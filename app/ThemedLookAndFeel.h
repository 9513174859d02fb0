#pragma once

/** The open editor's look and feel as far as the plug-in model uses it: its theme.

    Seam: the editor's look and feel (PluginLookAndFeel, with its ThemeManager) implements it and
    sets itself as the model's `lookAndFeel` while the editor exists.
*/
class ThemedLookAndFeel
{
public:
    virtual ~ThemedLookAndFeel() = default;

    /** Reads "theme.xml" in the settings folder and applies the theme named there. Returns true
        when a theme name was found. Message thread.
    */
    virtual bool setThemeFromSettings() = 0;
};
