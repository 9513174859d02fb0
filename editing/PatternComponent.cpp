/*
 * Shows one pattern as a row of the page body and edits it: each control's handler writes straight
 * to the pattern, and setDisplayFromModel redraws the row from the pattern whenever the pattern or
 * the plug-in model sends a message. The row itself listens to its pattern, while the nested
 * InstanceMessages object listens to the plug-in model for paste availability, page changes and
 * full repaints. The mode list and the strum display depend on the trigger type of the plug-in
 * model's current page, so a page change redisplays every row. setPatternModel re-points the row
 * and its step sequencer to another pattern without rebuilding either.
 */
#include "editing/PatternComponent.h"

#include "app/BinaryResources.h"
#include "app/GraphicTools.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/InputTransformerEditor.h"
#include "editing/PageBorderComponent.h"

#include <algorithm>

namespace
{
    juce::Image embeddedImage(const char* name)
    {
        int size = 0;
        // A missing resource gives a null pointer and so an empty image instead of a failed
        // decode.
        const char* data = BinaryData::getNamedResource(name, size);
        return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
    }

    /** The SVG icon `svgName` with its black shapes in `colour`; null when the text does not parse. */
    std::unique_ptr<juce::Drawable> recolouredIcon(const char* svgName, juce::Colour colour)
    {
        int size = 0;
        auto drawable = GraphicTools::createDrawableFromSVG(BinaryData::getNamedResource(svgName, size));
        // Only pure black is swapped, so the icons are drawn in black for this recolouring to
        // work.
        if (drawable != nullptr)
            drawable->replaceColour(juce::Colours::black, colour);
        return drawable;
    }

    /** Normal (grey) and "on" (white) images of a toggle from an SVG icon, or both from the PNG
        fall-back when the SVG does not parse. */
    void setToggleIcon(juce::DrawableButton& button, const char* svgName, const char* pngName)
    {
        auto normal = recolouredIcon(svgName, juce::Colour(PatternComponent::iconGrey));
        auto on = recolouredIcon(svgName, juce::Colours::white);
        if (normal == nullptr || on == nullptr)
        {
            // In the fall-back both states share one picture, so "on" and "off" look the same.
            auto image = std::make_unique<juce::DrawableImage>();
            image->setImage(embeddedImage(pngName));
            normal = image->createCopy();
            on = std::move(image);
        }
        button.setImages(normal.get(), nullptr, nullptr, nullptr, on.get());
    }

    /** An image button drawn in grey, a lighter grey under the mouse and blue when pressed or on. */
    void setLinkIcon(juce::ImageButton& button, const char* pngName)
    {
        const auto image = embeddedImage(pngName);
        const juce::Colour grey(PatternComponent::iconGrey);
        // The three image states are normal in grey, hover at 1.2 times that brightness, and down
        // in the slider colour; the button resizes to the image and keeps its proportions.
        button.setImages(true, true, true, image, 1.0f, grey, image, 1.0f, grey.withMultipliedBrightness(1.2f), image,
                         1.0f, juce::Colour(PatternComponent::sliderColour));
    }

    void styleBarSlider(juce::Slider& slider, double minimum, double maximum)
    {
        slider.setSliderStyle(juce::Slider::LinearBar);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        // An interval of 1 makes the bar slider step only through whole numbers.
        slider.setRange(minimum, maximum, 1.0);
        slider.setColour(juce::Slider::trackColourId, juce::Colour(PatternComponent::sliderColour));
    }
}

