#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class InputTransformerEditor;

/** The windows of the chain editor (see InputTransformerEditor): the dialog around its content
    and the presets menu.

    The real implementation shows the content with "Cancel" (Escape) and "OK" (Return) below it
    inside the plug-in window (`InWindowModal`, which holds that window and no other) and the menu
    as a pop-up menu that answers later; neither runs a nested event loop. Tests install a
    synchronous fake, so the editor runs without a display.
*/
class InputTransformerEditorWindow
{
public:
    virtual ~InputTransformerEditorWindow() = default;

    /** Shows `content` (owned from now on) in a dialog inside the plug-in window that `centreOn`
        lies in, and returns at once. `onClosed` runs once, later, with the content and
        InputTransformerEditor::resultOk or InputTransformerEditor::resultCancel (also for a
        dialog that `end`, the window's close or a quit closed); the content goes after it.
        Without a window it answers "Cancel" before it returns. Message thread. */
    virtual void show(std::unique_ptr<InputTransformerEditor> content, juce::Component* centreOn,
                      std::function<void(InputTransformerEditor&, int)> onClosed) = 0;

    /** Closes the dialog around `content` as "Cancel" while it is shown, with whatever is open
        over it (the presets menu, a box's list), and takes it off the screen at once. Message
        thread. */
    virtual void end(InputTransformerEditor& content) = 0;

    /** Shows `menu` at `button` and returns at once, without a nested event loop: `onChosen`
        runs later with the chosen id, or 0 when the menu was dismissed. Message thread. */
    virtual void choosePreset(const juce::PopupMenu& menu, juce::Component& button,
                              std::function<void(int)> onChosen) = 0;

    /** The windows in use: the JUCE ones unless a test has installed its own. */
    static InputTransformerEditorWindow& get();

    /** Installs `window` (not owned) in place of the JUCE windows; nullptr restores them. Test
        set-up only. */
    static void setForTesting(InputTransformerEditorWindow* window);
};
