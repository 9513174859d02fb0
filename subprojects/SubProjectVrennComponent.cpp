/*
 * Wires the rhythm view. A click on its button and a changed-parameters message from the
 * sub-project both lead to generateWithProgress. paint fills the look-and-feel background colour,
 * or black, under the product picture.
 */
#include "subprojects/SubProjectVrennComponent.h"

#include "subprojects/SubProject.h"
#include "subprojects/SubProjectVrenn.h"

SubProjectVrennComponent::SubProjectVrennComponent(SubProjectVrenn& owner) : SubProjectViewComponent(owner, "Generate")
{
    setName("subProjectVrenn");
    generateButton.onClick = [this] { generateWithProgress(); };
}

void SubProjectVrennComponent::paint(juce::Graphics& g)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    g.fillAll(getLookAndFeel().isColourSpecified(id) ? findColour(id) : juce::Colours::black);
    drawBackgroundPicture(g);
}

void SubProjectVrennComponent::resized()
{
    subProject.mainComponentWasResized();
    // Fixed spot: the button is 200 by 50, with a 7-pixel progress bar directly under it.
    placeGenerateButton({652, 278, 200, 50}, 7);
}

void SubProjectVrennComponent::actionListenerCallback(const juce::String& message)
{
    if (message == SubProject::changedParametersMessage)
        generateWithProgress();
}
