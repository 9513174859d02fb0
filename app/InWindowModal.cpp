#include "app/InWindowModal.h"

#include <juce_audio_processors/juce_audio_processors.h>

std::unique_ptr<InWindowModal> InWindowModal::show(juce::Component& window, std::unique_ptr<juce::Component> content,
                                                   std::function<void(int)> onClosed, bool escapeDismisses)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return std::unique_ptr<InWindowModal>(
        new InWindowModal(window, std::move(content), std::move(onClosed), escapeDismisses));
}

InWindowModal::InWindowModal(juce::Component& windowToCover, std::unique_ptr<juce::Component> contentToShow,
                             std::function<void(int)> onClosedCallback, bool escapeCloses)
    : window(&windowToCover), content(std::move(contentToShow)), onClosed(std::move(onClosedCallback)),
      escapeDismisses(escapeCloses)
{
    setWantsKeyboardFocus(true);
    setAlwaysOnTop(true);
    addAndMakeVisible(*content);
    window->addAndMakeVisible(this);
    window->addComponentListener(this);
    setBounds(window->getLocalBounds());
    toFront(false);
    // The framework's modal state is dropped again at once when it starts before the window is on
    // screen, and the keyboard focus cannot be taken there; until then the backdrop alone takes
    // the clicks.
    timerCallback();
    if (!enteredModalState && !keepingFocus)
        startTimer(showCheckIntervalMs);
}

InWindowModal::~InWindowModal()
{
    *alive = false;
    stopTimer();
    stopKeepingFocus();
    if (isCurrentlyModal(false))
        exitModalState(resultDismissed);
    if (window != nullptr)
    {
        window->removeComponentListener(this);
        window->removeChildComponent(this);
    }
}

bool InWindowModal::windowsLieInHostWindows()
{
    const auto format = juce::PluginHostType::getPluginLoadedAs();
    return format != juce::AudioProcessor::wrapperType_Undefined &&
           format != juce::AudioProcessor::wrapperType_Standalone;
}

void InWindowModal::timerCallback()
{
    if (ended || enteredModalState || keepingFocus || !isShowing())
        return;
    stopTimer();
    if (windowsLieInHostWindows())
    {
        keepingFocus = true;
        juce::Desktop::getInstance().addFocusChangeListener(this);
        grabKeyboardFocus();
        return;
    }
    enteredModalState = true;
    std::weak_ptr<bool> stillAlive = alive;
    enterModalState(true,
                    juce::ModalCallbackFunction::create(
                        [this, stillAlive](int result)
                        {
                            if (!stillAlive.expired())
                                report(result);
                        }),
                    false);
}

void InWindowModal::close(int result)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ended = true;
    stopTimer();
    if (isCurrentlyModal(false))
    {
        exitModalState(result); // reports through the modal callback, from the message loop
        return;
    }
    // Not modal: report from the message loop all the same, never from inside the caller.
    std::weak_ptr<bool> stillAlive = alive;
    juce::MessageManager::callAsync(
        [this, stillAlive, result]
        {
            if (!stillAlive.expired())
                report(result);
        });
}

void InWindowModal::report(int result)
{
    stopKeepingFocus();
    setVisible(false);
    if (auto callback = std::exchange(onClosed, nullptr))
        callback(result); // may destroy this object
}

void InWindowModal::stopKeepingFocus()
{
    if (std::exchange(keepingFocus, false))
        juce::Desktop::getInstance().removeFocusChangeListener(this);
}

juce::Rectangle<int> InWindowModal::getContentAreaInWindow() const
{
    return content->getBounds()
        .toFloat()
        .transformedBy(content->getTransform())
        .getSmallestIntegerContainer()
        .translated(getX(), getY());
}

void InWindowModal::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backdropColour));
}

void InWindowModal::resized()
{
    // The content keeps its own size and is centred; when the window is smaller it is scaled down
    // to fit, never up.
    const auto size = content->getLocalBounds();
    content->setTopLeftPosition(0, 0);
    const float scale = juce::jmin(1.0f, (float) getWidth() / (float) juce::jmax(1, size.getWidth()),
                                   (float) getHeight() / (float) juce::jmax(1, size.getHeight()));
    const float x = ((float) getWidth() - (float) size.getWidth() * scale) * 0.5f;
    const float y = ((float) getHeight() - (float) size.getHeight() * scale) * 0.5f;
    content->setTransform(juce::AffineTransform::scale(scale).translated(std::round(x), std::round(y)));
}

bool InWindowModal::keyPressed(const juce::KeyPress& key)
{
    if (escapeDismisses && key == juce::KeyPress::escapeKey)
    {
        close(resultDismissed);
        return true;
    }
    return true; // nothing behind the dialog takes keys while it is open
}

bool InWindowModal::canModalEventBeSentToComponent(const juce::Component* target)
{
    if (target == nullptr || window == nullptr || target->getTopLevelComponent() == window->getTopLevelComponent())
        return false;
    return modalComponentsBelowLetThrough(*this, target);
}

bool InWindowModal::modalComponentsBelowLetThrough(const juce::Component& modal, const juce::Component* target)
{
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i) // 0: on top
    {
        if (manager.getModalComponent(i) != &modal)
            continue;
        auto* below = manager.getModalComponent(i + 1);
        return below == nullptr || below == target || below->isParentOf(target) ||
               below->canModalEventBeSentToComponent(target);
    }
    return true;
}

void InWindowModal::globalFocusChanged(juce::Component* focused)
{
    // Keys go where the focus is: a focus that went behind the dialog (the window took the focus
    // back to a view of its own, a view took it) comes back. Another dialog over the window keeps
    // it.
    if (window == nullptr || focused == nullptr || !window->isParentOf(focused) || focused == this ||
        isParentOf(focused) || focused->findParentComponentOfClass<InWindowModal>() != nullptr)
        return;
    grabKeyboardFocus();
}

void InWindowModal::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (wasResized && window != nullptr)
        setBounds(window->getLocalBounds());
}

void InWindowModal::componentBeingDeleted(juce::Component& component)
{
    if (&component != window)
        return;
    window->removeComponentListener(this);
    window = nullptr;
    ended = true;
    stopTimer();
    stopKeepingFocus();
    // The dialog goes with its window: closed without a choice.
    std::weak_ptr<bool> stillAlive = alive;
    juce::MessageManager::callAsync(
        [this, stillAlive]
        {
            if (!stillAlive.expired())
                report(resultDismissed);
        });
}
