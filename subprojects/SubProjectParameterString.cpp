/*
 * Builds a text parameter whose control is chosen by its type string and wires that control to
 * setValue for the shown page. showValue keeps the control in step with the stored value. Combo
 * boxes are filled from the option list, and toggle buttons switch between two options. The
 * destructor detaches the listener and empties the combo box silently before the controls are
 * released.
 */
#include "subprojects/SubProjectParameterString.h"

#include "subprojects/SubProject.h"
#include "widgets/ComboBoxWithArrows.h"
#include "widgets/OnScreenComboBox.h"

SubProjectParameterString::SubProjectParameterString(SubProject* owner, const juce::String& key,
                                                     const juce::String& shownName, int controlWidth, int controlHeight,
                                                     int controlX, int controlY, const juce::StringArray& options,
                                                     const juce::String& defaultValueToUse, const juce::String& type)
    : SubProjectTextParameter(owner, key, shownName, controlWidth, controlHeight, controlX, controlY,
                              defaultValueToUse),
      controlType(type)
{
    if (options.size() > 1)
    {
        // buttonInv swaps the pair, so options {A, B} give offValue B and onValue A.
        const bool inverted = controlType == "buttonInv";
        offValue = options[inverted ? 1 : 0];
        onValue = options[inverted ? 0 : 1];
    }

    if (controlType == "combobox")
    {
        ownComboBox = std::make_unique<OnScreenComboBox>(juce::String());
        // comboBox points to whichever box exists, so later code treats both combo types alike.
        comboBox = ownComboBox.get();
        control = comboBox;
    }
    else if (controlType == "comboboxWithArrows")
    {
        comboBoxWithArrows = std::make_unique<ComboBoxWithArrows>();
        comboBox = comboBoxWithArrows->comboBox.get();
        // The view places the wrapper, not the inner combo box.
        control = comboBoxWithArrows.get();
    }
    else if (controlType == "button" || controlType == "buttonInv")
    {
        toggleButton = std::make_unique<juce::TextButton>(displayName);
        toggleButton->setClickingTogglesState(true);
        toggleButton->setColour(juce::TextButton::buttonOnColourId, juce::Colour(buttonOnColour));
        // A current value equal to neither option is replaced by offValue.
        toggleButton->onClick = [this] { setValue(getValue(-1) == offValue ? onValue : offValue, -1, true); };
        control = toggleButton.get();
    }

    if (comboBox != nullptr)
    {
        fillComboBox(*comboBox, options);
        // The stored value is the option's text, not its item number.
        comboBox->onChange = [this] { setValue(comboBox->getText(), -1, true); };
    }
    // Puts the default into the controls without notification, so neither onChange nor onClick
    // calls setValue here.
    showValue();
    addActionListener(this);
    finishConstruction();
}

SubProjectParameterString::~SubProjectParameterString()
{
    removeActionListener(this);
    // Cleared silently so that onChange, which calls setValue, does not run during teardown.
    if (comboBox != nullptr)
        comboBox->clear(juce::dontSendNotification);
    // The raw pointer is nulled before its owners are reset, so it never outlives the box it
    // points into.
    comboBox = nullptr;
    ownComboBox.reset();
    comboBoxWithArrows.reset();
    toggleButton.reset();
}

void SubProjectParameterString::fillComboBox(juce::ComboBox& box, const juce::StringArray& options)
{
    box.setJustificationType(juce::Justification::centred);
    // Every option keeps its position as item number (position + 1), separators included, so the
    // numbers stay those of the option list.
    for (int i = 0; i < options.size(); ++i)
    {
        // A separator takes no item number but still advances i, so {A, ----, B} gives A item 1
        // and B item 3.
        if (options[i].startsWith(separatorPrefix))
            box.addSeparator();
        else
            box.addItem(options[i], i + 1);
    }
}

bool SubProjectParameterString::showsDisplayName() const
{
    if (controlType == "button" || controlType == "buttonInv")
        return false;
    return SubProjectParameter::showsDisplayName();
}

void SubProjectParameterString::actionListenerCallback(const juce::String& message)
{
    // Text kinds wait textCheckDelayMs rather than the checkInterval that the numeric kinds use.
    reactToOwnMessage(message, SubProject::textCheckDelayMs);
}

void SubProjectParameterString::showValue()
{
    const auto value = getValue(-1);
    if (comboBox != nullptr)
        comboBox->setText(value, juce::dontSendNotification);
    if (toggleButton != nullptr)
        toggleButton->setToggleState(value != offValue, juce::dontSendNotification);
}
