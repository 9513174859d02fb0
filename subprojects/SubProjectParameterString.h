#pragma once

#include "subprojects/SubProjectTextParameter.h"

#include <memory>

class ComboBoxWithArrows;

/** A parameter with a text value per page, chosen from a list of options. Its control follows
    `controlType`: "combobox", "comboboxWithArrows", a toggle button ("button", or "buttonInv"
    with the two options swapped) or none ("hidden" and any other type). Message thread only. */
class SubProjectParameterString : public SubProjectTextParameter, public juce::ActionListener
{
public:
    /** An option beginning with this becomes a separator in the combo box. */
    static constexpr const char* separatorPrefix = "----";
    /** The toggle button's colour while it is on. */
    static constexpr juce::uint32 buttonOnColour = 0xFF4A7082;

    SubProjectParameterString(SubProject* owner, const juce::String& key, const juce::String& shownName,
                              int controlWidth, int controlHeight, int controlX, int controlY,
                              const juce::StringArray& options, const juce::String& defaultValueToUse,
                              const juce::String& type);
    ~SubProjectParameterString() override;

    juce::String getValueType() const override { return "string"; }
    /** No name label beside a toggle button (it carries the name itself). */
    bool showsDisplayName() const override;
    void actionListenerCallback(const juce::String& message) override;

    /** The toggle button's two values (empty with fewer than two options). */
    juce::String offValue;
    juce::String onValue;
    /** The combo box (inside `comboBoxWithArrows` for that type); null for other types. */
    juce::ComboBox* comboBox = nullptr;
    std::unique_ptr<juce::TextButton> toggleButton;
    std::unique_ptr<ComboBoxWithArrows> comboBoxWithArrows;
    const juce::String controlType;

private:
    void showValue() override;
    void fillComboBox(juce::ComboBox& box, const juce::StringArray& options);

    std::unique_ptr<juce::ComboBox> ownComboBox;
};
