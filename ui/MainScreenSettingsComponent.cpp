/*
 * Shows the help picture scaled to fit, with four invisible click areas over its links and a faded
 * info label along the bottom. The constructor binds each area to a help page and loads the
 * picture from the embedded resources. resized maps the areas from picture pixels to screen pixels
 * with the same centred fit that paint uses to draw the picture. While the settings folder is not
 * writable, paint shows the error text and resized leaves the areas where they were.
 */
#include "ui/MainScreenSettingsComponent.h"

#include "app/BinaryResources.h"
#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "ui/MainScreenComponent.h"

MainScreenSettingsComponent::MainScreenSettingsComponent(PluginModel* model) : pluginModel(model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::pair<OverlayComponent*, juce::String> links[] = {{&overlay1, HelpPages::flavourQuickStart()},
                                                                {&overlay2, HelpPages::flavourQuickStart()},
                                                                {&overlay3, HelpPages::sequences},
                                                                {&overlay4, HelpPages::manual}};
    // The first two areas open the same quick start page.
    for (const auto& [overlay, page] : links)
    {
        // The page is copied into each handler, so it outlives the local array; openWebPage is
        // read at click time, so a replacement set after construction still applies.
        overlay->onClick = [this, page = page] { HelpPages::open(page, openWebPage, this); };
        addAndMakeVisible(overlay);
    }

    infoLabel.setText(infoText(), juce::dontSendNotification);
    infoLabel.setJustificationType(juce::Justification::centred);
    // Half opacity, so the label reads as a note over the picture.
    infoLabel.setAlpha(infoLabelAlpha);
    addAndMakeVisible(infoLabel);

    int size = 0;
    // A missing resource leaves helpPicture invalid: paint then draws only the background, and
    // pictureTransform gives the identity.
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

juce::String MainScreenSettingsComponent::infoText()
{
    return BuildFlavour::productName() + makerNoticeEnd + "\n" + HelpPages::locationLine();
}

juce::AffineTransform MainScreenSettingsComponent::pictureTransform() const
{
    // With no picture or an empty area, the identity keeps the click areas at their picture-pixel
    // places.
    if (!helpPicture.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return {};
    // Example: a picture 800 by 400 in a 400 by 400 screen scales by 0.5 and moves down 100, so
    // the area (29, 169, 294, 56) ends up at (14, 184, 148, 29) after rounding outward.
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
    // The label spans the full width of the bottom strip, wherever the picture lands.
    infoLabel.setBounds(0, getHeight() - infoLabelHeight, getWidth(), infoLabelHeight);
}
