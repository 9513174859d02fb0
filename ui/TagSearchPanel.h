#pragma once

#include "ui/ModificatorPanelContent.h"
#include "ui/TagLabel.h"

#include <map>

class GeneratorModel;
class PluginModel;

/** The side panel's "Search" panel: a search row (caption, text field, "Search", "Reset"), the
    number of patches found, and every tag of the library grouped by cluster, one TagLabel per
    tag and cluster. The labels are made once, for the tags and clusters known when the panel is
    built.

    A tag that two clusters list gets a label in each; every label is owned by one list and the
    maps only point into it, so each label is refreshed and freed exactly once. Message thread
    only.
*/
class TagSearchPanel : public ModificatorPanelContent
{
public:
    static constexpr int defaultWidthForCalculation = 100;
    static constexpr int defaultHeightCalculated = 100;
    static constexpr int searchRowHeight = 24;
    static constexpr int labelHeight = 16;
    /** Vertical steps of the tag layout. */
    static constexpr int firstClusterY = 6;
    static constexpr int captionOffset = 24;
    static constexpr int clusterAdvance = 45;
    static constexpr int rowAdvance = 21;
    static constexpr int labelLeft = 5;
    static constexpr int labelGap = 5;
    /** A label is as wide as its text in this font plus the padding. */
    static constexpr float labelFontHeight = 14.0f;
    static constexpr int labelPadding = 14;
    static constexpr juce::uint32 foundTextColour = 0xaaffffff;
    static constexpr float foundTextFontHeight = 12.0f;
    static constexpr juce::uint32 resetActiveColour = 0xff586c8c;

    explicit TagSearchPanel(PluginModel* pluginModel);
    ~TagSearchPanel() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    /** Lays the tags out for `width` (calculating only) when it differs from the stored width. */
    void setWidthForCalculation(int width) override;
    /** Shows the model's search text, found count, reset state and every label's flags, then
        takes the keyboard focus away from every component. */
    void setDisplayFromModel(const juce::String& message) override;
    int getHeightCalculated() override { return heightCalculated; }

    /** "Found: n of m", or empty when no patch is filtered out. */
    void setFoundPatchesText();
    /** Lays the cluster captions and tag labels out for `width`; with `calculateOnly` nothing is
        moved. Stores the height needed. */
    void positionTagElementsAndSetCalculatedHeight(bool calculateOnly, int width);
    /** The label width for `tag`. Any thread. */
    static int labelWidthFor(const juce::String& tag);

    /** Sends the search field's text to the model and lets go of the keyboard focus. */
    void commitSearchText();

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    int widthForCalculation = defaultWidthForCalculation;
    juce::Label searchCaption{{}, "Search:"};
    juce::Label foundText;
    juce::TextEditor searchField;
    juce::TextButton searchButton{"Search"};
    juce::TextButton resetButton{"Reset"};
    /** Cluster names in layout order (sorted ignoring case). */
    juce::StringArray clusterNames;
    /** Every caption and every tag label; the maps below point into these. */
    juce::OwnedArray<juce::Label> captions;
    juce::OwnedArray<TagLabel> labels;
    std::map<juce::String, juce::Label*> clusterCaptions;
    std::map<juce::String, juce::Array<TagLabel*>> clusterLabels;
    /** The first label of each tag. */
    std::map<juce::String, TagLabel*> tagLabels;
    int heightCalculated = defaultHeightCalculated;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TagSearchPanel)
};
