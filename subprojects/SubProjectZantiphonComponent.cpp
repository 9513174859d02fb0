/*
 * Wires up the chord-transforming view. The Generate button draws a new seed and then regenerates
 * with progress. `paint` fills the background and then draws either the current theme's image or
 * the base class's background picture. Each action message may regenerate the page and then
 * refreshes the chords Repeat button.
 */
#include "subprojects/SubProjectZantiphonComponent.h"

#include "app/PluginModel.h"
#include "subprojects/SubProjectZantiphon.h"
#include "widgets/PluginLookAndFeel.h"

SubProjectZantiphonComponent::SubProjectZantiphonComponent(SubProjectZantiphon& owner)
    : SubProjectViewComponent(owner, "Generate new variation")
{
    setName("subProjectZantiphon");
    generateButton.onClick = [this]
    {
        subProject.createNewRndSeed();
        generateWithProgress();
    };
}

void SubProjectZantiphonComponent::paint(juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;
    const auto id = juce::ResizableWindow::backgroundColourId;
    g.fillAll(getLookAndFeel().isColourSpecified(id) ? findColour(id) : juce::Colours::black);

    // Any theme other than the no-theme name replaces the background picture. If that theme's
    // image is invalid, only the plain fill remains.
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
    drawBackgroundPicture(g);
}

void SubProjectZantiphonComponent::resized()
{
    subProject.mainComponentWasResized();
    placeGenerateButton({676, 345, 198, 31}, 7);
}

void SubProjectZantiphonComponent::actionListenerCallback(const juce::String& message)
{
    if (message == SubProject::changedParametersMessage)
        generateWithProgress();
    subProject.checkVisibilitiesEtc();
}
