/*
 * Builds and lays out the main screen's top bar: numbered page buttons on the left, screen buttons
 * on the right, and between them the version label, the preview sound toggle with its SoundFont
 * menu, and the MIDI drag source. The buttons write to the plug-in model. setDisplayFromModel
 * reads their toggle states back from the model and from the preview synth. It runs at
 * construction and on page, main screen, SoundFont and synth messages from the model and the
 * synth. A click on the version label opens an about dialog.
 */
#include "ui/MainScreenBorderComponent.h"

#include "app/BinaryResources.h"
#include "app/GraphicTools.h"
#include "app/HelpPages.h"
#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "host/SynthAudioSource.h"

namespace
{

    /** The speaker icon: the SVG glyph drawn white, else the white PNG. */
    std::unique_ptr<juce::Drawable> createSpeakerIcon()
    {
        // getNamedResource fills in size.
        int size = 0;
        if (auto svg = GraphicTools::createDrawableFromSVG(BinaryData::getNamedResource("speakerIcon_svg", size)))
        {
            // Recoloured from black to white.
            svg->replaceColour(juce::Colours::black, juce::Colours::white);
            return svg;
        }
        const char* png = BinaryData::getNamedResource("speakerIcon_png", size);
        // Without the PNG resource the button still gets a drawable, an empty image.
        auto image = std::make_unique<juce::DrawableImage>();
        if (png != nullptr)
            image->setImage(juce::ImageCache::getFromMemory(png, size));
        return image;
    }
}

MainScreenBorderComponent::MainScreenBorderComponent(PluginModel* model) : pluginModel(model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (int i = 0; i < PluginModel::numberOfPages; ++i)
    {
        // Labels run from 1 to numberOfPages while page indices start at 0.
        auto* button = pageButtons.add(new juce::TextButton(juce::String(i + 1)));
        addAndMakeVisible(button);
        button->onClick = [this, i] { pluginModel->setCurrentPageNumber(i, false); };
        button->setClickingTogglesState(true);
        // One radio group, so toggling one page button turns the others off.
        button->setRadioGroupId(pageButtonRadioGroup);
        // The first button joins only on its right, the last only on its left and the rest on both
        // sides, so the row draws as one strip.
        int edges = 0;
        if (i != 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i != PluginModel::numberOfPages - 1)
            edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges(edges);
        if (i == pluginModel->getCurrentPageNumber())
            button->setToggleState(true, juce::dontSendNotification);
    }

    const auto icon = createSpeakerIcon();
    // DrawableButton copies the drawable, so the local icon can go when the constructor ends.
    soundButton.setImages(icon.get());
    soundButton.setClickingTogglesState(true);
    soundButton.onClick = [this] { toggleSound(); };
    addAndMakeVisible(soundButton);

    soundMenuButton.onClick = [this] { showSoundFontMenu(); };
    // Hidden until setDisplayFromModel finds a SoundFont to choose.
    addChildComponent(soundMenuButton);

    midiDragDropComponent = std::make_unique<MidiDragDropComponent>(pluginModel->midiFileRecorder.get());
    midiDragDropComponent->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible(*midiDragDropComponent);

    const std::pair<juce::TextButton*, int> screenButtons[] = {
        {&sequencerButton, 0}, {&presetsButton, 1}, {&moreButton, 2}};
    for (const auto& [button, screen] : screenButtons)
    {
        // A structured binding can't be captured by a lambda before C++20, hence the init-capture;
        // 0, 1 or 2 is the main screen page each button selects.
        button->onClick = [this, screen = screen] { pluginModel->setMainScreenPage(screen); };
        button->setClickingTogglesState(true);
        button->setRadioGroupId(screenButtonRadioGroup);
        addAndMakeVisible(button);
    }
    sequencerButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    presetsButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    moreButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    // A starting state only; setDisplayFromModel below selects from the model.
    sequencerButton.setToggleState(true, juce::dontSendNotification);

    versionLabel.setText(BuildFlavour::productName() + " v" + productVersion, juce::dontSendNotification);
    // The name lets mouseUp recognise clicks on this label.
    versionLabel.setName(versionLabelName);
    addAndMakeVisible(versionLabel);
    // The label passes its mouse events to this component, whose mouseUp opens the about dialog.
    versionLabel.addMouseListener(this, false);

    pluginModel->addActionListener(this);
    // Only a preview synth that is a SynthAudioSource broadcasts synth changes; any other synth,
    // or none, gives null here and no subscription.
    if (auto* synth = synthBroadcaster())
        synth->addActionListener(this);
    setDisplayFromModel();
}

MainScreenBorderComponent::~MainScreenBorderComponent()
{
    // Listeners are removed first so no message reaches the bar while its members are torn down.
    pluginModel->removeActionListener(this);
    if (auto* synth = synthBroadcaster())
        synth->removeActionListener(this);
    versionLabel.removeMouseListener(this);
    pageButtons.clear();
    midiDragDropComponent.reset();
}

