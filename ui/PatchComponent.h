#pragma once

#include "ui/PatchModelMidiDragDropComponent.h"
#include "ui/PatchTagLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GeneratorModel;
class PatchModel;
class PluginModel;

/** One tile of the patch list: the patch's name and tags, its MIDI drag handle, a busy bar while
    the patch is rendered, and a marker when it is the active patch. A click makes its patch the
    active one; in developer mode a right click opens the developer menu and the tile shows the
    patch's script. The name and tags are those of the patch when the tile was made. Message
    thread only.
*/
class PatchComponent : public juce::Component, public juce::ActionListener
{
public:
    static constexpr int tileWidth = 472;
    static constexpr int tileHeight = 85;
    /** Room kept free at the tile's right edge for the shadow. */
    static constexpr int shadowRoom = 4;
    static constexpr float cornerRadius = 3.0f;
    /** How much lighter the box gets towards its right edge. */
    static constexpr float lightening = 0.072f;
    static constexpr juce::uint8 shadowAlpha = 0x33;
    static constexpr int shadowWidth = 6;
    static constexpr juce::uint8 scriptTextAlpha = 0xb3;
    static constexpr float scriptFontHeight = 12.0f;
    static constexpr float tagFontHeight = 14.0f;
    static constexpr int tagPadding = 14;
    static constexpr int tagLeft = 23;
    static constexpr int tagGap = 5;
    /** The text-container start marker from which the script is shown in developer mode. */
    static constexpr const char* containerStartMarker = "odxs";

    /** How the tag rows are laid out for a number of rows. */
    struct TagRowLayout
    {
        int firstRowY;
        int tagHeight;
        int rowGap;
        /** How far the name label's top edge moves up (its bottom stays). */
        int nameLabelRaise;
    };
    /** The layout for `rows` rows (1 or more). Any thread. */
    static TagRowLayout tagRowLayoutFor(int rows);
    /** The width of a tag label for `tag`. Any thread. */
    static int tagWidthFor(const juce::String& tag);
    /** How many rows `tagWidths` need between the left edge and `rightLimit`. Any thread. */
    static int countTagRows(const juce::Array<int>& tagWidths, int rightLimit);

    PatchComponent(PluginModel* pluginModel, PatchModel* patch);
    ~PatchComponent() override;

    void mouseEnter(const juce::MouseEvent&) override {}
    /** Makes the patch active; in developer mode closes open menus and, for the right button,
        opens the developer menu. */
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override {}
    void paint(juce::Graphics&) override;
    void resized() override;
    /** Every message of the patch refreshes the tile. */
    void actionListenerCallback(const juce::String& message) override;

    /** Enables the drag handle once the patch is rendered; until then shows the busy bar while
        the patch is showing. */
    void setDisplayFromModel();

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    PatchModel* patchModel;
    juce::Label nameLabel;
    std::unique_ptr<PatchModelMidiDragDropComponent> dragHandle;
    juce::OwnedArray<PatchTagLabel> tagLabels;
    /** Outside 0..1: the look and feel draws a busy bar. */
    double progressValue = 2.0;
    juce::ProgressBar progressBar{progressValue};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchComponent)
};
