/*
 * Runs the full-window pattern editor's buttons and length slider against the bound pattern, and
 * sends every way out through `end`. Opening takes two calls, `holdPageForEditing` and then
 * `showForPattern`. `showForPattern` moves the listener and the step sequencer to the new pattern
 * and sets `open`; while `open` is set, the length slider writes into the pattern. Every button
 * ends up hiding the step option panel, and the buttons that edit do their work only with a
 * pattern bound. "OK" compares the pattern string with `patternStringOnEntry` and hands the
 * receiver an empty string when nothing changed.
 */
#include "editing/PatternPageComponent.h"

#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "app/TextClipboard.h"
#include "core/BuildFlavour.h"
#include "core/PatternModel.h"
#include "editing/CallBackReceiver.h"
#include "editing/PatternExtraDataComponent.h"
#include "persistence/LoadSave.h"

namespace
{
    // Reads the atomic page number once and returns what the page table holds at that index;
    // `setDisplayFromModel` treats a null entry as no page.
    PageModel* currentPageOf(PluginModel& model)
    {
        return model.pages[model.currentPageNumber.load()];
    }
}

PatternPageComponent::PatternPageComponent(PluginModel* model) : pluginModel(model)
{
    // Rebuilds the live pattern from the string captured at opening, then refreshes the length and
    // step grouping from it; without a pattern only the panel is hidden.
    resetButton.onClick = [this]
    {
        hideStepOptionPanel();
        if (patternModel == nullptr)
            return;
        patternModel->setFromPatternString(patternStringOnEntry);
        setDisplayFromModel();
    };
    copyButton.onClick = [this]
    {
        hideStepOptionPanel();
        copyPattern();
    };
    pasteButton.onClick = [this]
    {
        hideStepOptionPanel();
        if (patternModel != nullptr)
            pluginModel->pasteToPattern(patternModel);
    };
    loadButton.onClick = [this]
    {
        hideStepOptionPanel();
        // `this` is passed as the view the chooser belongs to, so `end` can later close it through
        // `closeDialogsOpenedIn`.
        if (patternModel != nullptr)
            pluginModel->loadPattern(patternModel, this);
    };
    saveButton.onClick = [this]
    {
        hideStepOptionPanel();
        if (patternModel != nullptr)
            pluginModel->savePattern(patternModel, this);
    };
    importButton.onClick = [this]
    {
        hideStepOptionPanel();
        if (patternModel != nullptr)
            pluginModel->showMidiConverterComponent(patternModel);
    };
    cancelButton.onClick = [this] { doCancel(); };
    // Escape takes the same path as the button: `doCancel`, with no result.
    cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    okButton.onClick = [this]
    {
        hideStepOptionPanel();
        pressOk();
    };

    for (auto* button : {&resetButton, &copyButton, &pasteButton, &loadButton, &saveButton, &okButton, &cancelButton})
        addAndMakeVisible(button);
    addChildComponent(importButton);
    // Import stays hidden unless developer mode is on when the editor is built.
    importButton.setVisible(pluginModel->devMode);

    lengthSlider.setSliderStyle(juce::Slider::IncDecButtons);
    lengthSlider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 32, 24);
    lengthSlider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_AutoDirection);
    // Whole steps from 1 to 512; `onValueChange` casts the value to int before writing it.
    lengthSlider.setRange(minLength, maxLength, 1.0);
    lengthSlider.onValueChange = [this]
    {
        // Only while open: a length typed and not yet returned is committed by the framework when
        // its box loses the focus, which may come after the editor has closed.
        if (patternModel != nullptr && open)
            patternModel->setLength((int) lengthSlider.getValue());
    };
    addAndMakeVisible(lengthSlider);

    // A host restore reaches `endForHostRestore` through the state-copy view registration; the
    // destructor undoes both registrations.
    pluginModel->addActionListener(this);
    pluginModel->addStateCopyView(this);
    addAndMakeVisible(stepSequencer);
}

PatternPageComponent::~PatternPageComponent()
{
    // The editor only listens to a pattern while one is bound, so a null pattern has nothing to
    // remove.
    if (patternModel != nullptr)
        patternModel->removeActionListener(this);
    pluginModel->removeStateCopyView(this);
    pluginModel->removeActionListener(this);
}

