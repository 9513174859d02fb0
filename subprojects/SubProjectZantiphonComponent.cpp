#include "subprojects/SubProjectZantiphonComponent.h"

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "subprojects/SubProjectZantiphon.h"
#include "widgets/PluginLookAndFeel.h"

SubProjectZantiphonComponent::SubProjectZantiphonComponent(SubProjectZantiphon& owner) : subProject(owner)
{
    setName("subProjectZantiphon");
    generateButton.setColour(juce::TextButton::buttonColourId, juce::Colour(generateButtonColour));
    generateButton.onClick = [this]
    {
        subProject.createNewRndSeed();
        generateWithProgress();
    };
    addAndMakeVisible(generateButton);
    progressBar.setPercentageDisplay(false);
    addChildComponent(progressBar);
    subProject.addActionListener(this);
}

SubProjectZantiphonComponent::~SubProjectZantiphonComponent()
{
    subProject.removeActionListener(this);
}

void SubProjectZantiphonComponent::paint(juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;
    const auto id = juce::ResizableWindow::backgroundColourId;
    g.fillAll(getLookAndFeel().isColourSpecified(id) ? findColour(id) : juce::Colours::black);

    if (auto* look = dynamic_cast<PluginLookAndFeel*>(subProject.pluginModel->lookAndFeel))
    {
        auto& themes = look->getThemeManager();
        if (themes.getCurrentThemeName() != ThemeManager::noThemeName)
        {
            if (themes.getThemeImage().isValid())
                g.drawImageAt(themes.getThemeImage(), 0, 0);
            return;
        }
    }

    const auto resourceName = "backgroundSubProject" + BuildFlavour::productName() + "_png";
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource(resourceName.toRawUTF8(), size); data != nullptr && size > 0)
        if (const auto image = juce::ImageCache::getFromMemory(data, size); image.isValid())
            g.drawImageAt(image, 0, 0);
}

void SubProjectZantiphonComponent::resized()
{
    subProject.mainComponentWasResized();
    generateButton.setBounds(676, 345, 198, 31);
    progressBar.setBounds(676, 376, 198, 7);
}

void SubProjectZantiphonComponent::generateWithProgress()
{
    progressBar.setVisible(true);
    progress = busyProgress;
    startTimer(firstProgressCheckMs);
    progressBar.repaint();
    subProject.generate();
}

void SubProjectZantiphonComponent::timerCallback()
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

void SubProjectZantiphonComponent::actionListenerCallback(const juce::String& message)
{
    if (message == SubProject::changedParametersMessage)
        generateWithProgress();
    subProject.checkVisibilitiesEtc();
}
