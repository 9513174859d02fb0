/*
 * Paints one tag as a button in one of three states and turns clicks into tag selection changes in
 * the generator model. The owner sets the selected and available flags through setFlags. Paint
 * reads those flags, and clicked toggles the tag's membership in the model's selected tags.
 */
#include "ui/TagLabel.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"

TagLabel::TagLabel(PluginModel* model, const juce::String& tagText)
    : juce::TextButton(tagText), pluginModel(model), generatorModel(GeneratorModel::of(*model)),
      tagColour(generatorModel->getTagColour(tagText)), tagTextColour(generatorModel->getTagTextColour(tagText)),
      tag(tagText)
{
}

TagLabel::~TagLabel() = default;

bool TagLabel::setFlags(bool isSelected, bool isAvailable)
{
    // Compares before assigning, so the caller can repaint only the labels whose state changed.
    const bool changed = isSelected != selected || isAvailable != available;
    selected = isSelected;
    available = isAvailable;
    setMouseCursor(available ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    return changed;
}

void TagLabel::clicked()
{
    // A greyed-out label ignores clicks. A selected one stays clickable so it can be deselected
    // even when it is no longer available.
    if (!available && !selected)
        return;
    generatorModel->selectTag(tag, !generatorModel->selectedTags.contains(tag));
}

void TagLabel::paint(juce::Graphics& g)
{
    const auto panelTag = pluginModel->getColourVariable("cModificatorPanelTag");
    juce::Colour text = juce::Colours::white;
    if (selected)
    {
        g.fillAll(tagColour);
        text = tagTextColour;
    }
    else if (available)
    {
        g.fillAll(panelTag.withAlpha((juce::uint8) 0xff));
        g.setColour(tagColour);
        g.fillRect(0, 0, availableBarWidth, getHeight());
    }
    else
    {
        g.fillAll(panelTag.withAlpha(greyedBackgroundAlpha));
        text = juce::Colours::white.withAlpha(greyedTextAlpha);
    }
    g.setColour(text);
    g.setFont(fontHeight);
    g.drawText(tag, getLocalBounds(), juce::Justification::centred, true);
}
