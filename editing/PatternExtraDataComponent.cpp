/*
 * Edits the extra options of one step. For each row of StepOptionTable there is a probability
 * slider from 0 to 100, and the effect rows also get a combo box of that row's items; every change
 * is written straight into the edited step under the row's key. One panel exists per plug-in
 * model, kept in a static map: it is made hidden on the model's full-screen component the first
 * time instance is asked for, and deleteInstance is what deletes it. setDisplayFromModel pulls the
 * step's values into the controls without notifications, so refreshing never writes back. OK keeps
 * the live edits, while Cancel and Escape put back the string held in extraDataOnOpen, and
 * copyString is shared by every panel.
 */
#include "editing/PatternExtraDataComponent.h"

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/StepData.h"

// Panels by model; the parent component does not delete them, so an entry lives until
// deleteInstance removes it.
juce::HashMap<PluginModel*, PatternExtraDataComponent*> PatternExtraDataComponent::_instances;
juce::String PatternExtraDataComponent::copyString;

namespace
{
    // Indices in optionLabels just past the table's rows, used for the three headings.
    constexpr int headingProbability = StepOptionTable::numberOfRows;
    constexpr int headingEffect = StepOptionTable::numberOfRows + 1;
    constexpr int headingNote = StepOptionTable::numberOfRows + 2;
}

void PatternExtraDataComponent::createInstanceIfNeeded(PluginModel* model)
{
    // Without a full-screen component no panel is made, and instance then returns null for that
    // model.
    if (model == nullptr || _instances.contains(model) || model->fullScreenComponent == nullptr)
        return;
    auto* panel = new PatternExtraDataComponent(model);
    panel->setBounds(initialX, initialY, panelWidth, panelHeight);
    // addChildComponent leaves the panel hidden until a caller shows it.
    model->fullScreenComponent->addChildComponent(panel);
    _instances.set(model, panel);
}

PatternExtraDataComponent* PatternExtraDataComponent::instance(PluginModel* model)
{
    if (model == nullptr)
        return nullptr;
    createInstanceIfNeeded(model);
    return _instances[model];
}

void PatternExtraDataComponent::hideInstance(PluginModel* model)
{
    if (auto* panel = instance(model))
        panel->setVisible(false);
}

void PatternExtraDataComponent::deleteInstance(PluginModel* model)
{
    if (model == nullptr || !_instances.contains(model))
        return;
    // The unique_ptr deletes the panel when the function returns, after its entry is already gone
    // from the map.
    std::unique_ptr<PatternExtraDataComponent> panel(_instances[model]);
    _instances.remove(model);
}

PatternExtraDataComponent::PatternExtraDataComponent(PluginModel* model) : pluginModel(model)
{
    // Escape triggers the same click as Cancel.
    cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));

    const auto& rows = StepOptionTable::rows();
    for (int row = 0; row < StepOptionTable::numberOfRows; ++row)
        optionLabels[(size_t) row].setText(rows[(size_t) row].label, juce::dontSendNotification);
    optionLabels[headingProbability].setText("Probability:", juce::dontSendNotification);
    optionLabels[headingEffect].setText("Effect:", juce::dontSendNotification);
    optionLabels[headingNote].setText("If step is a note:", juce::dontSendNotification);

    for (int row = 0; row < StepOptionTable::numberOfRows; ++row)
    {
        auto& slider = probabilitySliders[(size_t) row];
        slider.setRange(0.0, 100.0, 1.0);
        slider.setSliderStyle(juce::Slider::LinearBar);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour(juce::Slider::trackColourId, distinctColors[row]);
        // Captures the row so each slider writes only its own row's key.
        slider.onValueChange = [this, row] { rowChanged(row); };
    }

    for (int box = 0; box < numberOfEffectBoxes; ++box)
    {
        // Box index maps to table row by adding firstEffectRow; effectBoxOfRow reverses this.
        const int row = firstEffectRow + box;
        auto& comboBox = effectBoxes[(size_t) box];
        for (const auto& item : rows[(size_t) row].items)
        {
            // Table items with separatorId become separators rather than selectable items.
            if (item.id == StepOptionTable::separatorId)
                comboBox.addSeparator();
            else
                comboBox.addItem(item.text, item.id);
        }
        comboBox.setJustificationType(juce::Justification::centredLeft);
        comboBox.onChange = [this, row] { rowChanged(row); };
    }

    resetButton.onClick = [this] { resetOptions(); };
    copyButton.onClick = [this]
    {
        if (editedStep != nullptr)
            copyString = editedStep->getExtraDataString();
    };
    pasteButton.onClick = [this] { pasteOptions(); };
    // OK keeps what the controls already wrote and forgets the step and its saved string.
    okButton.onClick = [this]
    {
        setVisible(false);
        editedStep = nullptr;
        extraDataOnOpen.clear();
    };
    cancelButton.onClick = [this] { cancelEditing(); };

    for (auto* button : {&resetButton, &copyButton, &pasteButton, &okButton, &cancelButton})
        addAndMakeVisible(button);
    for (auto& label : optionLabels)
        addAndMakeVisible(label);
    for (auto& slider : probabilitySliders)
        addAndMakeVisible(slider);
    for (auto& box : effectBoxes)
        addAndMakeVisible(box);
}

PatternExtraDataComponent::~PatternExtraDataComponent() = default;