// Returns the first pattern-editor child of the container, or null for a null model or a missing
// container.
PatternPageComponent* PatternPageComponent::forModel(PluginModel* model)
{
    if (model == nullptr || model->fullScreenComponent == nullptr)
        return nullptr;
    for (auto* child : model->fullScreenComponent->getChildren())
        if (auto* editor = dynamic_cast<PatternPageComponent*>(child))
            return editor;
    return nullptr;
}

void PatternPageComponent::hideStepOptionPanel()
{
    // `hideInstance` builds the panel first when it is missing, so this may create a hidden panel.
    PatternExtraDataComponent::hideInstance(pluginModel);
}

void PatternPageComponent::holdPageForEditing()
{
    pluginModel->holdCurrentPageForEditing();
}

void PatternPageComponent::showForPattern(PatternModel* pattern, CallBackReceiver* receiver,
                                          const juce::String& unchangedPatternString)
{
    callBackReceiver = receiver;
    patternStringOnEntry = unchangedPatternString;

    // Stops listening to the previous pattern before switching, so its messages no longer refresh
    // this editor.
    if (patternModel != nullptr)
        patternModel->removeActionListener(this);
    // Only the first binding, when the sequencer had no pattern yet, lays the sequencer out again;
    // later rebinding keeps its layout.
    const bool sequencerHadPattern = stepSequencer.patternModel != nullptr;
    patternModel = pattern;
    stepSequencer.patternModel = pattern;
    stepSequencer.createStepDataIfPossibleAndNeeded();
    stepSequencer.pageHasChanged();
    stepSequencer.setDisplayFromModel();
    if (!sequencerHadPattern)
        stepSequencer.resized();
    if (patternModel != nullptr)
        patternModel->addActionListener(this);
    setDisplayFromModel();
    // From here the length slider writes into the pattern; `setDisplayFromModel` above set the
    // slider without notification.
    open = true;
    setVisible(true);
}

void PatternPageComponent::copyPattern()
{
    if (patternModel == nullptr)
        return;
    pluginModel->copyPattern(patternModel);
    if (pluginModel->devMode)
    {
        // The text as a freshly read pattern writes it, as the pattern files do.
        const PatternModel copy(patternModel->getPatternString(), pluginModel);
        TextClipboard::get().copyText(copy.getPatternString());
    }
}

// `open` is false when `showForPattern` never ran or the editor has already ended; that path hands
// no result.
void PatternPageComponent::pressOk()
{
    if (patternModel == nullptr || !open)
    {
        // Nothing was edited: leave as "Cancel" does, without a result.
        doCancel();
        return;
    }
    // A length typed and not yet returned is part of the edit "OK" hands on.
    lengthSlider.hideTextBox(false);
    // Kept locally because `end` clears `callBackReceiver` before the callback runs.
    auto* receiver = callBackReceiver;
    auto text = patternModel->getPatternString();
    // Opened with "abc" and still "abc": the receiver gets an empty string, which means no edit.
    if (text == patternStringOnEntry)
        text.clear();
    // `end` runs before the callback, so the held page is already put back when the receiver sees
    // the text.
    end(true);
    if (receiver != nullptr)
    {
        receiver->callback(text);
        receiver->finalize("OK");
    }
}

void PatternPageComponent::doCancel()
{
    end(true);
}

void PatternPageComponent::prepareToLeave()
{
    // The receiver is forgotten before the page is released, so nothing in the release can reach
    // it.
    callBackReceiver = nullptr;
    pluginModel->releaseHeldPage(true);
}

void PatternPageComponent::endForHostRestore()
{
    // The model has let go of the page it held; what the host restored stays.
    end(false);
}

void PatternPageComponent::end(bool putPageBack)
{
    // Whatever ends the editor, nothing of it writes into the page any more: the edit not yet
    // committed is dropped first (hiding would commit it), and what is open over it goes.
    open = false;
    // Discarding the typed text comes after `open` is cleared, so any value change it causes is
    // ignored by `onValueChange`.
    lengthSlider.hideTextBox(true);
    stepSequencer.cancelDrags();
    PopupMenus::get().closeMenusOpenedIn(*this);
    pluginModel->closeDialogsOpenedIn(*this);
    hideStepOptionPanel();
    // A host restore only forgets the receiver: the model has already let go of the held page, and
    // putting it back would overwrite the restored state.
    if (putPageBack)
        prepareToLeave();
    else
        callBackReceiver = nullptr;
    setVisible(false);
}

