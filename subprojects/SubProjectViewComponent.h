#pragma once

#include "app/BinaryResources.h"
#include "core/BuildFlavour.h"
#include "subprojects/SubProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the sub-projects' views share: the generate button with the progress bar that shows
    while a page is generated, and the product's background picture. `Owner` is the sub-project
    (it generates and tells through `generating` whether it still does). Message thread only. */
template <typename Owner>
class SubProjectViewComponent : public juce::Component, public juce::ActionListener, public juce::Timer
{
public:
    static constexpr juce::uint32 generateButtonColour = 0xFF5187AD;
    /** The progress bar shows at least this long after a generation, then looks again this often. */
    static constexpr int firstProgressCheckMs = 700;
    static constexpr int progressCheckMs = 100;
    /** A progress value outside 0..1: the bar's endless busy animation. */
    static constexpr double busyProgress = 2.0;

    SubProjectViewComponent(Owner& owner, const juce::String& buttonText)
        : subProject(owner), generateButton(buttonText)
    {
        generateButton.setColour(juce::TextButton::buttonColourId, juce::Colour(generateButtonColour));
        addAndMakeVisible(generateButton);
        progressBar.setPercentageDisplay(false);
        addChildComponent(progressBar);
        subProject.addActionListener(this);
    }

    ~SubProjectViewComponent() override { subProject.removeActionListener(this); }

    void timerCallback() override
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

    /** Shows the progress bar, then generates. */
    void generateWithProgress()
    {
        progressBar.setVisible(true);
        progress = busyProgress;
        startTimer(firstProgressCheckMs);
        progressBar.repaint();
        subProject.generate();
    }

    Owner& subProject;
    juce::TextButton generateButton;
    /** The value the progress bar shows. */
    double progress = 0.0;
    juce::ProgressBar progressBar{progress};

protected:
    /** Draws the product's sub-project background picture at the top left, when it has one. */
    void drawBackgroundPicture(juce::Graphics& g)
    {
        const auto resourceName = "backgroundSubProject" + BuildFlavour::productName() + "_png";
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource(resourceName.toRawUTF8(), size);
            data != nullptr && size > 0)
            if (const auto image = juce::ImageCache::getFromMemory(data, size); image.isValid())
                g.drawImageAt(image, 0, 0);
    }

    /** Places the generate button and, just below it, the progress bar. */
    void placeGenerateButton(juce::Rectangle<int> buttonBounds, int progressBarHeight)
    {
        generateButton.setBounds(buttonBounds);
        progressBar.setBounds(buttonBounds.getX(), buttonBounds.getBottom(), buttonBounds.getWidth(),
                              progressBarHeight);
    }
};
