#include "ui/MainScreenSettingsComponent.h"

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "ui/MainScreenComponent.h"

MainScreenSettingsComponent::MainScreenSettingsComponent(PluginModel* model) : pluginModel(model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::pair<OverlayComponent*, const char*> links[] = {{&overlay1, quickStartAddress},
                                                               {&overlay2, quickStartAddress},
                                                               {&overlay3, sequencesAddress},
                                                               {&overlay4, manualAddress}};
    for (const auto& [overlay, address] : links)
    {
        overlay->onClick = [this, address = address]
        {
            if (openWebPage)
                openWebPage(juce::URL(address));
        };
        addAndMakeVisible(overlay);
    }

    infoLabel.setText(BuildFlavour::productName() + makerNoticeEnd, juce::dontSendNotification);
    infoLabel.setJustificationType(juce::Justification::centred);
    infoLabel.setAlpha(infoLabelAlpha);
    addAndMakeVisible(infoLabel);

    int size = 0;
    if (const char* png = BinaryData::getNamedResource("settingsHelp_png", size))
        helpPicture = juce::ImageCache::getFromMemory(png, size);
}

MainScreenSettingsComponent::~MainScreenSettingsComponent() = default;

void MainScreenSettingsComponent::paint(juce::Graphics& g)
{
    if (pluginModel->settingsFolderNotWritable)
    {
        MainScreenComponent::paintSettingsFolderError(g, *this, pluginModel->settingsErrorText);
        return;
    }
    g.fillAll(MainScreenComponent::backgroundColourOf(*this));
    if (helpPicture.isValid())
        g.drawImage(helpPicture, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

juce::AffineTransform MainScreenSettingsComponent::pictureTransform() const
{
    if (!helpPicture.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return {};
    return juce::RectanglePlacement(juce::RectanglePlacement::centred)
        .getTransformToFit(helpPicture.getBounds().toFloat(), getLocalBounds().toFloat());
}

void MainScreenSettingsComponent::resized()
{
    if (pluginModel->settingsFolderNotWritable)
        return;
    // The areas are those of the picture at its own size; they follow the picture where paint
    // scales it, so each stays over its link at any window size.
    const auto toScreen = pictureTransform();
    const std::pair<OverlayComponent*, juce::Rectangle<int>> areas[] = {{&overlay1, {389, 38, 316, 344}},
                                                                        {&overlay2, {29, 169, 294, 56}},
                                                                        {&overlay3, {29, 245, 294, 56}},
                                                                        {&overlay4, {29, 326, 294, 56}}};
    for (const auto& [overlay, area] : areas)
        overlay->setBounds(area.toFloat().transformedBy(toScreen).getSmallestIntegerContainer());
    infoLabel.setBounds(0, getHeight() - infoLabelHeight, getWidth(), infoLabelHeight);
}
