/*
 * Builds the first-start dialog's content. layoutFor sizes the window from the picture plus fixed
 * margins and centres one or two buttons below it. The constructor applies that layout, shows the
 * picture and reports each button's result through onResult, which may be empty.
 */
#include "app/FirstStartDialogContent.h"

FirstStartDialogContent::Layout FirstStartDialogContent::layoutFor(int pictureWidth, int pictureHeight,
                                                                   bool offerExample)
{
    Layout layout;
    layout.window = {0, 0, pictureWidth + extraWidth, pictureHeight + extraHeight};
    layout.picture = {pictureInset, pictureInset, pictureWidth, pictureHeight};

    const int half = layout.window.getWidth() / 2;
    // Measured from the window's top, so the gap from the picture's bottom edge is
    // buttonsBelowPicture minus pictureInset.
    const int buttonsTop = pictureHeight + buttonsBelowPicture;
    if (offerExample)
    {
        // Both buttons are centred as one block: with a 400-wide window, OK 80, gap 10 and example
        // 190, the block is 280 wide and starts at 200 - 140 = 60; an odd total loses its half
        // pixel to integer division.
        const int left = half - (okButtonWidth + buttonGap + exampleButtonWidth) / 2;
        layout.okButton = {left, buttonsTop, okButtonWidth, buttonHeight};
        layout.exampleButton = {left + okButtonWidth + buttonGap, buttonsTop, exampleButtonWidth, buttonHeight};
    }
    else
    {
        layout.okButton = {half - okButtonWidth / 2, buttonsTop, okButtonWidth, buttonHeight};
    }
    return layout;
}

FirstStartDialogContent::FirstStartDialogContent(const juce::Image& picture, bool offerExample,
                                                 std::function<void(int)> onResultCallback)
    : onResult(std::move(onResultCallback))
{
    const auto layout = layoutFor(picture.getWidth(), picture.getHeight(), offerExample);
    setBounds(layout.window);
    // Clicks on the picture and the free area reach the window, which can then be dragged.
    setInterceptsMouseClicks(false, true);

    pictureComponent.setImage(picture);
    pictureComponent.setBounds(layout.picture);
    // The picture takes no clicks, so they pass on through the content as well.
    pictureComponent.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(pictureComponent);

    okButton.setBounds(layout.okButton);
    okButton.onClick = [this]
    {
        // An empty onResult makes the press do nothing.
        if (onResult)
            onResult(resultOk);
    };
    addAndMakeVisible(okButton);

    if (offerExample)
    {
        exampleButton.setColour(juce::TextButton::buttonColourId, juce::Colour(exampleButtonColour));
        exampleButton.setBounds(layout.exampleButton);
        exampleButton.onClick = [this]
        {
            if (onResult)
                onResult(resultStartWithExample);
        };
        addAndMakeVisible(exampleButton);
    }
}

void FirstStartDialogContent::paint(juce::Graphics& g)
{
    // Colours follow the look-and-feel's alert-window colours, with a one-pixel outline along the
    // bounds.
    g.fillAll(findColour(juce::AlertWindow::backgroundColourId));
    g.setColour(findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(getLocalBounds());
}
