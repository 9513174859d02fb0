#include "editing/MidiConverterComponent.h"

#include "app/FileDialogs.h"
#include "app/LateAnswer.h"
#include "app/MidiConverterModel.h"
#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "core/BuildFlavour.h"
#include "persistence/LoadSave.h"

namespace
{
    MidiConverterModel* converterOf(PluginModel* model)
    {
        auto* converter = dynamic_cast<MidiConverterModel*>(model->midiConverterModel.get());
        jassert(converter != nullptr);
        return converter;
    }
}

bool MidiConverterComponent::isConverterFlavour()
{
    return BuildFlavour::productVariant() == "3";
}

MidiConverterComponent::MidiConverterComponent(PluginModel* model, int windowMode)
    : pluginModel(model), converterModel(converterOf(model)), mode(windowMode),
      pianoRoll(converterOf(model), windowMode == 1 ? model : nullptr)
{
    converterModel->addActionListener(this);
    // The overlay writes into a pattern of the instance's state; the main view of the converter
    // flavour holds nothing of it.
    if (mode == 1)
        pluginModel->addStateCopyView(this);
    addAndMakeVisible(pianoRoll);

    exportButton.onClick = [this]
    {
        if (isConverterFlavour())
            converterModel->exportCurrentPatternString(true);
        else
        {
            converterModel->exportCurrentPatternString(false);
            end();
        }
    };
    if (mode == 1)
        exportButton.setButtonText("Import");
    addAndMakeVisible(exportButton);

    cancelImportButton.onClick = [this] { doCancel(); };
    addChildComponent(cancelImportButton);
    cancelImportButton.setVisible(mode == 1);

    resetGroupsButton.onClick = [this] { converterModel->resetAllNotes(); };
    selectAllButton.onClick = [this] { converterModel->selectAllNotes(); };
    openMidiFileButton.onClick = [this] { openMidiFile(); };
    addAndMakeVisible(resetGroupsButton);
    addAndMakeVisible(selectAllButton);
    addAndMakeVisible(openMidiFileButton);

    for (int i = 0; i < numberOfGroupButtons; ++i)
    {
        auto* button = groupButtons.add(new juce::TextButton());
        button->onClick = [this, i] { converterModel->setCurrentGroupId(i); };
        button->setColour(juce::TextButton::buttonColourId, MidiEditorComponent::groupColours[i]);
        addChildComponent(button);
        button->setVisible(mode == 0);
    }

    const std::pair<const char*, int> octaves[] = {
        {"Octave: +2", 102}, {"Octave: +1", 101}, {"Octave: 0", 100}, {"Octave: -1", 99}, {"Octave: -2", 98}};
    for (auto& [text, id] : octaves)
        groupOctaveBox.addItem(text, id);
    const std::pair<const char*, int> repeats[] = {
        {"Repeat: Normal", 100}, {"Repeat: Stop", 99}, {"Repeat: Forever", 98}};
    for (auto& [text, id] : repeats)
        groupRepeatBox.addItem(text, id);
    const char* modes[] = {
        "Mode: Input notes",       "Mode: All input notes together", "Mode: Scale",
        "Mode: Scale (safe)",      "Mode: Input notes + scale",      "Mode: Input notes + scale (safe)",
        "Mode: Bass note + scale", "Mode: Bass note + scale (safe)"};
    for (int i = 0; i < 8; ++i)
        groupModeBox.addItem(modes[i], boxIdOffset + 1 + i);

    groupOctaveBox.onChange = [this]
    {
        converterModel->groups[converterModel->currentGroupId]->setGroupOctave(groupOctaveBox.getSelectedId() -
                                                                               boxIdOffset);
    };
    groupRepeatBox.onChange = [this]
    {
        converterModel->groups[converterModel->currentGroupId]->setGroupRunMode(groupRepeatBox.getSelectedId() -
                                                                                boxIdOffset);
    };
    groupModeBox.onChange = [this]
    {
        converterModel->groups[converterModel->currentGroupId]->setGroupInputMode(groupModeBox.getSelectedId() -
                                                                                  boxIdOffset);
    };
    for (auto* box : {&groupModeBox, &groupOctaveBox, &groupRepeatBox})
    {
        box->setJustificationType(juce::Justification::centred);
        addChildComponent(box);
        box->setVisible(mode == 0);
    }
}

MidiConverterComponent::~MidiConverterComponent()
{
    pluginModel->removeStateCopyView(this);
    converterModel->removeActionListener(this);
    groupButtons.clear();
}