PreviewSynthServices* MainScreenBorderComponent::previewSynth() const
{
    return pluginModel->previewSynth.get();
}

SynthAudioSource* MainScreenBorderComponent::synthBroadcaster() const
{
    return dynamic_cast<SynthAudioSource*>(pluginModel->previewSynth.get());
}

void MainScreenBorderComponent::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int h1 = barHeight();
    g.setColour(juce::Colour(barColour));
    g.fillRect(0, 0, width, h1);
    g.setColour(juce::Colour(lineColour));
    g.drawRect(0, 0, width, h1, 1);
    // A 2-pixel line just below the bar's outline.
    g.drawLine(0.0f, (float) (h1 + 1), (float) width, (float) (h1 + 1), 2.0f);
}

void MainScreenBorderComponent::resized()
{
    const int width = getWidth();
    const int h1 = barHeight();
    // Buttons are centred in the bar; an odd difference puts the spare pixel into the height: a
    // bar 41 high with buttons 24 high gives y 8 and height 25.
    const int y = (h1 - buttonHeight) / 2;
    const int height = juce::jmax(h1 - 2 * y, 0);

    // Each page button is cut to the width left, so the row stops at the right edge of a narrow
    // bar.
    int x = juce::jmin(width, pageButtonsLeft);
    for (auto* button : pageButtons)
    {
        const int w = juce::jmin(width - x, pageButtonWidth);
        button->setBounds(x, y, w, height);
        x += w;
    }

    // Screen buttons are placed right to left from the right margin, "more" first, each shrunk to
    // the space still left of it.
    int right = juce::jmax(width - rightMargin, 0);
    for (const auto& [button, preferred] : {std::pair<juce::TextButton*, int>{&moreButton, moreButtonWidth},
                                            std::pair<juce::TextButton*, int>{&presetsButton, presetsButtonWidth},
                                            std::pair<juce::TextButton*, int>{&sequencerButton, sequencerButtonWidth}})
    {
        const int w = juce::jmin(right, preferred);
        button->setBounds(right - w, y, w, height);
        right -= w;
    }

    const bool withMenu = soundMenuButton.isVisible();
    const int soundWidth = withMenu ? soundButtonWidthWithMenu : soundButtonWidthAlone;
    int labelX = versionLabelX;
    int soundX = soundButtonX;
    int dragX = midiDragX;

    // Where the screen buttons leave no room for the middle group at its places (a window
    // narrower than the bar was drawn for), the group closes up between the page buttons and
    // the screen buttons, in the same order.
    const int rightLimit = sequencerButton.isVisible() ? sequencerButton.getX() : width;
    // The leftover room is split into four equal gaps: before the label, between the label and the
    // sound unit, between the sound unit and the drag source, and after it; x 300, rightLimit 700
    // and used 320 give gaps of 20 and put the label at 320.
    if (midiDragX + midiDragWidth + middleGroupGap > rightLimit)
    {
        // With the menu, the sound unit spans from the sound button's left edge to the menu
        // button's right edge.
        const int soundUnitWidth = withMenu ? soundMenuButtonX - soundButtonX + soundMenuButtonWidth : soundWidth;
        const int used = versionLabelWidth + soundUnitWidth + midiDragWidth;
        const int gap = juce::jmax(0, (rightLimit - x - used) / 4);
        labelX = x + gap;
        soundX = labelX + versionLabelWidth + gap;
        dragX = soundX + soundUnitWidth + gap;
    }

    // The label is centred on the whole height, while the buttons are centred in the bar.
    versionLabel.setBounds(labelX, (getHeight() - versionLabelHeight) / 2, versionLabelWidth, versionLabelHeight);
    soundButton.setBounds(soundX, y, soundWidth, height);
    if (withMenu)
        soundMenuButton.setBounds(soundX + soundMenuButtonX - soundButtonX, y, soundMenuButtonWidth, height);
    if (midiDragDropComponent != nullptr)
        midiDragDropComponent->setBounds(dragX, y, midiDragWidth, height);
}

