/*
 * Builds the per-run state. The constructor leaves pageRandom seeded with the name seed, and every
 * slot starts empty.
 */
#include "generator/PageScriptState.h"

#include "core/PageModel.h"
#include "generator/PageScriptValues.h"

PageScriptState::PageScriptState(PageModel& scriptPage, const PageScriptEnvironment& env)
    : page(scriptPage), model(scriptPage.getModel()), environment(env)
{
    nameSeed = PageScriptValues::seedFromText(nameSeedText(), pageRandom);
    slots.fill(emptySlotText);
}

juce::String PageScriptState::nameSeedText() const
{
    // Example: patch "Bass" on page 2 gives the text "Bass2".
    return environment.patchName + juce::String(environment.pageIndex);
}
