#pragma once

#include <juce_core/juce_core.h>

/** The open editor's look and feel as far as the plug-in model uses it: its theme.

    Seam: the editor's look and feel (PluginLookAndFeel, with its ThemeManager) implements it and
    sets itself as the model's `lookAndFeel` while the editor exists.
*/
class ThemedLookAndFeel
{
public:
    /** The title of the notice that the theme's picture is not shown. */
    static constexpr const char* themePictureNoticeTitle = "Theme picture not shown";

    virtual ~ThemedLookAndFeel() = default;

    /** Reads "theme.xml" in the settings folder and applies the theme named there. Returns true
        when a theme name was found. Message thread.
    */
    virtual bool setThemeFromSettings() = 0;

    /** Why the current theme's picture is not shown, when the user has not been told yet; ""
        otherwise. Message thread.
    */
    virtual juce::String takeThemePictureNotice() { return {}; }
};