void MainScreenBorderComponent::setDisplayFromModel()
{
    const int page = pluginModel->getCurrentPageNumber();
    // OwnedArray's operator[] gives null for an out-of-range page, and then no button is toggled.
    if (auto* button = pageButtons[page])
        button->setToggleState(true, juce::dontSendNotification);

    juce::TextButton* screenButtons[] = {&sequencerButton, &presetsButton, &moreButton};
    const int screen = pluginModel->mainScreenPage;
    // An out-of-range main screen page toggles nothing.
    if (screen >= 0 && screen < (int) std::size(screenButtons))
        screenButtons[screen]->setToggleState(true, juce::dontSendNotification);

    auto* synth = previewSynth();
    // No preview synth counts as sound off.
    const bool soundOn = synth != nullptr && synth->getMode() != PreviewSynthSeam::modeOff;
    soundButton.setToggleState(soundOn, juce::dontSendNotification);
    soundMenuButton.setToggleState(soundOn, juce::dontSendNotification);
    // The SoundFont menu shows while there is a SoundFont to choose: a first opening installs
    // the factory SoundFonts after the bar was built.
    const bool withMenu = synth != nullptr && !synth->getAvailableSoundFontNames().isEmpty();
    soundButton.setConnectedEdges(withMenu ? juce::Button::ConnectedOnRight : 0);
    // Layout reruns only when the menu appears or disappears, since that moves the middle group.
    if (withMenu != soundMenuButton.isVisible())
    {
        soundMenuButton.setVisible(withMenu);
        resized();
    }

    // With a sub-project the screen buttons are hidden; the next layout then lets the middle group
    // use the bar up to its right edge.
    if (pluginModel->subProject != nullptr)
        for (auto* button : screenButtons)
            button->setVisible(false);
}

void MainScreenBorderComponent::actionListenerCallback(const juce::String& message)
{
    // Other messages from the model or the synth leave the bar alone.
    if (message == PluginModel::pageChangeMessage || message == PluginModel::mainScreenPageChangeMessage ||
        message == PluginModel::soundFontsInstalledMessage || message == SynthAudioSource::synthChangeMessage)
        setDisplayFromModel();
}

void MainScreenBorderComponent::toggleSound()
{
    auto* synth = previewSynth();
    if (synth == nullptr)
        return;

    // Switching off needs the SynthAudioSource interface; switching on prefers a SoundFont and
    // falls back to the sine wave when none is installed.
    if (synth->getMode() != PreviewSynthSeam::modeOff)
    {
        if (auto* source = synthBroadcaster())
            source->switchSoundOff();
    }
    else if (!synth->getAvailableSoundFontNames().isEmpty())
    {
        synth->setUsingSoundFontSound();
    }
    else
    {
        synth->setUsingSineWaveSound();
    }
    // The host is told after every toggle that passes the null check, so it sees the instance's
    // state as changed.
    pluginModel->informHostAboutChanges();
}

juce::PopupMenu MainScreenBorderComponent::createSoundFontMenu(const juce::StringArray& names) const
{
    juce::PopupMenu menu;
    const auto current = previewSynth() != nullptr ? previewSynth()->getSoundName() : juce::String();
    for (int i = 0; i < names.size(); ++i)
        menu.addItem(i + 1, names[i], true, names[i] == current);
    return menu;
}

void MainScreenBorderComponent::soundFontChosen(const juce::StringArray& names, int itemId)
{
    auto* synth = previewSynth();
    // Ids outside 1..names.size(), including 0 from a dismissed menu, are ignored; names is the
    // list captured when the menu opened, so the id maps to the entries that were shown.
    if (synth == nullptr || itemId <= 0 || itemId > names.size())
        return;
    synth->setSoundName(names[itemId - 1]);
    // The new name is stored either way, but it is applied at once only while the SoundFont sound
    // is playing; otherwise the current mode stays.
    if (synth->getMode() == PreviewSynthSeam::modeSoundFont)
        synth->setUsingSoundFontSound();
}

void MainScreenBorderComponent::showSoundFontMenu()
{
    if (previewSynth() == nullptr)
        return;
    // The sound is part of the instance's state: a choice after a host restore does nothing.
    const auto names = previewSynth()->getAvailableSoundFontNames();
    // The menu opens from the sound menu button, and the chosen id comes back through LateAnswer
    // with the model and this bar.
    PopupMenus::get().show(
        createSoundFontMenu(names), *this, &soundMenuButton,
        LateAnswer(*pluginModel, this).then([this, names](int itemId) { soundFontChosen(names, itemId); }));
}

juce::String MainScreenBorderComponent::getAboutTitle() const
{
    return "About " + versionLabel.getText();
}

juce::String MainScreenBorderComponent::getAboutMessage()
{
    const auto message = juce::String("Build date: ") + buildDate + "\n\n" + makerNotice;
    // The location line is added only when the quick start is installed.
    return HelpPages::quickStartInstalled() ? message + "\n" + HelpPages::locationLine() : message;
}

void MainScreenBorderComponent::mouseUp(const juce::MouseEvent& event)
{
    // Clicks arrive here from the label through the mouse listener; events from any other
    // component, or from one with another name, are ignored.
    if (event.eventComponent == nullptr || event.eventComponent->getName() != versionLabel.getName())
        return;
    // Centred on the whole plug-in window: centred on this bar it would reach above the window.
    UserDialogs::get().showNotice(UserDialogs::Icon::none, getAboutTitle(), getAboutMessage(), "OK",
                                  getTopLevelComponent());
}
