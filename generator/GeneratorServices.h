#pragma once

#include <juce_core/juce_core.h>

/** What the plug-in model's window hooks need of the generator model (variant "2").

    The generator model (generator/GeneratorModel.h) implements it and is owned by the plug-in
    model as `generatorModel` in variant "2"; in the other variants that member stays null and the
    hooks skip it.
*/
class GeneratorServices
{
public:
    virtual ~GeneratorServices() = default;

    /** Sends "gmScrollToCurrentPatchIfPossible" (while the generator's messages are on), so that
        the patch list scrolls to the active patch. Called at every layout of the editor's
        full-size container. Message thread.
    */
    virtual void signalThatUiOpens() = 0;

    /** Loads the text of a ".cps" file (the imported and the transformed progression joined by
        "^") into the generator screen through the generator's chord progression model; the
        plug-in model passes `flag` false. Message thread.
    */
    virtual void loadChordProgressionFromDataString(const juce::String& text, bool flag) = 0;
};