void PatternPageComponent::setDisplayFromModel()
{
    if (BuildFlavour::productVariant() == "2")
        return;
    // Without a pattern the display falls back to 4 steps, full chord and no triplets.
    int length = 4;
    int mode = PatternModel::modeFullChord;
    bool triplets = false;
    if (patternModel != nullptr)
    {
        length = patternModel->length;
        mode = patternModel->mode;
        // A note length of 8 is in the triplet list, so step numbers 1, 4, 7 … start beats; 6 is
        // not, so 1, 5, 9 … do.
        triplets = std::find(std::begin(tripletNoteLengths), std::end(tripletNoteLengths), patternModel->noteLength) !=
                   std::end(tripletNoteLengths);
    }
    stepSequencer.setVisible(true);
    lengthSlider.setValue(length, juce::dontSendNotification);
    // Grouping is set only once the sequencer has its full set of step views.
    if (stepSequencer.stepComponents.size() == StepSequencerComponent::numberOfViews)
        for (auto* view : stepSequencer.stepComponents)
            view->stepsPerBeat = triplets ? 3 : 4;
    const auto* page = currentPageOf(*pluginModel);
    // Strum is shown only for a full-chord pattern on a page that does not trigger single notes;
    // with no current page it is hidden.
    stepSequencer.setShowStrum(mode == PatternModel::modeFullChord && page != nullptr &&
                               page->patternTriggerType != PageModel::triggerSingleNotes);
    stepSequencer.setDisplayFromModel();
}

void PatternPageComponent::actionListenerCallback(const juce::String& message)
{
    // An offset change re-pages the sequencer, "pastePatternIsPossibleNow" changes nothing shown
    // here, and every other message refreshes the display.
    if (message == "displayStepOffsetChange")
        stepSequencer.pageHasChanged();
    else if (message != "pastePatternIsPossibleNow")
        setDisplayFromModel();
    if (message == "activeChange" || message == "doReset" || message == "inputSourceChange")
        repaint();
}

void PatternPageComponent::mouseDown(const juce::MouseEvent&)
{
    hideStepOptionPanel();
}

// Dims the whole window, then draws an opaque centred box; in a 1000x600 window the box is 700x390
// at (150, 105).
void PatternPageComponent::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(juce::Colour(dimColour));
    const int boxWidth = (int) (w * boxWidthShare);
    const int boxHeight = (int) (h * boxHeightShare);
    const juce::Rectangle<int> box((w - boxWidth) / 2, (h - boxHeight) / 2, boxWidth, boxHeight);
    auto& lookAndFeel = getLookAndFeel();
    const auto background = lookAndFeel.isColourSpecified(juce::ResizableWindow::backgroundColourId)
                                ? lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId)
                                : juce::Colours::black;
    g.setColour(background.withAlpha(1.0f));
    g.fillRect(box);
    g.setColour(juce::Colour(frameColour));
    g.drawRect(box, 1);
}

// Everything is placed at fixed offsets from the horizontal centre, except the OK row, which
// follows the height: a 600-high window puts it at y 420.
void PatternPageComponent::resized()
{
    const int c = getWidth() / 2;
    const int okY = (int) (getHeight() * okRowShare);
    stepSequencer.setBounds(c - 275, 120, 550, 167);
    resetButton.setBounds(c - 273, 297, 60, 24);
    copyButton.setBounds(c - 203, 297, 60, 24);
    pasteButton.setBounds(c - 133, 297, 60, 24);
    loadButton.setBounds(c - 63, 297, 60, 24);
    saveButton.setBounds(c + 7, 297, 60, 24);
    importButton.setBounds(c + 77, 297, 60, 24);
    lengthSlider.setBounds(c + 204, 297, 71, 24);
    cancelButton.setBounds(c - 105, okY, 100, 30);
    okButton.setBounds(c + 5, okY, 100, 30);
}
