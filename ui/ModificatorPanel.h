#pragma once

#include "ui/ModificatorPanelContent.h"

#include <memory>

class PluginModel;

/** A titled frame around one panel of the generator's side panel: a title bar (none when the
    title is empty) over a body in the panel colour, with the content inset 8 pixels. The content's
    height is asked at construction and again whenever the frame is told the width it is shown at.
    Message thread only.
*/
class ModificatorPanel : public juce::Component
{
public:
    /** Height of the title bar and where the content starts below it. */
    static constexpr int titleBarHeight = 22;
    static constexpr int contentTopWithTitle = 30;
    /** Inset of the content from the left, right and (without title) top edge. */
    static constexpr int contentInset = 8;
    /** Height a frame adds to its content, with and without a title. */
    static constexpr int extraHeightWithTitle = 38;
    static constexpr int extraHeightWithoutTitle = 16;
    static constexpr float titleFontHeight = 14.0f;
    /** Height the content is given when there is none. */
    static constexpr int defaultContentHeight = 10;

    /** A frame titled `title` (empty: no title bar) around `content` (owned; may be null), which
        is laid out for `widthForCalculation` minus twice the inset. */
    ModificatorPanel(PluginModel* pluginModel, const juce::String& title, int widthForCalculation,
                     ModificatorPanelContent* content);
    ~ModificatorPanel() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    /** Lays the content out for a frame `width` wide (the content gets `width` minus twice the
        inset) and takes the content's new height; call before asking getFrameHeight() for a frame
        of that width. */
    void setWidthForCalculation(int width);

    /** The height this frame needs: its content's plus the title bar and the insets. */
    int getFrameHeight() const;

    PluginModel* pluginModel;
    juce::String title;
    std::unique_ptr<ModificatorPanelContent> content;
    int contentHeight = defaultContentHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModificatorPanel)
};