PatternComponent::PatternComponent(PatternModel* pattern, bool firstRow, PluginModel* model)
    : patternModel(pattern), pluginModel(model), stepSequencer(pattern), isFirstRow(firstRow)
{
    jassert(pattern != nullptr);
    // The pattern id picks one of four accent colours; see accentColourFor.
    accentColour = accentColourFor(patternModel->id);

    // The dark boxes lie behind the run-mode buttons and the child link.
    addAndMakeVisible(runModeBox);
    // Children added earlier are painted beneath later ones, so these boxes must be added before
    // the buttons they sit behind.
    addAndMakeVisible(childButtonBox);

    setToggleIcon(activeButton, "powerIcon_svg", "powerIcon_png");
    activeButton.setClickingTogglesState(true);
    activeButton.setColour(juce::TextButton::buttonOnColourId, accentColour);
    activeButton.onClick = [this]
    {
        // The second argument is passed as the shown code gives it; the row flips between 1 and 0
        // and lays itself out again.
        patternModel->setActive(patternModel->active == 1 ? 0 : 1, true);
        resized();
    };
    addAndMakeVisible(activeButton);

    setLinkIcon(childButton, "chainLink_png");
    childButton.setClickingTogglesState(true);
    childButton.onClick = [this]
    {
        // A source of -1 marks the pattern as a child; clicking toggles between that and source 0.
        patternModel->setInputSource(patternModel->inputSource != -1 ? -1 : 0);
        resized();
    };
    addAndMakeVisible(childButton);

    setToggleIcon(startHereButton, "leaveIcon_svg", "leaveIcon_png");
    startHereButton.setClickingTogglesState(true);
    startHereButton.setColour(juce::TextButton::buttonOnColourId, accentColour);
    startHereButton.onClick = [this] { patternModel->setStartHere(patternModel->startHere == 1 ? 0 : 1); };
    addAndMakeVisible(startHereButton);

    chainButton.setColour(juce::TextButton::buttonOnColourId, accentColour);
    chainButton.onClick = [this] { clickOnChain(); };
    addAndMakeVisible(chainButton);

    resetButton.onClick = [this] { patternModel->doReset(); };
    addAndMakeVisible(resetButton);

    modeBox.setJustificationType(juce::Justification::centred);
    // These items are placeholders; setDisplayFromModel replaces them with the list for the
    // current page's trigger type.
    const char* const initialModes[] = {"Input",           "Input (together)",      "Scale",
                                        "Scale (safe)",    "Input + scale",         "Input + scale (safe)",
                                        "Input 1 + scale", "Input 1 + scale (safe)"};
    for (int i = 0; i < (int) std::size(initialModes); ++i)
        modeBox.addItem(initialModes[i], i + 1);
    modeBox.onChange = [this]
    {
        // Id 0 means nothing is selected, which happens while the list is rebuilt, and must not be
        // written to the pattern as a mode.
        if (modeBox.getSelectedId() > 0)
            patternModel->setMode(modeBox.getSelectedId());
    };
    addAndMakeVisible(modeBox);

    for (const auto& size : stepSizes)
        noteLengthBox.addItem(size.text, size.ticks);
    noteLengthBox.onChange = [this]
    {
        if (noteLengthBox.getSelectedId() > 0)
            patternModel->setNoteLength(noteLengthBox.getSelectedId());
    };
    addAndMakeVisible(noteLengthBox);

    styleBarSlider(octaveSlider, minOctave, maxOctave);
    octaveSlider.setLookAndFeel(&sliderLookAndFeel);
    octaveSlider.onValueChange = [this] { patternModel->setOctShift((int) octaveSlider.getValue()); };
    addAndMakeVisible(octaveSlider);

    const std::pair<juce::ImageButton*, const char*> runModeButtons[] = {{&repeat0Button, "repeatArrow_png"},
                                                                         {&repeatMinus1Button, "repeatToBar_png"},
                                                                         {&repeatMinus2Button, "repeatBothWays_png"}};
    for (int i = 0; i < (int) std::size(runModeButtons); ++i)
    {
        auto& button = *runModeButtons[i].first;
        setLinkIcon(button, runModeButtons[i].second);
        button.setRadioGroupId(runModeRadioGroup);
        button.setClickingTogglesState(true);
        // The button's index is negated into the repeat value: the first button sets 0, the second
        // -1 and the third -2.
        button.onClick = [this, repeat = -i] { patternModel->setRepeat(repeat); };
        addAndMakeVisible(button);
    }

    lengthSlider.setSliderStyle(juce::Slider::IncDecButtons);
    lengthSlider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 32, 24);
    lengthSlider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_AutoDirection);
    lengthSlider.setRange(1, maxLength, 1);
    lengthSlider.onValueChange = [this] { patternModel->setLength((int) lengthSlider.getValue()); };
    addAndMakeVisible(lengthSlider);

    styleBarSlider(weightSlider, 0, maxWeight);
    // An alt-double-click puts the weight back to defaultWeight.
    weightSlider.setDoubleClickReturnValue(true, defaultWeight, juce::ModifierKeys::altModifier);
    weightSlider.setTextValueSuffix(" relative weight");
    weightSlider.onValueChange = [this] { patternModel->setWeight((int) weightSlider.getValue()); };
    addAndMakeVisible(weightSlider);

    addAndMakeVisible(stepSequencer);

    copyButton.onClick = [this]
    {
        if (pluginModel != nullptr)
            pluginModel->copyPattern(patternModel);
    };
    pasteButton.onClick = [this]
    {
        if (pluginModel != nullptr)
            pluginModel->pasteToPattern(patternModel);
    };
    // Paste stays disabled until the plug-in model sends "pastePatternIsPossibleNow".
    pasteButton.setEnabled(false);
    saveButton.onClick = [this]
    {
        if (pluginModel != nullptr)
            pluginModel->savePattern(patternModel);
    };
    loadButton.onClick = [this]
    {
        if (pluginModel != nullptr)
            pluginModel->loadPattern(patternModel);
    };
    importButton.onClick = [this]
    {
        if (pluginModel != nullptr)
            pluginModel->showMidiConverterComponent(patternModel);
    };
    for (auto* button : {&copyButton, &pasteButton, &saveButton, &loadButton, &importButton})
        addAndMakeVisible(*button);

    for (auto* label : {&weightLabel, &octaveLabel, &modeLabel, &stepSizeLabel, &runModeLabel})
        addAndMakeVisible(*label);

    patternModel->addActionListener(this);
    // A separate listener object is needed because the row's own callback already answers its
    // pattern's messages.
    if (pluginModel != nullptr)
        pluginModel->addActionListener(&instanceMessages);

    // The listeners are registered before the first display, so every control already matches the
    // pattern when the row first appears.
    setDisplayFromModel();
}

