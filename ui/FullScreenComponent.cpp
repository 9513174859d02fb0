/*
 * Stacks the plugin's full-screen views as children that each fill the area, and picks the visible
 * one from the product variant: the generator wrapper for "2", the MIDI converter for "3",
 * otherwise the main screen. Each resize posts a message to the plugin model that comes back here
 * and reports the UI as open and visible. Teardown cancels a converter or pattern editor still
 * open, then deletes the extra-data instance.
 */
#include "ui/FullScreenComponent.h"

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "editing/MidiConverterComponent.h"
#include "editing/PatternExtraDataComponent.h"
#include "ui/GeneratorViewWrapperComponent.h"

FullScreenComponent::FullScreenComponent(PluginModel& model) : pluginModel(&model), patternPage(&model)
{
    const auto variant = BuildFlavour::productVariant();
    const bool generatorFlavour = variant == "2";
    const bool converterFlavour = variant == "3";

    mainScreen.setVisible(!generatorFlavour && !converterFlavour);
    addChildComponent(mainScreen);
    addChildComponent(patternPage);

    if (generatorFlavour)
    {
        generatorView = std::make_unique<GeneratorViewWrapperComponent>(*pluginModel);
        // With an unwritable settings folder the generator stays hidden and paint shows the error
        // text instead.
        generatorView->setVisible(!pluginModel->settingsFolderNotWritable);
    }
    else
    {
        // Other variants get an empty placeholder, so layout always has a generator view to size.
        generatorView = std::make_unique<juce::Component>();
    }
    addChildComponent(*generatorView);

    midiConverterComponent = std::make_unique<MidiConverterComponent>(pluginModel, converterFlavour ? 0 : 1);
    midiConverterComponent->setVisible(converterFlavour);
    addChildComponent(*midiConverterComponent);

    pluginModel->addActionListener(this);
}

FullScreenComponent::~FullScreenComponent()
{
    // Listening stops before the children go, so no model message reaches a view being torn down.
    pluginModel->removeActionListener(this);
    generatorView.reset();
    // A converter left open puts its pattern back, as its "Cancel" would.
    if (midiConverterComponent != nullptr && midiConverterComponent->isVisible())
        midiConverterComponent->doCancel();
    midiConverterComponent.reset();
    // A pattern editor left open puts the page back, as its "Cancel" would.
    if (patternPage.isVisible())
        patternPage.doCancel();
    PatternExtraDataComponent::deleteInstance(pluginModel);
}

void FullScreenComponent::paint(juce::Graphics& g)
{
    if (BuildFlavour::productVariant() == "2" && pluginModel->settingsFolderNotWritable)
    {
        g.setColour(juce::Colours::white);
        g.setFont(errorFontHeight);
        g.drawMultiLineText(pluginModel->settingsErrorText, 0, getHeight() / 2, getWidth(),
                            juce::Justification::centred);
    }
    // Each paint makes sure the extra-data instance exists; the destructor deletes it.
    PatternExtraDataComponent::createInstanceIfNeeded(pluginModel);
}

void FullScreenComponent::resized()
{
    const auto area = getLocalBounds();
    patternPage.setBounds(area);
    if (generatorView != nullptr)
        generatorView->setBounds(area);
    if (midiConverterComponent != nullptr)
        midiConverterComponent->setBounds(area);
    mainScreen.setBounds(area);
    // The message passes through the model's action broadcaster and comes back through
    // actionListenerCallback after this call has returned.
    pluginModel->sendActionMessage(calledByFullscreenPaintMessage);
}

void FullScreenComponent::actionListenerCallback(const juce::String& message)
{
    if (message == calledByFullscreenPaintMessage)
        pluginModel->theUiOpensAndIsVisibleNow();
}

void FullScreenComponent::showMidiConverterView()
{
    if (midiConverterComponent != nullptr)
    {
        midiConverterComponent->setVisible(true);
        // Raised above whichever view was showing, without taking keyboard focus.
        midiConverterComponent->toFront(false);
    }
}
