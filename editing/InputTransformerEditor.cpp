/*
 * Runs the chain-editor dialog without a nested loop. editInputTransformerData builds the content,
 * ties its answer to a LateAnswer and its life to the window it was opened over, then hands it to
 * InputTransformerEditorWindow, whose close callback turns the result into chain text or "cancel".
 * The content maps between action names shown in combo boxes and the codes an InputTransformer
 * stores, using InputTransformer's parallel name and code lists. Reset, Paste and Presets fill the
 * boxes from a chain text, and Copy writes the boxes to the instance's copy slot. end() is the
 * single path by which a host restore or the window's deletion closes the dialog as Cancel.
 */
#include "editing/InputTransformerEditor.h"

#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "editing/InputTransformerEditorWindow.h"

namespace
{
    /** Entries of the action list that start with this are separator lines. */
    constexpr const char* separatorPrefix = "---";

    // An empty box text is read as "No action", so an unchosen box maps through the name lookups
    // like the code-0 entry.
    juce::String boxTextOrNoAction(const juce::ComboBox& box)
    {
        const auto text = box.getText();
        return text.isEmpty() ? juce::String(InputTransformerEditor::noActionName) : text;
    }
}

void InputTransformerEditor::editInputTransformerData(const juce::String& chainText, bool showChordChange,
                                                      juce::Component* centreOn, PluginModel* model,
                                                      std::function<void(const juce::String&)> onEdited, Chain chain)
{
    auto content = std::make_unique<InputTransformerEditor>(chainText, showChordChange, model, chain);
    // The dialog belongs to the window it was opened over (the caller may go with it) and to the
    // instance; a chain of the state, to the state as it was opened on too: a host restore, the
    // window's close or the instance's end ends it as "Cancel".
    content->answer = chain == Chain::ofTheState && model != nullptr ? LateAnswer(*model, centreOn)
                      : centreOn != nullptr                          ? LateAnswer::inView(*centreOn, nullptr)
                                                                     : LateAnswer::inView(*content, nullptr);
    // The listener is created once the content exists and reset first in the close callback, so it
    // stops watching the window when the dialog closes.
    content->ending = std::make_unique<EndsWithTheWindow>(*content, centreOn);
    // Kept as a flag because the callback receives only the dialog: an instance-bound dialog whose
    // model has gone must answer cancel.
    const bool ofAnInstance = model != nullptr;
    InputTransformerEditorWindow::get().show(
        std::move(content), centreOn,
        [ofAnInstance, onEdited = std::move(onEdited)](InputTransformerEditor& dialog, int result)
        {
            dialog.ending.reset();
            // OK counts only if end() has not run, the LateAnswer still holds, and, for an
            // instance's chain, the instance still exists; a dialog ended by a host restore
            // reports cancel even if the window passes resultOk.
            const bool edited = result == resultOk && !dialog.ended && dialog.answer.holds() &&
                                (!ofAnInstance || dialog.pluginModel != nullptr);
            if (onEdited)
                onEdited(edited ? dialog.getResultOfOk() : juce::String(cancelResult));
        });
}

InputTransformerEditor::EndsWithTheWindow::EndsWithTheWindow(InputTransformerEditor& dialog, juce::Component* window)
    : content(dialog), watched(window)
{
    // centreOn may be null; then no window is watched, and the dialog ends only through the other
    // paths.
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
    // It unregisters itself and clears watched before end(), so the destructor never touches the
    // window being deleted.
    window.removeComponentListener(this);
    watched = nullptr;
    content.end();
}

InputTransformerEditor::InputTransformerEditor(const juce::String& chainText, bool withChordChange, PluginModel* model,
                                               Chain chain)
    : showChordChange(withChordChange), pluginModel(model), endsWithHostRestore(chain == Chain::ofTheState)
{
    addAndMakeVisible(titleLabel);
    for (auto& box : chainBoxes)
    {
        fillBox(box, InputTransformer::getEditorActionNames());
        addAndMakeVisible(box);
    }
    fillBox(chordChangeBox, InputTransformer::getEditorChordChangeNames());
    // The chord-change row is added hidden and shown only when requested; copy and the OK result
    // read it only when shown.
    addChildComponent(chordChangeLabel);
    addChildComponent(chordChangeBox);
    chordChangeLabel.setVisible(showChordChange);
    chordChangeBox.setVisible(showChordChange);

    // scratch keeps the whole starting chain, so getResultOfOk overwrites only what the boxes show
    // and keeps the rest of the text.
    scratch.setValuesFromString(chainText);
    for (int slot = 0; slot < InputTransformer::numberOfEditorSlots; ++slot)
        chainBoxes[(size_t) slot].setText(actionNameForCode(scratch.getFxValue(slot)), juce::dontSendNotification);
    if (showChordChange)
        chordChangeBox.setText(chordChangeNameForCode(scratch.getChordChangeValue()), juce::dontSendNotification);

    // Once the dialog has ended, a button let go over it (held down as it ended) does nothing.
    resetButton.onClick = [this]
    {
        if (!ended)
            reset();
    };
    copyButton.onClick = [this]
    {
        if (!ended)
            copy();
    };
    pasteButton.onClick = [this]
    {
        if (!ended)
            paste();
    };
    presetsButton.onClick = [this]
    {
        if (ended)
            return;
        // Menu ids start at 1 because 0 means the menu was dismissed, which applyPreset ignores.
        juce::PopupMenu menu;
        for (int i = 0; i < (int) std::size(presets); ++i)
            menu.addItem(i + 1, presets[i].name);
        // The choice comes later; it does nothing once the dialog has closed.
        InputTransformerEditorWindow::get().choosePreset(
            menu, presetsButton,
            LateAnswer::inView(*this, endsWithHostRestore ? pluginModel.get() : nullptr)
                .then([this](int chosen) { applyPreset(chosen); }));
    };
    for (auto* button : {&resetButton, &copyButton, &pasteButton, &presetsButton})
        addAndMakeVisible(button);
    // Paste starts enabled only when the instance's copy slot holds non-empty text; copy() enables
    // it later.
    const bool slotFilled = pluginModel != nullptr && pluginModel->stringSettings.contains(copySlotKey) &&
                            pluginModel->stringSettings[copySlotKey].isNotEmpty();
    pasteButton.setEnabled(slotFilled);
    // Only a chain of the state listens for host restores; the destructor checks the same
    // condition before unregistering.
    if (pluginModel != nullptr && endsWithHostRestore)
        pluginModel->addStateCopyView(this);

    // This sum must match resized() row by row: without the chord-change row it is 24 + 25 per
    // slot + 10 + 4 + 30 + 10; the chord-change row adds 10 + 20 + 4 + 21 + 10 = 65 in place of
    // the single 10.
    int height = textHeight + rowGap + InputTransformer::numberOfEditorSlots * (boxHeight + rowGap);
    height +=
        showChordChange ? emptyBlockHeight + textHeight + rowGap + boxHeight + emptyBlockHeight : emptyBlockHeight;
    height += rowGap + toolRowHeight + emptyBlockHeight;
    setSize(contentWidth, height);
}