PatternComponent::~PatternComponent()
{
    patternModel->removeActionListener(this);
    if (pluginModel != nullptr)
        pluginModel->removeActionListener(&instanceMessages);
    // The look-and-feel member is destroyed with the row, and JUCE expects no component to still
    // use a look-and-feel when it is deleted.
    octaveSlider.setLookAndFeel(nullptr);
}

//==================================================================================================
// Rules

juce::Colour PatternComponent::accentColourFor(int patternId)
{
    // Ids 0 to 3 map to themselves and larger ids wrap, so id 6 gives colour 2; any negative
    // remainder gives colour 3.
    int remainder = patternId % 4;
    if (remainder < 0)
        remainder = 3;
    return juce::Colour(accentColours[remainder]);
}

std::vector<std::pair<int, juce::String>> PatternComponent::modeItemsFor(int triggerType)
{
    // Single-note pages offer no modes 2, 7 or 8, so their list has five items instead of eight.
    if (triggerType == PageModel::triggerSingleNotes)
        return {
            {1, "Input note"}, {3, "Scale"}, {4, "Scale (safe)"}, {5, "Input + scale"}, {6, "Input + scale (safe)"}};
    return {{1, "Input notes"},       {2, "All input notes together"}, {3, "Scale"},
            {4, "Scale (safe)"},      {5, "Input notes + scale"},      {6, "Input notes + scale (safe)"},
            {7, "Bass note + scale"}, {8, "Bass note + scale (safe)"}};
}

