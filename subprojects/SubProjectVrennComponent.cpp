#include "subprojects/SubProjectVrennComponent.h"

#include "app/BinaryResources.h"
#include "core/BuildFlavour.h"
#include "subprojects/SubProject.h"
#include "subprojects/SubProjectVrenn.h"

SubProjectVrennComponent::SubProjectVrennComponent(SubProjectVrenn& owner) : subProject(owner)
{
    setName("subProjectVrenn");
    generateButton.onClick = [this] { generateWithProgress(); };
    generateButton.setColour(juce::TextButton::buttonColourId, juce::Colour(generateButtonColour));
    addAndMakeVisible(generateButton);
    progressBar.setPercentageDisplay(false);
    addChildComponent(progressBar);
    subProject.addActionListener(this);
}

SubProjectVrennComponent::~SubProjectVrennComponent()
{
    subProject.removeActionListener(this);
}

void SubProjectVrennComponent::paint(juce::Graphics& g)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    g.fillAll(getLookAndFeel().isColourSpecified(id) ? findColour(id) : juce::Colours::black);

    const auto resourceName = "backgroundSubProject" + BuildFlavour::productName() + "_png";
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource(resourceName.toRawUTF8(), size); data != nullptr && size > 0)
        if (const auto image = juce::ImageCache::getFromMemory(data, size); image.isValid())
            g.drawImageAt(image, 0, 0);
}

void SubProjectVrennComponent::resized()
{
    subProject.mainComponentWasResized();
    generateButton.setBounds(652, 278, 200, 50);
    progressBar.setBounds(652, 328, 200, 7);
}

void SubProjectVrennComponent::generateWithProgress()
{
    progressBar.setVisible(true);
    progress = busyProgress;
    startTimer(firstProgressCheckMs);
    progressBar.repaint();
    subProject.generate();
}

void SubProjectVrennComponent::timerCallback()
{
    if (subProject.generating)
    {
        startTimer(progressCheckMs);
        return;
    }
    progress = 0.0;
    stopTimer();
    progressBar.setVisible(false);
}

void SubProjectVrennComponent::actionListenerCallback(const juce::String& message)
{
    if (message == SubProject::changedParametersMessage)
        generateWithProgress();
}
