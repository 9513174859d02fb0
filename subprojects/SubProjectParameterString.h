#pragma once

#include "subprojects/SubProjectParameter.h"

#include <array>
#include <memory>

class ComboBoxWithArrows;

/** A parameter with a text value per page, chosen from a list of options. Its control follows
    `controlType`: "combobox", "comboboxWithArrows", a toggle button ("button", or "buttonInv"
    with the two options swapped) or none ("hidden" and any other type). Message thread only. */
class SubProjectParameterString : public SubProjectParameter, public juce::ActionListener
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

    /** The value of `page` (-1: shown page); "" outside 0 to 11. */
    juce::String getValue(int page = -1) const;
    /** Stores the text for `page` (-1: shown page) unless it is already stored; pages outside 0
        to 11 are ignored. With `notify` and the shown page it sends "valueChange". */
    void setValue(const juce::String& newValue, int page, bool notify);

    void init(int page) override;
    juce::String getValueType() const override { return "string"; }
    juce::String getString(int page) const override;
    bool isDefaultValue(int page) const override;
    /** No name label beside a toggle button (it carries the name itself). */
    bool showsDisplayName() const override;
    void actionListenerCallback(const juce::String& message) override;

    const juce::String defaultValue;
    /** The toggle button's two values (empty with fewer than two options). */
    juce::String offValue;
    juce::String onValue;
    std::array<juce::String, numberOfPages> values;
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