int PatternComponent::shownModeFor(int storedMode, int triggerType)
{
    // On single-note pages, stored modes missing from the shorter list are shown as their nearest
    // listed entry: 2 as 1, 7 as 5 and 8 as 6. The pattern keeps its stored mode.
    if (triggerType != PageModel::triggerSingleNotes)
        return storedMode;
    switch (storedMode)
    {
        case 2: return 1;
        case 7: return 5;
        case 8: return 6;
        default: return storedMode;
    }
}

bool PatternComponent::isTripletLength(int ticks)
{
    // Note lengths with one of these tick counts are treated as triplets and drawn with
    // tripletStepsPerBeat.
    for (int triplet : {2, 4, 8, 16, 32, 64})
        if (ticks == triplet)
            return true;
    return false;
}

int PatternComponent::currentPageTriggerType() const
{
    auto* page = pluginModel != nullptr ? pluginModel->getCurrentPage() : nullptr;
    // This reads the plug-in model's current page, not the pattern's own page. With no plug-in
    // model or no current page it falls back to triggerChordsRestart, which shows the full mode
    // list.
    return page != nullptr ? page->patternTriggerType : PageModel::triggerChordsRestart;
}

//==================================================================================================
// Display

void PatternComponent::setDisplayFromModel()
{
    // In product variant "2" the row leaves its controls as they are.
    if (BuildFlavour::productVariant() == "2")
        return;

    const int triggerType = currentPageTriggerType();
    // Every control below is set with dontSendNotification, so showing a value does not run its
    // onChange handler and write it back to the pattern.
    modeBox.clear(juce::dontSendNotification);
    for (const auto& item : modeItemsFor(triggerType))
        modeBox.addItem(item.second, item.first);

    const bool active = patternModel->active == 1;
    activeButton.setToggleState(active, juce::dontSendNotification);

    const auto* ownPage = patternModel->getPage();
    // The chain button follows the trigger type of the pattern's own page, unlike the mode list,
    // which follows the plug-in model's current page.
    const bool ownPageSingleNotes = ownPage != nullptr && ownPage->patternTriggerType == PageModel::triggerSingleNotes;
    const bool child = patternModel->inputSource == -1;

    childButton.setVisible(!isFirstRow && active);
    childButtonBox.setVisible(!isFirstRow && active);
    // A child pattern (source -1) hides "start here" and its weight, and an inactive row hides
    // almost every control.
    startHereButton.setVisible(active && !child);
    chainButton.setVisible(active && !ownPageSingleNotes);
    for (juce::Component* control :
         {(juce::Component*) &modeBox, (juce::Component*) &noteLengthBox, (juce::Component*) &octaveSlider,
          (juce::Component*) &repeat0Button, (juce::Component*) &repeatMinus1Button,
          (juce::Component*) &repeatMinus2Button, (juce::Component*) &lengthSlider, (juce::Component*) &stepSequencer,
          (juce::Component*) &copyButton, (juce::Component*) &resetButton, (juce::Component*) &pasteButton,
          (juce::Component*) &saveButton, (juce::Component*) &loadButton, (juce::Component*) &importButton,
          (juce::Component*) &modeLabel, (juce::Component*) &stepSizeLabel, (juce::Component*) &octaveLabel,
          (juce::Component*) &runModeLabel, (juce::Component*) &runModeBox})
        control->setVisible(active);
    weightSlider.setVisible(active && !child);
    weightLabel.setVisible(active && !child);
    childButton.setToggleState(child, juce::dontSendNotification);

    startHereButton.setToggleState(patternModel->startHere == 1, juce::dontSendNotification);
    // The button is lit when the pattern's chain holds any data.
    chainButton.setToggleState(patternModel->inputTransformer.getDataString().isNotEmpty(), juce::dontSendNotification);

    modeBox.setSelectedId(shownModeFor(patternModel->mode, triggerType), juce::dontSendNotification);
    noteLengthBox.setSelectedId(patternModel->noteLength, juce::dontSendNotification);
    octaveSlider.setValue(patternModel->octShift, juce::dontSendNotification);
    // Only the matching radio button is turned on and the group turns the others off; a repeat
    // value other than 0, -1 or -2 leaves the buttons as they were.
    if (patternModel->repeat == 0)
        repeat0Button.setToggleState(true, juce::dontSendNotification);
    else if (patternModel->repeat == -1)
        repeatMinus1Button.setToggleState(true, juce::dontSendNotification);
    else if (patternModel->repeat == -2)
        repeatMinus2Button.setToggleState(true, juce::dontSendNotification);
    lengthSlider.setValue(patternModel->length, juce::dontSendNotification);
    weightSlider.setValue(patternModel->weight, juce::dontSendNotification);

    // Steps per beat are set only while the sequencer holds its full set of step views.
    if (stepSequencer.stepComponents.size() == StepSequencerComponent::numberOfViews)
    {
        const int perBeat = isTripletLength(patternModel->noteLength) ? tripletStepsPerBeat : straightStepsPerBeat;
        for (auto* view : stepSequencer.stepComponents)
            view->stepsPerBeat = perBeat;
    }

    // Strum is shown only for full-chord mode on a page that is not in single-note mode.
    stepSequencer.setShowStrum(patternModel->mode == PatternModel::modeFullChord &&
                               triggerType != PageModel::triggerSingleNotes);
    stepSequencer.setDisplayFromModel();
}

