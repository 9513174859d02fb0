/*
 * Wraps a content component in a titled frame that owns it and places it using the inset
 * constants. The frame's height comes from the content's height at the width last passed to
 * setWidthForCalculation.
 */
#include "ui/ModificatorPanel.h"

#include "app/PluginModel.h"

ModificatorPanel::ModificatorPanel(PluginModel* model, const juce::String& panelTitle, int width,
                                   ModificatorPanelContent* panelContent)
    : pluginModel(model), title(panelTitle), content(panelContent)
{
    setWidthForCalculation(width);
    if (content != nullptr)
        addAndMakeVisible(*content);
    setWantsKeyboardFocus(true);
    // The first refresh passes an empty message, as ModificatorPanelContent expects.
    if (content != nullptr)
        content->setDisplayFromModel({});
}

ModificatorPanel::~ModificatorPanel() = default;

void ModificatorPanel::setWidthForCalculation(int width)
{
    if (content == nullptr)
        return;
    content->setWidthForCalculation(width - 2 * contentInset);
    contentHeight = content->getHeightCalculated();
}

int ModificatorPanel::getFrameHeight() const
{
    // Example: content 50 pixels high needs 88 with a title (30 above, 8 below) and 66 without (8
    // above and 8 below).
    return contentHeight + (title.isEmpty() ? extraHeightWithoutTitle : extraHeightWithTitle);
}

void ModificatorPanel::resized()
{
    if (content == nullptr)
        return;
    const int top = title.isEmpty() ? contentInset : contentTopWithTitle;
    // Uses the stored height, so a new width shows up only after setWidthForCalculation has run
    // for it.
    content->setBounds(contentInset, top, getWidth() - 2 * contentInset, contentHeight);
}

void ModificatorPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    int top = 0;
    if (title.isNotEmpty())
    {
        g.setColour(pluginModel->getColourVariable("cModificatorPanelTitleBar"));
        g.fillRect(0, 0, w, titleBarHeight);
        g.setColour(juce::Colours::white);
        g.setFont(titleFontHeight);
        g.drawText(title, 0, 0, w, titleBarHeight, juce::Justification::centred, true);
        g.setColour(pluginModel->getColourVariable("cModificatorPanelTitleBarLine"));
        g.fillRect(0, titleBarHeight - 1, w, 1);
        top = titleBarHeight;
    }
    g.setColour(pluginModel->getColourVariable("cModificatorPanel"));
    g.fillRect(0, top, w, getHeight() - top);
}
