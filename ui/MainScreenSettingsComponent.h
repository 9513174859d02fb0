#pragma once

#include "ui/OverlayComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginModel;

/** The main screen's help screen (screen 2): the help picture, scaled to fit, with four click
    areas over its links and, at the bottom, lines about the maker, the help folder and the flavour's quick start.
    The click areas open the product's help pages (HelpPages), installed with the factory content,
    in the web browser. Message thread only.
*/
class MainScreenSettingsComponent : public juce::Component
{
public:
    /** Follows the product name in the line about the maker. */
    static constexpr const char* makerNoticeEnd = " is made by Ondrevox.";
    static constexpr int infoLabelHeight = 89;
    static constexpr float infoLabelAlpha = 0.5f;

    /** Builds the click areas and the label for `model` (not owned; outlives the screen). */
    explicit MainScreenSettingsComponent(PluginModel* model);
    ~MainScreenSettingsComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** The text at the bottom: the maker, then the help folder and the flavour's
        quick start. */
    static juce::String infoText();

    /** Opens a help page. The default launches the system's browser; tests replace it. */
    std::function<void(const juce::URL&)> openWebPage = [](const juce::URL& url) { url.launchInDefaultBrowser(); };

    OverlayComponent overlay1{0.0f}, overlay2{0.0f}, overlay3{0.0f}, overlay4{0.0f};
    PluginModel* pluginModel;
    juce::Label infoLabel;

    /** Where paint puts the help picture: from its pixels to this screen's. */
    juce::AffineTransform pictureTransform() const;

private:
    juce::Image helpPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainScreenSettingsComponent)
};
