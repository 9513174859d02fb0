#pragma once

#include "ui/MainScreenBorderComponent.h"
#include "ui/MainScreenPagesComponent.h"
#include "ui/MainScreenPresetsComponent.h"
#include "ui/MainScreenSettingsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginModel;

/** The main view of the page-engine flavours (variants "0" and "1"): the top bar and, below it,
    one of three screens chosen by the plug-in model's main screen page: the page view (0), the
    preset browser (1) and the help screen (2). A sub-project's view (variant "1") takes the place
    of all three.

    The editor builds it in every flavour; hidden in the other flavours, it still turns the
    container's "calledByFullscreenPaint" into `PluginModel::theUiOpensAndIsVisibleNow`. When the
    settings folder is not writable it has no children and paints the model's error text.
    Message thread only.
*/
class MainScreenComponent : public juce::Component, public juce::ActionListener
{
public:
    /** The top bar's height when there is room for it. */
    static constexpr int topBarHeight = 50;
    static constexpr float errorFontHeight = 14.0f;

    /** Builds the bar and the screens for `model` (not owned; outlives the main screen). */
    explicit MainScreenComponent(PluginModel* model);
    ~MainScreenComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** "mainScreenPageChange" shows the chosen screen; "calledByFullscreenPaint" tells the model
        that the window is visible. */
    void actionListenerCallback(const juce::String& message) override;

    /** Shows the screen of the model's main screen page (the sub-project's view instead, when
        there is one). */
    void setDisplayFromModel();

    /** Puts the sub-project's view (not owned; outlives the main screen) in place of the three
        screens; null takes it away. Nothing while the settings folder is not writable. */
    void setSubProjectView(juce::Component* view);

    /** The look and feel's window background, black when it has none. */
    static juce::Colour backgroundColourOf(const juce::Component& component);
    /** The settings-folder error: the background, then the text in white, fitted on one line. */
    static void paintSettingsFolderError(juce::Graphics& g, const juce::Component& component, const juce::String& text);

    PluginModel* pluginModel;
    MainScreenBorderComponent borderComponent;
    MainScreenPagesComponent pagesComponent;
    MainScreenSettingsComponent settingsComponent;
    MainScreenPresetsComponent presetsComponent;
    /** The sub-project's view (variant "1"), not owned; null without a sub-project. */
    juce::Component* subProjectView = nullptr;

private:
    bool showsScreens() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainScreenComponent)
};