juce::ComboBox* PatternExtraDataComponent::effectBoxOfRow(int row)
{
    // Rows outside the effect range have no box; for row = firstEffectRow - 1, box is -1 and the
    // result is null.
    const int box = row - firstEffectRow;
    return juce::isPositiveAndBelow(box, numberOfEffectBoxes) ? &effectBoxes[(size_t) box] : nullptr;
}

void PatternExtraDataComponent::rowChanged(int row)
{
    if (editedStep == nullptr)
        return;
    const auto& tableRow = StepOptionTable::rows()[(size_t) row];
    // The stored list starts with the probability; a row with a box appends the selected id minus
    // effectIdOffset, so an unselected box (id 0) stores -effectIdOffset.
    juce::Array<int> values{(int) probabilitySliders[(size_t) row].getValue()};
    if (auto* box = effectBoxOfRow(row))
        values.add(box->getSelectedId() - StepOptionTable::effectIdOffset);
    editedStep->setExtraDataValue(tableRow.key, values);
}

void PatternExtraDataComponent::resetOptions()
{
    if (editedStep == nullptr)
        return;
    editedStep->clearExtraData();
    setDisplayFromModel();
}

void PatternExtraDataComponent::pasteOptions()
{
    if (editedStep == nullptr)
        return;
    // Clearing first means keys absent from the copied string don't survive the paste.
    editedStep->clearExtraData();
    editedStep->setExtraDataValuesFromString(copyString);
    setDisplayFromModel();
}

void PatternExtraDataComponent::visibilityChanged()
{
    if (isVisible())
        return;
    // Hiding the panel closes any open effect menu, which would otherwise stay on screen.
    for (auto& box : effectBoxes)
        if (box.isPopupActive())
            box.hidePopup();
}

void PatternExtraDataComponent::cancelEditing()
{
    // Hides even when no step is being edited; with a step, its extra data becomes the string
    // saved on opening.
    setVisible(false);
    if (editedStep == nullptr)
        return;
    editedStep->clearExtraData();
    editedStep->setExtraDataValuesFromString(extraDataOnOpen);
}

void PatternExtraDataComponent::setDisplayFromModel()
{
    // With product variant "2" the controls keep whatever they showed before.
    if (editedStep == nullptr || BuildFlavour::productVariant() == "2")
        return;
    const auto& rows = StepOptionTable::rows();
    for (int row = 0; row < StepOptionTable::numberOfRows; ++row)
    {
        const auto* entry = editedStep->getExtraDataValues(rows[(size_t) row].key);
        // A missing or empty entry shows as probability 0.
        const int probability = (entry != nullptr && !entry->isEmpty()) ? entry->getFirst() : 0;
        // dontSendNotification keeps rowChanged from firing and writing the shown value back into
        // the step.
        probabilitySliders[(size_t) row].setValue(probability, juce::dontSendNotification);
        if (auto* box = effectBoxOfRow(row))
        {
            // An id without an item leaves the box without a selection.
            const int id = StepOptionTable::itemIdForEntry(rows[(size_t) row], entry);
            box->setSelectedId(id, juce::dontSendNotification);
            if (StepOptionTable::itemText(rows[(size_t) row], id).isEmpty())
                box->setSelectedId(0, juce::dontSendNotification);
        }
    }
}

void PatternExtraDataComponent::paint(juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();
    // Falls back to black when the look and feel defines no window background.
    g.fillAll(lookAndFeel.isColourSpecified(juce::ResizableWindow::backgroundColourId)
                  ? lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId)
                  : juce::Colours::black);
    g.setColour(juce::Colour(0xff808080));
    g.drawRect(getLocalBounds(), 1);
}

void PatternExtraDataComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    constexpr int sliderX = 30, labelX = 192, boxX = 342, columnWidth = 150, rowHeight = 17;
    optionLabels[headingProbability].setBounds(sliderX, 14, columnWidth, rowHeight);
    optionLabels[headingEffect].setBounds(labelX, 14, columnWidth, rowHeight);
    optionLabels[headingNote].setBounds(sliderX, 82, 300, rowHeight);

    // Rows "-" and "#", then "r", "n", "v", "o", "s" and "m" under the note heading.
    const int rowY[StepOptionTable::numberOfRows] = {35, 56, 103, 124, 145, 166, 187, 208};
    for (int row = 0; row < StepOptionTable::numberOfRows; ++row)
    {
        probabilitySliders[(size_t) row].setBounds(sliderX, rowY[row], columnWidth, rowHeight);
        optionLabels[(size_t) row].setBounds(labelX, rowY[row], columnWidth, rowHeight);
        if (auto* box = effectBoxOfRow(row))
            box->setBounds(boxX, rowY[row] - 1, 120, 19);
    }

    // Buttons sit 38 pixels above the bottom; Cancel and OK are pinned to the right edge, OK
    // outermost.
    resetButton.setBounds(30, h - 38, 70, 28);
    copyButton.setBounds(108, h - 38, 70, 28);
    pasteButton.setBounds(180, h - 38, 70, 28);
    cancelButton.setBounds(w - 164, h - 38, 70, 28);
    okButton.setBounds(w - 92, h - 38, 70, 28);
}

// The panel ignores any message it is sent.
void PatternExtraDataComponent::actionListenerCallback(const juce::String&) {}
