#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the first-start dialog shows: the first-start picture with "OK" below it and, when an
    example chord progression exists, "Start with example chords" beside it. The component has the
    size of the whole dialog window and sits at its top left corner; mouse events on the picture
    and on the free area go through to the window.

    Built and used on the message thread; needs no display until it is put into a window.
*/
class FirstStartDialogContent : public juce::Component
{
public:
    /** Results the buttons report: "OK" and "Start with example chords". */
    static constexpr int resultOk = 2;
    static constexpr int resultStartWithExample = 3;

    static constexpr int okButtonWidth = 80;
    static constexpr int exampleButtonWidth = 200;
    static constexpr int buttonHeight = 40;
    /** The picture's distance from the window's left and top edges. */
    static constexpr int pictureInset = 1;
    /** The window is this much wider and taller than the picture. */
    static constexpr int extraWidth = 2;
    static constexpr int extraHeight = 58;
    /** The buttons' distance below the picture's height. */
    static constexpr int buttonsBelowPicture = 8;
    /** Free space between the two buttons. */
    static constexpr int buttonGap = 4;
    static constexpr juce::uint32 exampleButtonColour = 0xFF586C8C;

    /** Where everything goes in a window for a picture of the given size. */
    struct Layout
    {
        juce::Rectangle<int> window, picture, okButton;
        /** Empty when the example is not offered. */
        juce::Rectangle<int> exampleButton;
    };

    /** The layout for a picture of `pictureWidth` x `pictureHeight` pixels; the buttons are
        centred together below it. Any thread. */
    static Layout layoutFor(int pictureWidth, int pictureHeight, bool offerExample);

    /** Lays out `picture` with its buttons; a button press calls `onResult` with the button's
        result. */
    FirstStartDialogContent(const juce::Image& picture, bool offerExample, std::function<void(int)> onResult);

    /** Called with the result of the button pressed; may be replaced after construction. */
    std::function<void(int)> onResult;

    /** The dialog's own background and outline (the alert window colours of the look and feel). */
    void paint(juce::Graphics&) override;

    const juce::ImageComponent& getPictureComponent() const { return pictureComponent; }
    juce::TextButton& getOkButton() { return okButton; }
    /** Hidden (and without bounds) when the example is not offered. */
    juce::TextButton& getExampleButton() { return exampleButton; }

private:
    juce::ImageComponent pictureComponent;
    juce::TextButton okButton{"OK"};
    juce::TextButton exampleButton{"Start with example chords"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FirstStartDialogContent)
};
