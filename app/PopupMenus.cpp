/*
 * Shows JUCE popup menus asynchronously and keeps a record of each open one, so that every menu
 * opened from a window, or from any component inside it, can be dismissed when that window goes.
 * show() records the component a menu came from and the modal window the menu made. A record is
 * dropped when its menu answers or when it is closed here. get() returns the instance set by
 * setForTesting if there is one, otherwise one shared JUCE-backed instance.
 */
#include "app/PopupMenus.h"

#include <atomic>
#include <memory>
#include <vector>

namespace
{
    class JucePopupMenus final : public PopupMenus
    {
    public:
        void show(const juce::PopupMenu& menu, juce::Component& openedFrom, juce::Component* target,
                  std::function<void(int)> onChosen) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            auto open = std::make_shared<OpenMenu>();
            open->openedFrom = &openedFrom;
            openMenus.push_back(open);

            // Drawn with the look of its own window: the default look and feel belongs to the
            // window opened last, which may close first.
            juce::PopupMenu shown(menu);
            shown.setLookAndFeel(&openedFrom.getLookAndFeel());
            auto options = target != nullptr ? juce::PopupMenu::Options().withTargetComponent(target)
                                             : juce::PopupMenu::Options().withMousePosition();
            shown.showMenuAsync(options.withDeletionCheck(openedFrom),
                                [this, open, onChosen = std::move(onChosen)](int result)
                                {
                                    forget(open);
                                    if (onChosen)
                                        onChosen(result);
                                });
            // The menu's window is the modal component it has just made.
            if (auto* window = juce::Component::getCurrentlyModalComponent();
                window != nullptr && window != &openedFrom)
                open->window = window;
        }

        void closeMenusOpenedIn(juce::Component& window) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            const auto menus = openMenus;
            for (const auto& open : menus)
            {
                auto* from = open->openedFrom.getComponent();
                // A menu whose opener is already deleted gives null here and is closed as well,
                // since its record no longer belongs to any window.
                if (from != nullptr && from != &window && !window.isParentOf(from))
                    continue;
                forget(open);
                if (auto* menuWindow = open->window.getComponent())
                {
                    // As the framework dismisses a menu; it goes, and answers 0, from the message
                    // loop, drawn meanwhile with the default look and feel.
                    menuWindow->setLookAndFeel(nullptr);
                    menuWindow->setVisible(false);
                    menuWindow->exitModalState(0);
                }
            }
        }

    private:
        struct OpenMenu
        {
            juce::Component::SafePointer<juce::Component> openedFrom;
            juce::Component::SafePointer<juce::Component> window;
        };

        void forget(const std::shared_ptr<OpenMenu>& open)
        {
            openMenus.erase(std::remove(openMenus.begin(), openMenus.end(), open), openMenus.end());
        }

        std::vector<std::shared_ptr<OpenMenu>> openMenus;
    };

    // Null means no replacement is installed, and get() falls back to the JUCE-backed menus.
    std::atomic<PopupMenus*> installedMenus{nullptr};
}

PopupMenus& PopupMenus::get()
{
    if (auto* menus = installedMenus.load())
        return *menus;
    static JucePopupMenus juceMenus;
    return juceMenus;
}

void PopupMenus::setForTesting(PopupMenus* menus)
{
    installedMenus.store(menus);
}
