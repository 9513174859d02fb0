/*
 * Builds the tag panel once from the generator model's clusters and tags, then keeps it in step
 * with the model. The constructor makes one caption per cluster and one TagLabel per tag in that
 * cluster; the owned arrays hold them and the maps only point into them. The search field, Search
 * and Reset write into the model, and setDisplayFromModel reads the model back into the field, the
 * found count, the reset colour and each label's flags. Layout goes through
 * positionTagElementsAndSetCalculatedHeight, which only measures for setWidthForCalculation and
 * also places components for resized.
 */
#include "ui/TagSearchPanel.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"

#include <algorithm>

TagSearchPanel::TagSearchPanel(PluginModel* model) : pluginModel(model), generatorModel(GeneratorModel::of(*model))
{
    addAndMakeVisible(searchCaption);
    foundText.setColour(juce::Label::textColourId, juce::Colour(foundTextColour));
    foundText.setFont(foundTextFontHeight);
    foundText.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(foundText);

    searchField.onReturnKey = [this] { commitSearchText(); };
    addAndMakeVisible(searchField);
    // Reset empties the search text and clears the selected tags in the model; the field and
    // labels are not touched here.
    resetButton.onClick = [this]
    {
        generatorModel->setSearchString({});
        generatorModel->clearSelectedTags();
    };
    addAndMakeVisible(resetButton);
    searchButton.onClick = [this] { commitSearchText(); };
    addAndMakeVisible(searchButton);

    for (const auto& key : generatorModel->tagClusters.getAllKeys())
        clusterNames.add(key);
    // Sorting with true ignores case, so clusters and tags appear in case-insensitive alphabetical
    // order.
    clusterNames.sort(true);
    auto tags = generatorModel->allTags;
    tags.sort(true);

    for (const auto& cluster : clusterNames)
    {
        auto* caption = captions.add(new juce::Label("title" + cluster, cluster.trim() + ":"));
        addAndMakeVisible(caption);
        clusterCaptions[cluster] = caption;
        auto& inCluster = clusterLabels[cluster];
        for (const auto& tag : tags)
        {
            if (!generatorModel->isTagPartOfCluster(tag, cluster))
                continue;
            auto* label = labels.add(new TagLabel(pluginModel, tag));
            label->setFlags(generatorModel->selectedTags.contains(tag), generatorModel->availableTags.contains(tag));
            addAndMakeVisible(label);
            inCluster.add(label);
            // emplace keeps an existing entry, so for a tag in several clusters tagLabels points
            // at the label made first.
            tagLabels.emplace(tag, label);
        }
    }

    setWantsKeyboardFocus(true);
    setDisplayFromModel({});
}

// The maps are emptied before the owning arrays delete the components, so no map is left holding a
// pointer to a deleted label.
TagSearchPanel::~TagSearchPanel()
{
    clusterLabels.clear();
    tagLabels.clear();
    clusterCaptions.clear();
    labels.clear();
    captions.clear();
}

void TagSearchPanel::commitSearchText()
{
    generatorModel->setSearchString(searchField.getText());
    juce::Component::unfocusAllComponents();
}

int TagSearchPanel::labelWidthFor(const juce::String& tag)
{
    return (int) (juce::Font(labelFontHeight).getStringWidthFloat(tag) + (float) labelPadding);
}

void TagSearchPanel::resized()
{
    const int w = getWidth();
    searchCaption.setBounds(0, 0, 50, searchRowHeight);
    searchField.setBounds(52, 0, w - 159, searchRowHeight);
    searchButton.setBounds(w - 103, 0, 52, searchRowHeight);
    resetButton.setBounds(w - 47, 0, 47, searchRowHeight);
    foundText.setBounds(w - 103, 26, 103, 15);
    positionTagElementsAndSetCalculatedHeight(false, widthForCalculation);
}

void TagSearchPanel::setWidthForCalculation(int width)
{
    // An unchanged width skips the pass. The stored width is updated after measuring, and resized
    // lays out with it.
    if (width == widthForCalculation)
        return;
    positionTagElementsAndSetCalculatedHeight(true, width);
    widthForCalculation = width;
}

void TagSearchPanel::positionTagElementsAndSetCalculatedHeight(bool calculateOnly, int width)
{
    int y = firstClusterY;
    for (const auto& cluster : clusterNames)
    {
        const auto caption = clusterCaptions.find(cluster);
        if (caption == clusterCaptions.end())
            continue;
        if (!calculateOnly)
            caption->second->setBounds(0, y + captionOffset, width, labelHeight);
        y += clusterAdvance;
        int x = labelLeft;
        for (auto* label : clusterLabels[cluster])
        {
            const int tw = labelWidthFor(label->tag);
            // Wraps when the label plus its gap would pass the width. For example, with width 100
            // and x 60, a 40 px label needs 105, so it starts a new row at x 5, 21 px lower.
            if (width < x + tw + labelGap)
            {
                y += rowAdvance;
                x = labelLeft;
            }
            // Only a label wider than a whole row can still reach past the edge: it is shortened
            // to the row and shows its text with an ellipsis.
            if (!calculateOnly)
                label->setBounds(x, y, std::max(0, std::min(tw, width - x - labelGap)), labelHeight);
            x += tw + labelGap;
        }
    }
    // The height is the top of the last row plus one search row height, leaving room below the
    // final labels.
    heightCalculated = y + searchRowHeight;
}

void TagSearchPanel::setFoundPatchesText()
{
    const int found = generatorModel->getAvailablePatchModels().size();
    const int all = generatorModel->patchModels.size();
    // For example, 12 of 12 shows nothing, while 3 of 12 shows "Found: 3 of 12".
    foundText.setText(found == all ? juce::String() : "Found: " + juce::String(found) + " of " + juce::String(all),
                      juce::dontSendNotification);
}

void TagSearchPanel::setDisplayFromModel(const juce::String&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    searchField.setText(generatorModel->searchString, juce::dontSendNotification);
    setFoundPatchesText();

    if (generatorModel->searchString.isNotEmpty() || !generatorModel->selectedTags.isEmpty())
        resetButton.setColour(juce::TextButton::buttonColourId, juce::Colour(resetActiveColour));
    else
        resetButton.removeColour(juce::TextButton::buttonColourId);

    for (auto* label : labels)
        if (label->setFlags(generatorModel->selectedTags.contains(label->tag),
                            generatorModel->availableTags.contains(label->tag)))
            label->repaint();

    juce::Component::unfocusAllComponents();
}