void PatternComponent::setPatternModel(PatternModel* pattern)
{
    jassert(pattern != nullptr);
    if (pattern == nullptr)
        return;
    const auto* old = patternModel;
    // This is worked out before the swap because paint draws the background and child strip from
    // these two fields.
    const bool needsRepaint = old->active != pattern->active || old->inputSource != pattern->inputSource;

    patternModel->removeActionListener(this);
    patternModel = pattern;
    patternModel->addActionListener(this);

    // The sequencer is bound to the new pattern, creates step data if it has none, and then has
    // its step views rebind to the new pattern's steps.
    stepSequencer.patternModel = pattern;
    stepSequencer.createStepDataIfPossibleAndNeeded();
    stepSequencer.pageHasChanged();

    setDisplayFromModel();
    if (needsRepaint)
        repaint();
}

void PatternComponent::clickOnChain()
{
    // This flag is set only when the current page's trigger type is triggerChordsSequence.
    const bool chordChangeRow = currentPageTriggerType() == PageModel::triggerChordsSequence;
    // The answer goes into the chain of the pattern it was opened on.
    auto* pattern = patternModel;
    InputTransformerEditor::editInputTransformerData(
        pattern->inputTransformer.getDataString(), chordChangeRow,
        pluginModel != nullptr ? pluginModel->fullScreenComponent : nullptr, pluginModel,
        [pattern](const juce::String& edited)
        {
            // A cancelled edit leaves the chain unchanged.
            if (edited != InputTransformerEditor::cancelResult)
                pattern->inputTransformer.setValuesFromString(edited);
        });
}

void PatternComponent::forwardToCurrentPage(const juce::String& message)
{
    if (pluginModel == nullptr)
        return;
    auto* page = pluginModel->getCurrentPage();
    // A quiet page gets neither the host notice nor the message.
    if (page == nullptr || page->quiet.load())
        return;
    // The host is told of the change before the page's own listeners react.
    pluginModel->informHostAboutChanges();
    page->sendActionMessage(message);
}

void PatternComponent::actionListenerCallback(const juce::String& message)
{
    // A display offset change only rebinds the step views; every other message redisplays the
    // whole row.
    if (message == "displayStepOffsetChange")
        stepSequencer.pageHasChanged();
    else
        setDisplayFromModel();

    // These messages change what paint draws, such as the background and the child strip.
    if (message == "activeChange" || message == "doReset" || message == "inputSourceChange")
        repaint();

    // Mode and chain changes also concern page-wide views, such as the header's check of whether
    // the page needs a scale, so they are passed on to the current page.
    if (message == "modeChange" || message == "setInputTransformerValues")
        forwardToCurrentPage(message);
}