void MidiConverterComponent::setDisplayFromModel()
{
    for (int i = 0; i < groupButtons.size(); ++i)
    {
        const juce::String text = i == converterModel->currentGroupId ? "x" : "";
        if (groupButtons[i]->getButtonText() != text)
            groupButtons[i]->setButtonText(text);
    }

    const auto* group = converterModel->groups[converterModel->currentGroupId];
    groupModeBox.setSelectedId(group->inputMode + boxIdOffset, juce::dontSendNotification);
    groupRepeatBox.setSelectedId(group->runMode + boxIdOffset, juce::dontSendNotification);
    groupOctaveBox.setSelectedId(group->octave + boxIdOffset, juce::dontSendNotification);

    pianoRoll.takeValuesFromModel();
    pianoRoll.repaint();

    // Only while the window is open: a message queued by the last edit may arrive after "Cancel"
    // or "Import" closed it, and must not overwrite the pattern then.
    if (!isConverterFlavour() && isVisible())
        converterModel->setPatternModelToCurrentState();
}

void MidiConverterComponent::actionListenerCallback(const juce::String&)
{
    // One refresh for the messages of one action. A note's or a group's message reaches the
    // window a turn of the message loop after the model's own (the model passes it on), so the
    // refresh waits a turn more than the first message needs.
    if (turnsBeforeRefresh > 0)
        return;
    turnsBeforeRefresh = 2;
    triggerAsyncUpdate();
}

void MidiConverterComponent::handleAsyncUpdate()
{
    if (--turnsBeforeRefresh > 0)
    {
        triggerAsyncUpdate();
        return;
    }
    setDisplayFromModel();
}

void MidiConverterComponent::doCancel()
{
    if (isConverterFlavour())
        return;
    if (converterModel->targetPatternModel != nullptr && converterModel->patternStringOnOpen.isNotEmpty())
        converterModel->targetPatternModel->setFromPatternString(converterModel->patternStringOnOpen);
    end();
}

void MidiConverterComponent::endForHostRestore()
{
    // The model has let go of the pattern the overlay wrote into.
    end();
}

void MidiConverterComponent::end()
{
    // The overlay goes with its chooser and the piano roll's note menu: an answer after it would
    // act on notes no longer shown.
    fileChooser.reset();
    PopupMenus::get().closeMenusOpenedIn(*this);
    setVisible(false);
}

void MidiConverterComponent::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void MidiConverterComponent::resized()
{
    const int w = std::max(getWidth() - 20, 0);
    const int h = std::max(getHeight() - 20, 0);
    int anchor = w - 70;
    if (cancelImportButton.isVisible())
        anchor = w - 155;

    // The group boxes sit in the bottom row after the group buttons; the other buttons line up
    // from the right. A window narrower than about 1100 px has no room for both in one row, so
    // there the buttons take a row of their own above the boxes and the piano roll gives it up.
    const int x5 = 10 + 34 * 5;
    const bool buttonsAbove = mode == 0 && anchor - 300 < x5 + groupBoxesRightEdge + minimumControlGap;
    const int lift = buttonsAbove ? buttonRowLift : 0;
    const int buttonsY = h - 30 - lift;

    pianoRoll.setBounds(10, 10, w, std::max(h - 60 - lift, 0));
    exportButton.setBounds(w - 70, buttonsY, 80, 30);
    if (cancelImportButton.isVisible())
        cancelImportButton.setBounds(w - 155, buttonsY, 80, 30);
    openMidiFileButton.setBounds(anchor - 130, buttonsY, 120, 30);
    resetGroupsButton.setBounds(anchor - 215, buttonsY, 80, 30);
    selectAllButton.setBounds(anchor - 300, buttonsY, 80, 30);
    for (int i = 0; i < groupButtons.size(); ++i)
        groupButtons[i]->setBounds(10 + 34 * i, h - 30, 30, 30);
    groupModeBox.setBounds(x5 + 54, h - 27, 200, 24);
    groupOctaveBox.setBounds(x5 + 258, h - 27, 130, 24);
    groupRepeatBox.setBounds(x5 + 392, h - 27, 130, 24);
}

void MidiConverterComponent::openMidiFile()
{
    juce::File startFolder;
    if (pluginModel->stringSettings.contains(lastFolderSetting))
    {
        const auto path = pluginModel->stringSettings[lastFolderSetting];
        if (path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
            startFolder = juce::File(path);
    }

    FileDialogs::Request request;
    request.title = "Choose a MIDI file...";
    request.startingPoint = startFolder;
    request.filePatterns = "*.mid; *.midi";
    request.mode = FileDialogs::Mode::open;
    request.window = this;
    request.owner = pluginModel;
    // Over a pattern (mode 1), the file goes into that pattern: not once a host restore replaced
    // it. The converter's own main view holds nothing of the instance's state.
    const auto answer = LateAnswer::inView(*this, mode == 1 ? pluginModel : nullptr);
    fileChooser = FileDialogs::get().launchAsync(
        request, answer.then([this](const juce::URL& chosen) { loadChosenFile(chosen); }));
}

void MidiConverterComponent::loadChosenFile(const juce::URL& chosen)
{
    if (chosen.isEmpty())
        return;
    const auto file = chosen.getLocalFile();
    if (!file.existsAsFile())
        return;

    converterModel->loadMidiFile(file, this);
    pluginModel->stringSettings.set(lastFolderSetting, file.getParentDirectory().getFullPathName());
    pluginModel->loadSave->saveSettings();
}
