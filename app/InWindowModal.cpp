#include "app/InWindowModal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace
{
    /** The dialogs that hold their window, in the order they began to: the last of a window's is
        its front-most, shown over the others and answered first. Message thread. */
    std::vector<InWindowModal*>& holdingDialogs()
    {
        static std::vector<InWindowModal*> dialogs;
        return dialogs;
    }
}

/** Where the plug-in windows lie in a host's windows, keys go where the keyboard focus is, and the
    window may take the focus back to a view of its own: the one listener of the process brings it
    back to the front-most dialog of the window it went to, and only that one. Two dialogs that each
    took it back would hand it to each other for ever, each time posting the next round. */
class InWindowModal::FocusKeeper final : private juce::FocusChangeListener
{
public:
    static void dialogBeganToHold()
    {
        if (keeper().holders++ == 0)
            juce::Desktop::getInstance().addFocusChangeListener(&keeper());
    }

    static void dialogStoppedHolding()
    {
        jassert(keeper().holders > 0);
        if (--keeper().holders == 0)
            juce::Desktop::getInstance().removeFocusChangeListener(&keeper());
    }

private:
    static FocusKeeper& keeper()
    {
        static FocusKeeper instance;
        return instance;
    }

    void globalFocusChanged(juce::Component* focused) override
    {
        if (focused == nullptr)
            return;
        auto* front = InWindowModal::frontMostOver(*focused);
        if (front == nullptr || !front->keepingFocus || front == focused || front->isParentOf(focused))
            return;
        front->grabKeyboardFocus();
    }

    int holders = 0;
};

std::unique_ptr<InWindowModal> InWindowModal::show(juce::Component& window, std::unique_ptr<juce::Component> content,
                                                   std::function<void(int)> onClosed, bool escapeDismisses)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return std::unique_ptr<InWindowModal>(
        new InWindowModal(window, std::move(content), std::move(onClosed), escapeDismisses));
}

InWindowModal& InWindowModal::showUntilClosed(juce::Component& window, std::unique_ptr<juce::Component> content,
                                              std::function<void(int)> onClosed, bool escapeDismisses)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* dialog = new InWindowModal(window, std::move(content), std::move(onClosed), escapeDismisses);
    dialog->ownsItself = true;
    return *dialog;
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
    if (!holding)
        startTimer(showCheckIntervalMs);
}

InWindowModal::~InWindowModal()
{
    *alive = false;
    stopTimer();
    stopHolding();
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

InWindowModal* InWindowModal::frontMostOver(const juce::Component& component)
{
    const auto& dialogs = holdingDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (auto* held = (*it)->window; held != nullptr && (held == &component || held->isParentOf(&component)))
            return *it;
    return nullptr;
}

void InWindowModal::timerCallback()
{
    if (ended || holding || !isShowing())
        return;
    stopTimer();
    // The dialog that begins to hold its window last is its front-most: shown over the others,
    // with the keys, answered first.
    holding = true;
    holdingDialogs().push_back(this);
    toFront(false);
    if (windowsLieInHostWindows())
    {
        keepingFocus = true;
        FocusKeeper::dialogBeganToHold();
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
    stopHolding();
    setVisible(false);
    // Read before the callback, which may destroy this object unless it owns itself.
    const bool deleteItself = ownsItself;
    if (auto callback = std::exchange(onClosed, nullptr))
        callback(result);
    if (deleteItself)
        delete this;
}

void InWindowModal::stopHolding()
{
    if (!std::exchange(holding, false))
        return;
    auto& dialogs = holdingDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    if (std::exchange(keepingFocus, false))
    {
        FocusKeeper::dialogStoppedHolding();
        // The keys go on to the dialog behind it over the same window, if any: answered in turn.
        if (window != nullptr && hasKeyboardFocus(true))
            if (auto* next = frontMostOver(*window); next != nullptr && next->keepingFocus)
                next->grabKeyboardFocus();
    }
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
    if (key == juce::KeyPress::returnKey)
    {
        juce::Button* only = nullptr;
        int buttons = 0;
        for (auto* child : content->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->isShowing())
            {
                only = button;
                ++buttons;
            }
        if (buttons == 1 && only->isEnabled())
            only->triggerClick();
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
    if (ownsItself)
    {
        // Out of the window before it goes, and gone with it.
        window->removeChildComponent(this);
        window = nullptr;
        ended = true;
        stopTimer();
        report(resultDismissed);
        return;
    }
    window = nullptr;
    ended = true;
    stopTimer();
    stopHolding();
    // The dialog goes with its window: closed without a choice.
    std::weak_ptr<bool> stillAlive = alive;
    juce::MessageManager::callAsync(
        [this, stillAlive]
        {
            if (!stillAlive.expired())
                report(resultDismissed);
        });
}
