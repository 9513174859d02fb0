#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginModel;

/** How the page and pattern views open the modal chord-transformation chain editor: they hand it
    a chain text and get back the edited text, or "cancel".

    Seam: the views call `open`; tests install a synchronous stand-in with `setForTesting`, so no
    test runs a modal loop. Message thread only.
*/
class ChainEditorOpener
{
public:
    /** What the editor returns when the user leaves it without OK. */
    static constexpr const char* cancelResult = "cancel";

    /** Shows the editor over `parent` (may be null) with `chainText`, the chord-change row only
        when `showChordChangeRow` is set, for `model`'s instance; returns when it closes. */
    using Function = std::function<juce::String(const juce::String& chainText, bool showChordChangeRow,
                                                juce::Component* parent, PluginModel* model)>;

    /** Opens the chain editor and returns the new chain text, or "cancel". Without an editor to
        open (no stand-in, no editor in this build) the answer is "cancel", so nothing changes.
        Message thread. */
    static juce::String open(const juce::String& chainText, bool showChordChangeRow, juce::Component* parent,
                             PluginModel* model);

    /** Installs `standIn` in place of the real editor; an empty function restores it. Test
        set-up only. */
    static void setForTesting(Function standIn);

    /** Installs the real editor; called once by the code that provides it. */
    static void setEditor(Function editor);

private:
    ChainEditorOpener() = delete;
};