void PatternComponent::InstanceMessages::actionListenerCallback(const juce::String& message)
{
    if (message == "pastePatternIsPossibleNow")
    {
        row.pasteButton.setEnabled(true);
    }
    else if (message == PluginModel::pageChangeMessage)
    {
        // Mode items and strum display depend on the current page's trigger type, so a page change
        // redisplays the row.
        row.setDisplayFromModel();
    }
    else if (message == PluginModel::repaintEverythingMessage)
    {
        // The pattern was replaced without messages of its own: its display offset may have
        // moved back to the start as well, so the step views are bound to its steps again.
        row.stepSequencer.pageHasChanged();
        row.setDisplayFromModel();
        row.repaint();
    }
}

//==================================================================================================
// View

void PatternComponent::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int x = std::min(w, leftMargin);
    // Up to 3 px at the bottom are left unpainted, which leaves a gap between stacked rows.
    const int h = getHeight() - std::min(getHeight(), 3);
    const bool active = patternModel->active == 1;

    g.setColour(juce::Colour(active ? activeBackground : inactiveBackground));
    g.fillRect(x, 0, w - x, h);
    g.setColour(juce::Colour(outlineColour));
    g.drawRect(x, 0, w - x, h, 1);

    int lineX = x;
    if (patternModel->inputSource == -1)
    {
        if (active)
        {
            g.setColour(juce::Colour(childStripColour));
            // The child strip is 11 px wide inside the outline and only drawn for active rows.
            g.fillRect(x + 1, 1, 11, std::max(0, h - 2));
        }
        // The dashed line moves right for a child row, whether or not it is active.
        lineX += childMarkerShift;
    }

    if (active)
    {
        // A dash of 3 px is followed by a gap of 1 px, drawn 1.5 px thick in the accent colour.
        const float dashes[] = {3.0f, 1.0f};
        const float lineXf = (float) lineX + 0.75f;
        g.setColour(accentColour);
        g.drawDashedLine(juce::Line<float>(lineXf, 1.0f, lineXf, (float) (h - 2)), dashes, 2, 1.5f);
    }
}

void PatternComponent::resized()
{
    // Fixed pixel positions: the row's layout does not change with its width, and the right-hand
    // button column ends at x = 1071.
    activeButton.setBounds(24, 62, 38, 38);
    chainButton.setBounds(24, 104, 38, 22);
    startHereButton.setBounds(24, 130, 38, 22);
    childButton.setBounds(117, 5, 24, 12);
    modeBox.setBounds(104, 57, 194, 29);
    noteLengthBox.setBounds(309, 57, 93, 29);
    repeat0Button.setBounds(316, 116, 22, 16);
    repeatMinus1Button.setBounds(344, 118, 22, 12);
    repeatMinus2Button.setBounds(373, 117, 22, 15);
    weightSlider.setBounds(168, 116, 102, 11);
    octaveSlider.setBounds(168, 130, 102, 11);
    stepSequencer.setBounds(426, 10, 550, 167);
    resetButton.setBounds(1000, 10, 71, 20);
    copyButton.setBounds(1000, 35, 71, 20);
    pasteButton.setBounds(1000, 54, 71, 20);
    loadButton.setBounds(1000, 73, 71, 20);
    saveButton.setBounds(1000, 92, 71, 20);
    importButton.setBounds(1000, 111, 71, 20);
    lengthSlider.setBounds(1000, 151, 71, 24);
    weightLabel.setBounds(110, 115, 53, 12);
    octaveLabel.setBounds(110, 130, 53, 12);
    modeLabel.setBounds(110, 83, 46, 15);
    stepSizeLabel.setBounds(325, 83, 61, 15);
    runModeLabel.setBounds(325, 133, 61, 15);
    runModeBox.setBounds(310, 113, 92, 22);
    // The box starts at y = -3, so it extends past the row's top edge.
    childButtonBox.setBounds(109, -3, 40, 26);
}
