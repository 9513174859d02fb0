/*
 * Builds and lays out one patch tile. The constructor creates the name label, the MIDI drag
 * handle, a hidden busy bar and one tag label per patch tag, then registers with the patch so
 * every patch message reruns setDisplayFromModel. resized anchors the fixed parts to the right
 * edge, measures each tag, counts the rows they wrap into and picks a TagRowLayout for that count
 * before placing them. paint draws the box, its shadow, the active marker and, in developer mode,
 * part of the script. The patch must outlive the tile, because the destructor still calls into it.
 */
#include "ui/PatchComponent.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "ui/PatchDeveloperMenu.h"

#include <algorithm>

// Returns {firstRowY, tagHeight, rowGap, nameLabelRaise}. More rows start higher and sit closer so
// they fit inside the tile, and from three rows on the name label's top is raised. Counts of 1 or
// less take the one-row layout, and 4 or more share the last one.
PatchComponent::TagRowLayout PatchComponent::tagRowLayoutFor(int rows)
{
    if (rows <= 1)
        return {37, 13, 4, 0};
    if (rows == 2)
        return {36, 13, 4, 0};
    if (rows == 3)
        return {30, 12, 2, 6};
    return {23, 12, 2, 13};
}

int PatchComponent::tagWidthFor(const juce::String& tag)
{
    // Truncates toward zero. For example, a text width of 40.6 plus padding 14 gives 54.
    return (int) (juce::Font(tagFontHeight).getStringWidthFloat(tag) + (float) tagPadding);
}

int PatchComponent::countTagRows(const juce::Array<int>& tagWidths, int rightLimit)
{
    int rows = 1;
    int x = tagLeft;
    // Example with rightLimit 200 and widths 100 and 80: the first tag ends at 123 and x becomes
    // 128. Then 128 + 80 = 208 > 200 opens a second row, so the result is 2.
    for (int width : tagWidths)
    {
        // A tag that does not fit starts a new row, even when the current row is still empty.
        if (x + width > rightLimit)
        {
            ++rows;
            x = tagLeft;
        }
        x += width + tagGap;
    }
    return rows;
}

PatchComponent::PatchComponent(PluginModel* model, PatchModel* patch)
    : pluginModel(model), generatorModel(GeneratorModel::of(*model)), patchModel(patch)
{
    nameLabel.setText(patch->name, juce::dontSendNotification);
    // The label lets clicks through so a press on the name still reaches mouseDown and makes the
    // patch active.
    nameLabel.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(nameLabel);

    dragHandle = std::make_unique<PatchModelMidiDragDropComponent>(patch);
    dragHandle->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible(*dragHandle);

    progressBar.setPercentageDisplay(false);
    progressBar.setColour(juce::ProgressBar::foregroundColourId, pluginModel->getColourVariable("cProgressBar"));
    // Added hidden; only setDisplayFromModel makes it visible.
    addChildComponent(progressBar);

    // tagLabels owns each label; its colour comes from the generator's colour for that tag.
    for (const auto& tag : patch->tags)
        addAndMakeVisible(tagLabels.add(new PatchTagLabel(tag, juce::Colour(generatorModel->getTagColour(tag)))));

    // Registers first and then syncs at once, so the tile starts in the patch's current state.
    patchModel->addActionListener(this);
    setDisplayFromModel();
}

PatchComponent::~PatchComponent()
{
    // Stops patch messages before the children they refresh are destroyed.
    patchModel->removeActionListener(this);
    dragHandle.reset();
    tagLabels.clear();
}

void PatchComponent::setDisplayFromModel()
{
    // Rendered data enables dragging and hides the bar. Otherwise the handle is disabled, so it
    // draws "(calculating)", and the bar shows only while isShowing is set.
    if (patchModel->isDataGenerated.load())
    {
        dragHandle->setEnabled(true);
        progressBar.setVisible(false);
    }
    else
    {
        dragHandle->setEnabled(false);
        progressBar.setVisible(patchModel->isShowing.load());
    }
}

void PatchComponent::actionListenerCallback(const juce::String&)
{
    setDisplayFromModel();
}

