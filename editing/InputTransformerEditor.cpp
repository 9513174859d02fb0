#include "editing/InputTransformerEditor.h"

#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "editing/InputTransformerEditorWindow.h"

namespace
{
    /** Entries of the action list that start with this are separator lines. */
    constexpr const char* separatorPrefix = "---";

    juce::String boxTextOrNoAction(const juce::ComboBox& box)
    {
        const auto text = box.getText();
        return text.isEmpty() ? juce::String(InputTransformerEditor::noActionName) : text;
    }
}

juce::String InputTransformerEditor::editInputTransformerData(const juce::String& chainText, bool showChordChange,
                                                              juce::Component* centreOn, PluginModel* model)
{
    InputTransformerEditor content(chainText, showChordChange, model);
    // The chain belongs to the state and the window the dialog was opened over: a host restore, or
    // the window's closing, ends it as "Cancel" (the caller may have gone with the window).
    const auto answer = model != nullptr ? LateAnswer(*model, centreOn) : LateAnswer::inView(content, nullptr);
    const EndsWithTheWindow ending(content, centreOn);
    if (InputTransformerEditorWindow::get().runModal(content, centreOn) != resultOk || !answer.holds())
        return cancelResult;
    return content.getResultOfOk();
}

InputTransformerEditor::EndsWithTheWindow::EndsWithTheWindow(InputTransformerEditor& dialog, juce::Component* window)
    : content(dialog), watched(window)
{
    if (watched != nullptr)
        watched->addComponentListener(this);
}

InputTransformerEditor::EndsWithTheWindow::~EndsWithTheWindow()
{
    if (watched != nullptr)
        watched->removeComponentListener(this);
}

void InputTransformerEditor::EndsWithTheWindow::componentBeingDeleted(juce::Component& window)
{
    window.removeComponentListener(this);
    watched = nullptr;
    content.endDialog();
}

InputTransformerEditor::InputTransformerEditor(const juce::String& chainText, bool withChordChange, PluginModel* model)
    : showChordChange(withChordChange), pluginModel(model)
{
    addAndMakeVisible(titleLabel);
    for (auto& box : chainBoxes)
    {
        fillBox(box, InputTransformer::getEditorActionNames());
        addAndMakeVisible(box);
    }
    fillBox(chordChangeBox, InputTransformer::getEditorChordChangeNames());
    addChildComponent(chordChangeLabel);
    addChildComponent(chordChangeBox);
    chordChangeLabel.setVisible(showChordChange);
    chordChangeBox.setVisible(showChordChange);

    scratch.setValuesFromString(chainText);
    for (int slot = 0; slot < InputTransformer::numberOfEditorSlots; ++slot)
        chainBoxes[(size_t) slot].setText(actionNameForCode(scratch.getFxValue(slot)), juce::dontSendNotification);
    if (showChordChange)
        chordChangeBox.setText(chordChangeNameForCode(scratch.getChordChangeValue()), juce::dontSendNotification);

    resetButton.onClick = [this] { reset(); };
    copyButton.onClick = [this] { copy(); };
    pasteButton.onClick = [this] { paste(); };
    presetsButton.onClick = [this]
    {
        juce::PopupMenu menu;
        for (int i = 0; i < (int) std::size(presets); ++i)
            menu.addItem(i + 1, presets[i].name);
        // The choice comes later; it does nothing once the dialog has closed.
        InputTransformerEditorWindow::get().choosePreset(
            menu, presetsButton,
            LateAnswer::inView(*this, pluginModel).then([this](int chosen) { applyPreset(chosen); }));
    };
    for (auto* button : {&resetButton, &copyButton, &pasteButton, &presetsButton})
        addAndMakeVisible(button);
    const bool slotFilled = pluginModel != nullptr && pluginModel->stringSettings.contains(copySlotKey) &&
                            pluginModel->stringSettings[copySlotKey].isNotEmpty();
    pasteButton.setEnabled(slotFilled);
    if (pluginModel != nullptr)
    {
        pluginModel->addStateCopyView(this);
        restoresHeardFrom = pluginModel;
    }

    int height = textHeight + rowGap + InputTransformer::numberOfEditorSlots * (boxHeight + rowGap);
    height +=
        showChordChange ? emptyBlockHeight + textHeight + rowGap + boxHeight + emptyBlockHeight : emptyBlockHeight;
    height += rowGap + toolRowHeight + emptyBlockHeight;
    setSize(contentWidth, height);
}

InputTransformerEditor::~InputTransformerEditor()
{
    // The instance may have gone while the dialog was open.
    if (auto* model = restoresHeardFrom.get())
        model->removeStateCopyView(this);
}

void InputTransformerEditor::endForHostRestore()
{
    endDialog();
}

