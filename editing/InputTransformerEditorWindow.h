#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class InputTransformerEditor;

/** The windows of the chain editor (see InputTransformerEditor): the modal dialog around its
    content and the presets menu.

    The real implementation puts the content into a modal `juce::AlertWindow` with "Cancel"
    (Escape) and "OK" (Return) and shows the menu as a pop-up menu that answers later; tests
    install a synchronous fake, so the editor runs without a display.
*/
class InputTransformerEditorWindow
{
public:
    virtual ~InputTransformerEditorWindow() = default;

    /** Shows `content` in a modal window, centred on `centreOn` when given, and waits until it is
        closed. Returns InputTransformerEditor::resultOk or InputTransformerEditor::resultCancel.
        Message thread. */
    virtual int runModal(InputTransformerEditor& content, juce::Component* centreOn) = 0;

    /** Closes the window around `content` as "Cancel" while `runModal` shows it, with whatever is
        open over it (the presets menu, a box's list): its loop returns. Message thread. */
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
