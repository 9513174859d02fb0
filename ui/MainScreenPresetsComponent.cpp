/*
 * Places the preset tag browser inside a fixed margin over the window background. The plug-in
 * model is added as the browser's action listener in the constructor and removed in the
 * destructor.
 */
#include "ui/MainScreenPresetsComponent.h"

#include "app/PluginModel.h"
#include "ui/MainScreenComponent.h"

MainScreenPresetsComponent::MainScreenPresetsComponent(PluginModel* model)
    : pluginModel(model), tagBrowser(model->tagBrowserDataModel.get(), this)
{
    JUCE_ASSERT_MESSAGE_THREAD
    addAndMakeVisible(tagBrowser);
    tagBrowser.addActionListener(pluginModel);
}

MainScreenPresetsComponent::~MainScreenPresetsComponent()
{
    tagBrowser.removeActionListener(pluginModel);
}

void MainScreenPresetsComponent::paint(juce::Graphics& g)
{
    g.fillAll(MainScreenComponent::backgroundColourOf(*this));
}

void MainScreenPresetsComponent::resized()
{
    tagBrowser.setBounds(marginX, marginY, juce::jmax(getWidth() - 2 * marginX, 0),
                         juce::jmax(getHeight() - 2 * marginY, 0));
}
