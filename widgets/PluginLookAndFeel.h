#pragma once

#include "app/ThemedLookAndFeel.h"
#include "widgets/ThemeManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The dark appearance of every window, dialog, menu and control of the plug-in: a fixed palette
    on the framework's colour ids and its own drawing of scroll bars, buttons, popup menu
    separators, combo boxes, labels, sliders, tooltips, the file browser and property panels.
    Everything not drawn here is the framework's version-4 look.

    Each editor owns one, which carries the theme; while any plug-in window is open, one more
    without a theme is the process-wide default (the windows of the framework's own outside the
    plug-in windows: choosers, progress windows, the Standalone's frame). Message thread only.
*/
class PluginLookAndFeel : public juce::LookAndFeel_V4, public ThemedLookAndFeel
{
public:
    /** Palette entries that are no framework colour id. */
    static constexpr juce::uint32 windowBackground = 0xff3a3a3a;
    static constexpr juce::uint32 darkField = 0xff303030;
    static constexpr juce::uint32 controlFace = 0xff4e4e4e;
    static constexpr juce::uint32 accent = 0xff20828a;
    static constexpr juce::uint32 outline = 0xff1c1c1c;
    static constexpr juce::uint32 disabledButtonFace = 0xff303030;
    static constexpr juce::uint32 popupSeparator = 0xff5a5a5a;

    /** Whether the look carries the theme. */
    enum class Theme
    {
        saved,
        none
    };

    /** Sets up the palette and, with `Theme::saved`, the theme (the saved one, else "Standard"). */
    explicit PluginLookAndFeel(Theme theme = Theme::saved);
    ~PluginLookAndFeel() override;

    /** Re-reads "theme.xml" and applies the theme named there. */
    bool setThemeFromSettings() override { return themeManager.setThemeFromSettings(); }
    juce::String takeThemePictureNotice() override { return themeManager.takePictureNotice(); }

    ThemeManager& getThemeManager() { return themeManager; }

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                       int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                              bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    const juce::Drawable* getDefaultFolderImage() override;
    void layoutFileBrowserComponent(juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                    juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                    juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                          float endAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Rectangle<int> getPropertyComponentContentPosition(juce::PropertyComponent&) override;

    /** The tooltip text laid out in a bold 13 px font, wrapped at 390 px with balanced lines. */
    static juce::TextLayout layoutTooltipText(const juce::String& text, juce::Colour colour);

private:
    std::unique_ptr<juce::Drawable> folderImage;
    ThemeManager themeManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginLookAndFeel)
};
