/*
 * Sets up the leased working page as the bass page and serialises it. The trigger type is set
 * first. The first pattern then gets the one-step pattern string, full-chord mode, the long note
 * length and setActive(1, true); every later pattern only gets setActive(0, true). Finally the
 * page's XML is wrapped as a container text with the "ztp1" type id.
 */
#include "generator/BuiltInBassPage.h"

#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/PageScriptScratchPage.h"
#include "persistence/LoadSave.h"

juce::String BuiltInBassPage::buildContainer(PageScriptScratchPage& workingPage)
{
    auto lease = workingPage.lease();
    auto& page = lease.page();
    page.setPatternTriggerType(triggerType);

    const auto patterns = page.getPatternModels();
    for (int position = 0; position < patterns.size(); ++position)
    {
        auto* pattern = patterns[position];
        if (pattern == nullptr)
            continue;
        if (position == 0)
        {
            pattern->setFromPatternString(patternString);
            pattern->setMode(patternMode);
            pattern->setNoteLength(noteLengthTicks);
            pattern->setActive(1, true);
        }
        else
        {
            pattern->setActive(0, true);
        }
    }

    const auto xml = lease.loadSave().getXmlForPageModel(&page, 0, false);
    return LoadSave::convertStringToDatastring(xml->toString(), containerTypeId);
}
