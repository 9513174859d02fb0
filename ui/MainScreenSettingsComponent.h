#pragma once

#include "ui/OverlayComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginModel;

/** The main screen's help screen (screen 2): the help picture, scaled to fit, with four click
    areas over its links and a line about the maker at the bottom. The click areas open the
    product's web pages; only the fixed addresses below are ever opened. Message thread only.
*/
class MainScreenSettingsComponent : public juce::Component
{
public:
    /** The pages the click areas open. */
    static constexpr const char* quickStartAddress = "https://www.example.com/larkmoor/quickstart";
    static constexpr const char* sequencesAddress = "https://www.example.com/larkmoor/sequences";
    static constexpr const char* manualAddress = "https://www.example.com/larkmoor/manual";
    /** Follows the product name in the line about the maker. */
    static constexpr const char* makerNoticeEnd = " is made by Ondrevox.";
    static constexpr int infoLabelHeight = 89;
    static constexpr float infoLabelAlpha = 0.5f;

    /** Builds the click areas and the label for `model` (not owned; outlives the screen). */
    explicit MainScreenSettingsComponent(PluginModel* model);
    ~MainScreenSettingsComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    /** Opens a web page. The default launches the system's browser; tests replace it. */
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
