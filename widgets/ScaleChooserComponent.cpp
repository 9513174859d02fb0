/*
 * Two combo boxes mirror a ScaleModel: a root-note box and, unless the mode is rootNoteOnlyMode, a
 * scale box. A user choice goes straight to the model through onChange. The model's action
 * messages call showModel, which writes the selection back without notification, so the two
 * directions do not trigger each other. Item ids are model indices plus fixed offsets, added in
 * showModel and subtracted in onChange.
 */
#include "widgets/ScaleChooserComponent.h"

#include "core/ScaleModel.h"

bool ScaleChooserComponent::isOfferedScale(const juce::String& name)
{
    // A filtered name keeps its index in the model; only its menu item is left out.
    return name != "Melodic Minor" && name != "User defined";
}

bool ScaleChooserComponent::startsScaleGroup(const juce::String& name)
{
    // Each of these names opens a new group in the scale list, whether or not the name itself is
    // offered.
    return name == "User defined" || name == "Harmonic Minor" || name == "Ionian";
}

ScaleChooserComponent::ScaleChooserComponent(ScaleModel* model, int mode) : scaleModel(model), displayMode(mode)
{
    rootNoteBox.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(rootNoteBox);
    for (int note = 0; note < ScaleModel::numberOfPitchClasses; ++note)
        rootNoteBox.addItem(ScaleModel::getNoteName(note), note + rootNoteIdOffset);
    // The selected id minus the offset is the pitch class written to the model.
    rootNoteBox.onChange = [this] { scaleModel->setRootNote(rootNoteBox.getSelectedId() - rootNoteIdOffset); };

    scaleBox.setJustificationType(juce::Justification::centred);
    // In root-only mode the scale box is added but stays hidden, and resized gives it empty
    // bounds.
    scaleBox.setVisible(displayMode != rootNoteOnlyMode);
    addChildComponent(scaleBox);
    const auto& names = scaleModel->getScaleNames();
    bool lastWasSeparator = false;
    for (int i = 0; i < names.size(); ++i)
    {
        // A group that starts right after another one (its first name is not offered) gets one line.
        if (startsScaleGroup(names[i]) && !lastWasSeparator)
        {
            scaleBox.addSeparator();
            lastWasSeparator = true;
        }
        if (isOfferedScale(names[i]))
        {
            // Ids follow the model index, so skipped names leave gaps in the ids but keep the
            // index mapping exact.
            scaleBox.addItem(names[i], i + scaleIdOffset);
            lastWasSeparator = false;
        }
    }
    scaleBox.onChange = [this] { scaleModel->setScaleNumber(scaleBox.getSelectedId() - scaleIdOffset); };

    // Registers before the first showModel, so the boxes start from the model's current state.
    scaleModel->addActionListener(this);
    showModel();
}

ScaleChooserComponent::~ScaleChooserComponent()
{
    // The model must still exist when this component is destroyed.
    scaleModel->removeActionListener(this);
}

void ScaleChooserComponent::setScaleModel(ScaleModel* model)
{
    jassert(model != nullptr);
    // Null is also rejected in release builds; passing the current model again does nothing, so
    // the listener is never registered twice.
    if (model == nullptr || model == scaleModel)
        return;
    scaleModel->removeActionListener(this);
    scaleModel = model;
    scaleModel->addActionListener(this);
    showModel();
}

void ScaleChooserComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // In root-only mode the root box takes the full width.
    const int rootWidth = displayMode == rootNoteOnlyMode ? w : rootNoteBoxWidth;
    rootNoteBox.setBounds(0, 0, rootWidth, h);
    if (displayMode == rootNoteOnlyMode)
        scaleBox.setBounds(0, 0, 0, 0);
    else
        scaleBox.setBounds(rootWidth + boxGap, 0, w - rootWidth - boxGap, h);
}

void ScaleChooserComponent::actionListenerCallback(const juce::String&)
{
    showModel();
}

void ScaleChooserComponent::showModel()
{
    rootNoteBox.setSelectedId(scaleModel->getRootNote() + rootNoteIdOffset, juce::dontSendNotification);
    scaleBox.setSelectedId(scaleModel->getScaleNumber() + scaleIdOffset, juce::dontSendNotification);
}
