#pragma once

#include "ui/TagBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginModel;

/** The main screen's presets screen (screen 1): the preset browser over the plug-in model's preset
    tag database, with a margin. The plug-in model listens to the browser's selections for as long
    as the screen exists. Message thread only.
*/
class MainScreenPresetsComponent : public juce::Component
{
public:
    static constexpr int marginX = 22;
    static constexpr int marginY = 10;

    /** `model` (not owned) outlives the screen and has its preset tag database. */
    explicit MainScreenPresetsComponent(PluginModel* model);
    ~MainScreenPresetsComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    PluginModel* pluginModel;
    TagBrowserComponent tagBrowser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainScreenPresetsComponent)
};