void PatchComponent::resized()
{
    // Excludes the shadow strip and clamps at 0. Everything else is placed relative to this right
    // edge.
    const int w = std::max(getWidth() - shadowRoom, 0);
    const int h = getHeight();
    nameLabel.setBounds(18, 10, w - 168, 20);

    // The handle is at least 48 high and centred vertically. At h = 85 it is 58 high starting at y
    // = 13.
    const int handleHeight = std::max(h - 27, 48);
    const int handleTop = h / 2 - handleHeight / 2;
    dragHandle->setBounds(w - 140, handleTop, 130, handleHeight);
    // Sits 1 pixel below the handle. With h = 85 it spans y 72 to 78.
    progressBar.setBounds(w - 138, handleTop + handleHeight + 1, 126, 6);

    if (tagLabels.isEmpty())
        return;
    // Tags stop 12 pixels left of the handle, which starts at w - 140.
    const int rightLimit = w - 152;
    juce::Array<int> widths;
    for (auto* label : tagLabels)
        widths.add(tagWidthFor(label->tagText));
    // The placement loop below must wrap exactly like countTagRows, or the layout chosen here
    // would not match the rows actually used.
    const auto layout = tagRowLayoutFor(countTagRows(widths, rightLimit));
    // The top moves up while the bottom stays. The bounds were reset at the top of resized, so the
    // raise never adds up over repeated calls.
    if (layout.nameLabelRaise > 0)
        nameLabel.setBounds(nameLabel.getBounds().withTop(nameLabel.getY() - layout.nameLabelRaise));

    int x = tagLeft;
    int y = layout.firstRowY;
    for (int i = 0; i < tagLabels.size(); ++i)
    {
        if (x + widths[i] > rightLimit)
        {
            y += layout.tagHeight + layout.rowGap;
            x = tagLeft;
        }
        // Rows below the tile are left out.
        if (y < h)
            tagLabels[i]->setBounds(x, y, widths[i], layout.tagHeight);
        // x advances even for a tag that was not placed, so the wrapping matches countTagRows.
        x += widths[i] + tagGap;
    }
}

void PatchComponent::paint(juce::Graphics& g)
{
    const float W = (float) std::max(getWidth() - shadowRoom, 0);
    const float H = (float) getHeight();

    double alpha = pluginModel->getDoubleVariable("patchBackgroundAlpha");
    // Only an alpha of exactly 0 is replaced, giving an opaque box; every other value is used as
    // is.
    if (alpha == 0.0)
        alpha = 1.0;
    const auto background = pluginModel->getColourVariable("cPatchBackground");
    const auto base = background.withAlpha((float) alpha);
    const auto light = background.brighter(lightening).withAlpha((float) alpha);

    // Horizontal gradient from the base colour to its lightened copy at the right edge.
    g.setGradientFill(juce::ColourGradient(base, 0.0f, 0.0f, light, W, 0.0f, false));
    g.fillRoundedRectangle(0.0f, 0.0f, W, H, cornerRadius);

    g.setColour(pluginModel->getColourVariable("cPatchLine"));
    // Inset by half the 1.5 stroke so the outline stays inside the box.
    g.drawRoundedRectangle(0.75f, 0.75f, W - 1.5f, H - 1.5f, cornerRadius, 1.5f);

    // An inner ring with a vertical gradient, inset a further 0.6.
    g.setGradientFill(juce::ColourGradient(base, 0.0f, 1.35f, light, 0.0f, H - 2.7f, false));
    g.drawRoundedRectangle(1.35f, 1.35f, W - 2.7f, H - 2.7f, cornerRadius, 1.2f);

    // The shadow starts just inside the box's right edge and fades to transparent rightwards into
    // the strip kept free by shadowRoom.
    const int shadowX = (int) (W - 1.35f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(shadowAlpha), (float) shadowX, 0.0f,
                                           juce::Colours::transparentBlack, (float) (shadowX + shadowWidth), 0.0f,
                                           false));
    g.fillRect(shadowX, 3, shadowWidth, (int) (H - 5.7f));

    // Compares pointers, so only the tile of the very patch object marked active draws the marker.
    if (generatorModel->activePatchModel.load() == patchModel)
    {
        g.setColour(pluginModel->getColourVariable("cActivePatchMarker"));
        g.fillRect(1, 2, 4, getHeight() - 4);
    }

    if (pluginModel->devMode)
    {
        const auto& script = patchModel->script;
        // Without the marker an empty string is drawn. With it, the text from the marker on is
        // clipped into a 130-pixel box with an ellipsis.
        const int start = script.indexOf(containerStartMarker);
        g.setFont(scriptFontHeight);
        g.setColour(juce::Colours::white.withAlpha(scriptTextAlpha));
        g.drawText(start >= 0 ? script.substring(start) : juce::String(), getWidth() - 140, 71, 130, 11,
                   juce::Justification::centredLeft, true);
    }
}

void PatchComponent::mouseDown(const juce::MouseEvent& event)
{
    // Runs on every click, in any mode. The repaint shows this tile's marker.
    generatorModel->setActivePatchModel(patchModel);
    repaint();
    if (!pluginModel->devMode)
        return;
    // Any menu still open is closed before a right click opens a new one.
    juce::PopupMenu::dismissAllActiveMenus();
    if (event.mods.isRightButtonDown())
        PatchDeveloperMenu::show(pluginModel, generatorModel, patchModel, *this);
}
