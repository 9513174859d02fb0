#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The pop-up menus behind a click in the plug-in's window.

    A menu is shown without waiting for it: the click returns, and the choice comes later from the
    message loop (a host may deliver the click inside a call of its own loop). It is drawn in the
    look of the window it was opened in and closes with that window, before the window's look and
    feel goes (`closeMenusOpenedIn`, called by the editor window as it closes). What the choice
    acts on is for the caller to take when it opens the menu (see LateAnswer).

    The real implementation shows `juce::PopupMenu`s; tests install a fake that keeps each menu
    open until the test answers it, so every flow behind a menu runs without a display.
*/
class PopupMenus
{
public:
    virtual ~PopupMenus() = default;

    /** Shows `menu` for `openedFrom` (the view whose click opens it; not owned) at the mouse, or
        at `target` when given, and returns at once: `onChosen` runs later with the chosen item's
        id, or 0 when the menu was dismissed or closed. Message thread. */
    virtual void show(const juce::PopupMenu& menu, juce::Component& openedFrom, juce::Component* target,
                      std::function<void(int)> onChosen) = 0;

    /** Closes at once every menu opened from `window` or from a view inside it (and one whose view
        has gone); each answers 0. Message thread. */
    virtual void closeMenusOpenedIn(juce::Component& window) = 0;

    /** The menus in use: the framework's pop-up menus unless a test has installed its own. */
    static PopupMenus& get();

    /** Installs `menus` (not owned) in place of the framework's; nullptr restores them. Test set-up
        only. */
    static void setForTesting(PopupMenus* menus);
};