InputTransformerEditor::~InputTransformerEditor()
{
    // The instance may have gone while the dialog was open.
    if (auto* model = pluginModel.get(); model != nullptr && endsWithHostRestore)
        model->removeStateCopyView(this);
}

void InputTransformerEditor::endForHostRestore()
{
    end();
}

void InputTransformerEditor::end()
{
    // std::exchange makes the body run once; a second ending path returns at once.
    if (std::exchange(ended, true))
        return;
    InputTransformerEditorWindow::get().end(*this);
}

void InputTransformerEditor::fillBox(juce::ComboBox& box, const juce::StringArray& names)
{
    int id = 1;
    for (const auto& name : names)
    {
        // Separators take no id, so ids count only real entries.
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
    // Names and codes are parallel lists, separators included, so one index maps between them; a
    // separator or unknown name gives code 0.
    const int index = name.startsWith(separatorPrefix) ? -1 : names.indexOf(name);
    return index >= 0 ? codes[index] : 0;
}

juce::String InputTransformerEditor::actionNameForCode(int code)
{
    const auto names = InputTransformer::getEditorActionNames();
    const auto codes = InputTransformer::getEditorActionCodes();
    // A separator's code never maps to a name; an unknown code leaves the box empty, which reads
    // back as "No action".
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
    // It parses into a temporary, so scratch, the base of the OK result, stays as loaded.
    InputTransformer chain;
    chain.setValuesFromString(chainText);
    for (int slot = 0; slot < InputTransformer::numberOfEditorSlots; ++slot)
        chainBoxes[(size_t) slot].setText(actionNameForCode(chain.getFxValue(slot)), juce::dontSendNotification);
    // The chord-change box is set even when hidden; it is read only when shown.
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
    // The copied text is the box codes joined by commas, then ",0,0_", then the chord-change code
    // if any.
    auto text = codes.joinIntoString(",") + ",0,0_";
    if (showChordChange && boxTextOrNoAction(chordChangeBox) != noActionName)
        text << chordChangeCodeOfBox();
    // Without an instance, Copy still enables Paste but stores nothing.
    if (auto* model = pluginModel.get())
        model->stringSettings.set(copySlotKey, text);
}

void InputTransformerEditor::paste()
{
    auto* model = pluginModel.get();
    const bool slotFilled = model != nullptr && model->stringSettings.contains(copySlotKey);
    // An empty or absent slot pastes as the empty chain, the same as Reset.
    showChain(slotFilled ? model->stringSettings[copySlotKey] : juce::String());
}

void InputTransformerEditor::applyPreset(int menuId)
{
    // Ids outside 1 to the number of presets, including 0 from a dismissed menu, are ignored.
    if (menuId >= 1 && menuId <= (int) std::size(presets))
        showChain(presets[menuId - 1].chainText);
}

juce::String InputTransformerEditor::getResultOfOk()
{
    // The shown slots and, when shown, the chord-change value are written over scratch; all its
    // other fields stay as loaded from the starting text.
    for (int slot = 0; slot < InputTransformer::numberOfEditorSlots; ++slot)
        scratch.setFxValue(slot, actionCodeForName(boxTextOrNoAction(chainBoxes[(size_t) slot])));
    if (showChordChange)
        scratch.setChordChangeValue(chordChangeCodeOfBox());
    return scratch.getDataString();
}

void InputTransformerEditor::resized()
{
    // Rows stack top to bottom in the order the constructor's height sum assumes; tool buttons sit
    // toolButtonStep apart, leaving 4 pixels between 67-pixel buttons.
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