void InputTransformerEditor::endDialog()
{
    if (auto* window = findParentComponentOfClass<juce::AlertWindow>(); window != nullptr && window->isCurrentlyModal())
        window->exitModalState(resultCancel);
}

void InputTransformerEditor::fillBox(juce::ComboBox& box, const juce::StringArray& names)
{
    int id = 1;
    for (const auto& name : names)
    {
        if (name.startsWith(separatorPrefix))
            box.addSeparator();
        else
            box.addItem(name, id++);
    }
}

int InputTransformerEditor::actionCodeForName(const juce::String& name)
{
    const auto names = InputTransformer::getEditorActionNames();
    const auto codes = InputTransformer::getEditorActionCodes();
    const int index = name.startsWith(separatorPrefix) ? -1 : names.indexOf(name);
    return index >= 0 ? codes[index] : 0;
}

juce::String InputTransformerEditor::actionNameForCode(int code)
{
    const auto names = InputTransformer::getEditorActionNames();
    const auto codes = InputTransformer::getEditorActionCodes();
    const int index = code == InputTransformer::separatorCode ? -1 : codes.indexOf(code);
    return index >= 0 ? names[index] : juce::String();
}

int InputTransformerEditor::chordChangeCodeForName(const juce::String& name)
{
    const int index = InputTransformer::getEditorChordChangeNames().indexOf(name);
    return index >= 0 ? InputTransformer::getEditorChordChangeValues()[index] : 0;
}

juce::String InputTransformerEditor::chordChangeNameForCode(int code)
{
    const int index = InputTransformer::getEditorChordChangeValues().indexOf(code);
    return index >= 0 ? InputTransformer::getEditorChordChangeNames()[index] : juce::String();
}

int InputTransformerEditor::chordChangeCodeOfBox() const
{
    return chordChangeCodeForName(boxTextOrNoAction(chordChangeBox));
}

void InputTransformerEditor::showChain(const juce::String& chainText)
{
    InputTransformer chain;
    chain.setValuesFromString(chainText);
    for (int slot = 0; slot < InputTransformer::numberOfEditorSlots; ++slot)
        chainBoxes[(size_t) slot].setText(actionNameForCode(chain.getFxValue(slot)), juce::dontSendNotification);
    chordChangeBox.setText(chordChangeNameForCode(chain.getChordChangeValue()), juce::dontSendNotification);
}

void InputTransformerEditor::reset()
{
    showChain({});
}

void InputTransformerEditor::copy()
{
    pasteButton.setEnabled(true);
    juce::StringArray codes;
    for (const auto& box : chainBoxes)
        codes.add(juce::String(actionCodeForName(boxTextOrNoAction(box))));
    auto text = codes.joinIntoString(",") + ",0,0_";
    if (showChordChange && boxTextOrNoAction(chordChangeBox) != noActionName)
        text << chordChangeCodeOfBox();
    if (pluginModel != nullptr)
        pluginModel->stringSettings.set(copySlotKey, text);
}

void InputTransformerEditor::paste()
{
    const bool slotFilled = pluginModel != nullptr && pluginModel->stringSettings.contains(copySlotKey);
    showChain(slotFilled ? pluginModel->stringSettings[copySlotKey] : juce::String());
}

void InputTransformerEditor::applyPreset(int menuId)
{
    if (menuId >= 1 && menuId <= (int) std::size(presets))
        showChain(presets[menuId - 1].chainText);
}

juce::String InputTransformerEditor::getResultOfOk()
{
    for (int slot = 0; slot < InputTransformer::numberOfEditorSlots; ++slot)
        scratch.setFxValue(slot, actionCodeForName(boxTextOrNoAction(chainBoxes[(size_t) slot])));
    if (showChordChange)
        scratch.setChordChangeValue(chordChangeCodeOfBox());
    return scratch.getDataString();
}

void InputTransformerEditor::resized()
{
    const int w = getWidth();
    int y = 0;
    titleLabel.setBounds(0, y, w, textHeight);
    y += textHeight + rowGap;
    for (auto& box : chainBoxes)
    {
        box.setBounds(0, y, w, boxHeight);
        y += boxHeight + rowGap;
    }
    if (showChordChange)
    {
        y += emptyBlockHeight;
        chordChangeLabel.setBounds(0, y, w, textHeight);
        y += textHeight + rowGap;
        chordChangeBox.setBounds(0, y, w, boxHeight);
        y += boxHeight;
    }
    y += emptyBlockHeight + rowGap;
    resetButton.setBounds(0, y, toolButtonWidth, toolRowHeight);
    copyButton.setBounds(toolButtonStep, y, toolButtonWidth, toolRowHeight);
    pasteButton.setBounds(2 * toolButtonStep, y, toolButtonWidth, toolRowHeight);
    presetsButton.setBounds(3 * toolButtonStep, y, toolButtonWidth, toolRowHeight);
}
