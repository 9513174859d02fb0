/*
 * Shows sixteen step views of one pattern between two paging buttons and serves as their
 * drag-and-drop container. The views are created once for steps 0 to 15. A page change then
 * re-binds the same views to the steps from the display step offset on rather than making new
 * ones. The paging buttons only move the pattern's offset; the owner's later call to
 * pageHasChanged does the re-binding. setDisplayFromModel then decides from the length and offset
 * which buttons and views are visible.
 */
#include "editing/StepSequencerComponent.h"

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PatternModel.h"
#include "editing/PatternExtraDataComponent.h"

StepSequencerComponent::StepSequencerComponent(PatternModel* pattern) : patternModel(pattern)
{
    for (auto* button : {&previousButton, &nextButton})
    {
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(pagingButtonColour));
        addAndMakeVisible(button);
    }
    // No bound is checked here before the new offset is passed to the pattern.
    previousButton.onClick = [this] { moveOffsetBy(-PatternModel::displayPageSteps); };
    nextButton.onClick = [this] { moveOffsetBy(PatternModel::displayPageSteps); };

    createStepDataIfPossibleAndNeeded();
    setDisplayFromModel();
}

StepSequencerComponent::~StepSequencerComponent()
{
    // Deletes the step views in the body, while the paging buttons and the rest of this component
    // still exist.
    stepComponents.clear();
}

void StepSequencerComponent::moveOffsetBy(int steps)
{
    if (patternModel != nullptr)
        patternModel->setDisplayStepOffset(patternModel->displayStepOffset + steps);
}

void StepSequencerComponent::createStepDataIfPossibleAndNeeded()
{
    // The isEmpty test makes every later call do nothing, so the views are made once.
    if (patternModel == nullptr || !stepComponents.isEmpty())
        return;
    // Grown first so that getStoredStep has steps 0 to 15 to hand out.
    patternModel->extendStepDataMemoryIfNeeded(numberOfViews);
    for (int i = 0; i < numberOfViews; ++i)
    {
        auto* view = stepComponents.add(new StepComponent(patternModel->getStoredStep(i), patternModel));
        addAndMakeVisible(view);
    }
}

void StepSequencerComponent::pageHasChanged()
{
    if (patternModel == nullptr)
        return;
    const int offset = patternModel->displayStepOffset;
    // At offset 16 this grows the array to 32 steps, so steps 16 to 31 exist before they are
    // bound.
    patternModel->extendStepDataMemoryIfNeeded(offset + numberOfViews);
    if (stepComponents.size() < numberOfViews)
        return;
    for (int i = 0; i < numberOfViews; ++i)
    {
        auto* view = stepComponents.getUnchecked(i);
        auto* step = patternModel->getStoredStep(offset + i);
        // The view stops listening to its old step before taking the new one, so the old step no
        // longer notifies it; a null step gets no listener.
        if (view->stepData != nullptr)
            view->stepData->removeActionListener(view);
        view->stepData = step;
        // The octave button keeps its own step pointer, which has to follow the view's.
        view->octButton.stepData = step;
        view->patternModel = patternModel;
        if (step != nullptr)
            step->addActionListener(view);
        view->setDisplayFromModel();
    }
    setDisplayFromModel();
}

void StepSequencerComponent::setDisplayFromModel()
{
    if (patternModel == nullptr || BuildFlavour::productVariant() == "2")
        return;
    const int length = patternModel->length;
    const int offset = patternModel->displayStepOffset;
    const int lastOffset = PatternModel::maxLength - PatternModel::displayPageSteps;
    // With length 20 and offset 0 the next button shows (16 < 20); at offset 16 it hides (32 >=
    // 20). It also hides at the last possible offset whatever the length.
    nextButton.setVisible(!(offset == lastOffset || offset + numberOfViews >= length));
    previousButton.setVisible(offset != 0);
    if (stepComponents.size() < numberOfViews)
        return;
    for (int i = 0; i < numberOfViews; ++i)
    {
        auto* view = stepComponents.getUnchecked(i);
        view->setDisplayFromModel();
        // At offset 16 with length 20, only the first four views stay visible.
        view->setVisible(offset + i < length);
    }
}

void StepSequencerComponent::setShowStrum(bool show)
{
    if (stepComponents.size() < numberOfViews)
        return;
    for (auto* view : stepComponents)
    {
        // Only views whose flag actually changes are laid out again.
        if (view->showStrum != show)
        {
            view->showStrum = show;
            view->resized();
        }
    }
}

void StepSequencerComponent::mouseDown(const juce::MouseEvent&)
{
    if (patternModel != nullptr)
        PatternExtraDataComponent::hideInstance(dynamic_cast<PluginModel*>(patternModel->getModel()));
}

void StepSequencerComponent::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(juce::Colour(backgroundColour));
    g.fillRoundedRectangle(bounds, cornerSize);
    g.setColour(juce::Colour(outlineColour));
    // The stroke is inset by half its width so the outline lies inside the bounds; jmax keeps the
    // size from going negative when the component is smaller than the stroke.
    const float inset = outlineThickness / 2.0f;
    g.drawRoundedRectangle(inset, inset, juce::jmax(bounds.getWidth() - outlineThickness, 0.0f),
                           juce::jmax(bounds.getHeight() - outlineThickness, 0.0f), cornerSize, outlineThickness);
}

void StepSequencerComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    previousButton.setBounds(0, 0, pagingButtonWidth, h);
    nextButton.setBounds(w - pagingButtonWidth, 0, pagingButtonWidth, h);
    if (stepComponents.size() < numberOfViews)
        return;
    // 66 pixels stay free for margins and paging buttons: at width 866 each cell is 50, views
    // start at 35, 85 up to 785 and are 49 wide, the last ending at 834 before the next button at
    // 841.
    const int cell = (w - 66) / numberOfViews;
    for (int i = 0; i < numberOfViews; ++i)
        stepComponents.getUnchecked(i)->setBounds(35 + i * cell, 7, cell - 1, h - 14);
}

void StepSequencerComponent::cancelDrags()
{
    // Nothing is searched while no drag runs; the children are walked from the last, so deleting
    // one leaves the indices still to visit valid.
    if (!isDragAndDropActive())
        return;
    // The framework shows a drag inside its container as a child of its own, the only child that
    // is neither a step view nor a paging button; it ends when deleted, as its Escape does.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* child = getChildComponent(i);
            child != &previousButton && child != &nextButton && dynamic_cast<StepComponent*>(child) == nullptr)
            delete child;
}
