/*
 * Shows one alert request on the message thread, either waiting for its answer or handing the
 * answer to a callback. showAsync and runModal use the platform's own box when the look-and-feel
 * asks for native alerts and there are two or three buttons; otherwise both fall through to
 * showCallback. showCallback builds the framework window from the associated component's
 * look-and-feel, or the default one. runModal moves to the message thread when called elsewhere,
 * so `result` is written there before it is read.
 */
#include "app/AlertWindowInfo.h"

AlertWindowInfo::AlertWindowInfo(const juce::String& titleText, const juce::String& messageText,
                                 juce::Component* component, juce::MessageBoxIconType icon, int buttons,
                                 juce::ModalComponentManager::Callback* completionCallback, bool isModal)
    : title(titleText), message(messageText), iconType(icon), numberOfButtons(juce::jlimit(1, 3, buttons)),
      associatedComponent(component), callback(completionCallback), modal(isModal)
{
}

void* AlertWindowInfo::showCallback(void* request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& info = *static_cast<AlertWindowInfo*>(request);
    auto* component = info.associatedComponent.get();
    auto& lookAndFeel = component != nullptr ? component->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    std::unique_ptr<juce::AlertWindow> window(
        lookAndFeel.createAlertWindow(info.title, info.message, info.button1Text, info.button2Text, info.button3Text,
                                      info.iconType, info.numberOfButtons, component));
    if (window == nullptr)
    {
        // A modal request keeps `result` at 0 here; a waiting request's callback is told 0 and
        // then deleted.
        if (!info.modal && info.callback != nullptr)
        {
            // Nothing was shown: closed at once.
            std::unique_ptr<juce::ModalComponentManager::Callback> callback(info.callback);
            callback->modalStateFinished(0);
        }
        return nullptr;
    }

    window->setAlwaysOnTop(true);
    if (component != nullptr)
    {
        // As a child of the component, the alert stays inside the plug-in window and is centred on
        // it.
        component->addAndMakeVisible(*window);
        window->setCentrePosition(component->getLocalBounds().getCentre());
    }

    if (info.modal)
    {
        // Blocks in a nested loop until the alert is dismissed; the unique_ptr deletes the window
        // on return.
        info.result = window->runModalLoop();
        return nullptr;
    }

    info.window = window.get();
    // The modal manager takes over `callback` and deletes the window when it is dismissed.
    window->enterModalState(true, info.callback, true);
    window.release(); // deletes itself when dismissed
    return nullptr;
}

void AlertWindowInfo::showAsync(AlertWindowInfo& request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert(request.callback != nullptr);
    // Forcing non-modal makes showCallback take the callback path rather than the modal loop.
    request.modal = false;
    auto* component = request.associatedComponent.get();
    auto& lookAndFeel = component != nullptr ? component->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    // A one-button alert always uses the framework window.
    if (lookAndFeel.isUsingNativeAlertWindows() && request.numberOfButtons >= 2)
    {
        if (request.numberOfButtons == 2)
            juce::NativeMessageBox::showOkCancelBox(request.iconType, request.title, request.message, component,
                                                    request.callback);
        else
            juce::NativeMessageBox::showYesNoCancelBox(request.iconType, request.title, request.message, component,
                                                       request.callback);
        return;
    }

    showCallback(&request);
}

int AlertWindowInfo::runModal(AlertWindowInfo& request)
{
    request.modal = true;
    auto* manager = juce::MessageManager::getInstance();
    if (manager->isThisTheMessageThread())
        runOnMessageThread(&request);
    else
        manager->callFunctionOnMessageThread(&AlertWindowInfo::runOnMessageThread, &request);
    return request.result;
}

void* AlertWindowInfo::runOnMessageThread(void* request)
{
    auto& info = *static_cast<AlertWindowInfo*>(request);
    auto* component = info.associatedComponent.get();
    auto& lookAndFeel = component != nullptr ? component->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    if (lookAndFeel.isUsingNativeAlertWindows() && info.numberOfButtons >= 2)
    {
        if (info.numberOfButtons == 2)
            info.result =
                juce::NativeMessageBox::showOkCancelBox(info.iconType, info.title, info.message, component, nullptr)
                    ? 1
                    : 0;
        else
            info.result =
                juce::NativeMessageBox::showYesNoCancelBox(info.iconType, info.title, info.message, component, nullptr);
        return nullptr;
    }

    return showCallback(request);
}
