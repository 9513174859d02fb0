#pragma once

#include "subprojects/SubProject.h"
#include "subprojects/SubProjectParameter.h"

#include <array>
#include <cmath>
#include <memory>

/** What the two numeric parameter kinds share: per-page values of type `Value`, a linear-bar
    slider over the range, and the handling of their own messages. Message thread only. */
template <typename Value> class SubProjectNumberParameter : public SubProjectParameter, public juce::ActionListener
{
public:
    static constexpr juce::uint32 trackColour = 0xFFFFD800;
    static constexpr juce::uint32 textColour = 0xFF101010;
    /** Hover time before a slider with a value suffix shows its value popup. */
    static constexpr int popupHoverDelayMs = 2000;

    /** The value of `page` (-1: shown page); 0 outside 0 to 11. */
    Value getValue(int page = -1) const
    {
        const int p = resolvePage(page);
        return isStoredPage(p) ? values[(size_t) p] : Value{};
    }

    /** Stores `newValue` for `page` (-1: shown page) unless it is already stored (numerically;
        an unordered comparison counts as different); pages outside 0 to 11 are ignored. With
        `notify` and the shown page it sends "valueChange". */
    void setValue(Value newValue, int page, bool notify)
    {
        const int p = resolvePage(page);
        if (!isStoredPage(p))
            return;
        if (values[(size_t) p] == newValue)
            return;
        values[(size_t) p] = newValue;
        subProject->pageXmlChanged(p);
        if (notify && p == pageNumber)
            sendActionMessage(valueChangeMessage);
    }

    void init(int page) override
    {
        const int p = resolvePage(page);
        if (isStoredPage(p))
        {
            values[(size_t) p] = defaultValue;
            subProject->pageXmlChanged(p);
        }
        sendActionMessage(valueChangeWithoutNewRndGenerateMessage);
    }

    bool isDefaultValue(int page) const override { return getValue(page) == defaultValue; }

    void actionListenerCallback(const juce::String& message) override
    {
        reactToOwnMessage(message, subProject->checkInterval);
    }

    const Value minValue;
    const Value maxValue;
    const Value defaultValue;
    std::array<Value, numberOfPages> values;
    std::unique_ptr<juce::Slider> slider;

protected:
    SubProjectNumberParameter(SubProject* owner, const juce::String& key, const juce::String& shownName,
                              int controlWidth, int controlHeight, int controlX, int controlY, Value minimum,
                              Value maximum, Value defaultValueToUse, double step, const juce::String& suffix)
        : SubProjectParameter(owner, key, shownName, controlWidth, controlHeight, controlX, controlY),
          minValue(minimum), maxValue(maximum), defaultValue(defaultValueToUse)
    {
        values.fill(defaultValue);
        slider = std::make_unique<juce::Slider>(juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider->setRange((double) minValue, (double) maxValue, step);
        slider->setColour(juce::Slider::trackColourId, juce::Colour(trackColour));
        slider->setColour(juce::Slider::textBoxTextColourId, juce::Colour(textColour));
        if (suffix.isNotEmpty())
        {
            slider->setPopupDisplayEnabled(true, true, nullptr, popupHoverDelayMs);
            slider->setTextValueSuffix(suffix);
        }
        slider->setValue((double) defaultValue, juce::dontSendNotification);
        slider->onValueChange = [this] { setValue(fromSlider(slider->getValue()), -1, true); };
        control = slider.get();
        addActionListener(this);
    }

    ~SubProjectNumberParameter() override
    {
        removeActionListener(this);
        slider.reset();
    }

private:
    /** The Int kind truncates toward zero. */
    static Value fromSlider(double value) { return (Value) value; }

    void showValue() override { slider->setValue((double) getValue(-1), juce::dontSendNotification); }
};
