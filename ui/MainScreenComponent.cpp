/*
 * Lays out the main view: the top bar across the top and, below it, one screen chosen by the
 * model's main screen page, or an outside sub-project view over the same area. The constructor
 * stops before adding children or listening when the settings folder is not writable, so paint
 * then draws only the error text. Model messages drive visibility through setDisplayFromModel.
 * setSubProjectView swaps the outside view, then refreshes the bar, the visibility and the layout
 * in that order.
 */
#include "ui/MainScreenComponent.h"

#include "app/PluginModel.h"
#include "ui/FullScreenComponent.h"

MainScreenComponent::MainScreenComponent(PluginModel* model)
    : pluginModel(model), borderComponent(model), pagesComponent(model), settingsComponent(model),
      presetsComponent(model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!showsScreens())
        return;

    addAndMakeVisible(borderComponent);
    addAndMakeVisible(pagesComponent);
    // The presets and settings screens start hidden, so setDisplayFromModel alone decides which
    // screen shows.
    addChildComponent(settingsComponent);
    addChildComponent(presetsComponent);
    // Only reached when the folder is writable, so in the error case neither screen switches nor
    // the full-screen paint notice reach this object.
    pluginModel->addActionListener(this);
    setDisplayFromModel();
    // Variant "1": the sub-project's view (owned by the sub-project) in place of the screens.
    if (auto* subProject = pluginModel->subProject.get())
        setSubProjectView(subProject->getMainComponent());
}

bool MainScreenComponent::showsScreens() const
{
    // Read from the model on each call rather than stored, so every caller sees the flag's current
    // value.
    return !pluginModel->settingsFolderNotWritable;
}

MainScreenComponent::~MainScreenComponent()
{
    // Runs in every case, including the error case where the listener was never added.
    pluginModel->removeActionListener(this);
    // The sub-project's view outlives the window: it leaves it, to be shown again by the next one.
    if (subProjectView != nullptr)
        removeChildComponent(subProjectView);
}

juce::Colour MainScreenComponent::backgroundColourOf(const juce::Component& component)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    // Only a colour the look and feel actually sets is used; without one the result is black.
    return component.getLookAndFeel().isColourSpecified(id) ? component.findColour(id) : juce::Colours::black;
}

void MainScreenComponent::paintSettingsFolderError(juce::Graphics& g, const juce::Component& component,
                                                   const juce::String& text)
{
    g.fillAll(backgroundColourOf(component));
    g.setColour(juce::Colours::white);
    g.setFont(errorFontHeight);
    // At most one line: a text too long for the width is squeezed or cut by drawFittedText rather
    // than wrapped.
    g.drawFittedText(text, component.getLocalBounds(), juce::Justification::centred, 1);
}

void MainScreenComponent::paint(juce::Graphics& g)
{
    if (!showsScreens())
        paintSettingsFolderError(g, *this, pluginModel->settingsErrorText);
}

void MainScreenComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // jmin keeps the bar inside small windows: at height 30 the bar gets 30 and the screens get
    // zero height; at 600 the bar gets 50 and the screens get 550, starting at y 50.
    const int top = juce::jmin(height, topBarHeight);
    borderComponent.setBounds(0, 0, width, top);
    const juce::Rectangle<int> screens(0, top, width, height - top);
    // Every screen gets the same area, since only one is visible at a time.
    pagesComponent.setBounds(screens);
    presetsComponent.setBounds(screens);
    settingsComponent.setBounds(screens);
    if (subProjectView != nullptr)
        subProjectView->setBounds(screens);
}

void MainScreenComponent::setDisplayFromModel()
{
    const int screen = pluginModel->mainScreenPage;
    const bool withSubProject = subProjectView != nullptr;
    // Each screen is visible only for its own page number, so a value outside 0 to 2 hides all
    // three; with a sub-project view all three are hidden.
    pagesComponent.setVisible(!withSubProject && screen == 0);
    presetsComponent.setVisible(!withSubProject && screen == 1);
    settingsComponent.setVisible(!withSubProject && screen == 2);
    if (withSubProject)
        subProjectView->setVisible(true);
}

void MainScreenComponent::setSubProjectView(juce::Component* view)
{
    // Returns early in the error case, where there are no screens to replace, and for the view
    // already shown, including null when none is shown.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!showsScreens() || view == subProjectView)
        return;
    // The old view is only detached, never deleted, since this component does not own it.
    if (subProjectView != nullptr)
        removeChildComponent(subProjectView);
    subProjectView = view;
    if (subProjectView != nullptr)
        addAndMakeVisible(subProjectView);
    // The bar first, then visibility, then layout, so a newly added view gets the screens' area at
    // once.
    borderComponent.setDisplayFromModel();
    setDisplayFromModel();
    resized();
}

void MainScreenComponent::actionListenerCallback(const juce::String& message)
{
    if (message == PluginModel::mainScreenPageChangeMessage)
        setDisplayFromModel();
    else if (message == FullScreenComponent::calledByFullscreenPaintMessage)
        pluginModel->theUiOpensAndIsVisibleNow();
}
