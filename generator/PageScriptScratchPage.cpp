/*
 * Lends out a single reusable page for script runs. The first lease builds the page quiet and
 * records its pattern ids, and each later lease resets it instead. A lease carries the held mutex,
 * so the next lease() blocks until the previous Lease object is destroyed.
 */
#include "generator/PageScriptScratchPage.h"

#include "core/ModelContext.h"
#include "core/PatternModel.h"

PageScriptScratchPage::PageScriptScratchPage(ModelContext* context, LoadSave* pageXml)
    : model(context), loadSave(pageXml)
{
    jassert(model != nullptr && loadSave != nullptr);
}

PageScriptScratchPage::~PageScriptScratchPage() = default;

PageScriptScratchPage::Lease PageScriptScratchPage::lease()
{
    std::unique_lock<std::mutex> guard(mutex);
    if (page == nullptr)
    {
        page = std::make_unique<PageModel>(model, PageModel::generatorPatchPageIndex);
        page->quiet = true;
        // Taken before any run touches the page, so reset can bring back this exact order.
        originalPatternIds = page->patternIDs;
        ++pagesBuilt;
    }
    else
    {
        reset(*page);
    }
    auto& leased = *page;
    // The moved lock keeps the mutex held for as long as the returned lease lives.
    return Lease(std::move(guard), leased, *loadSave);
}

int PageScriptScratchPage::getPagesBuilt() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return pagesBuilt;
}

void PageScriptScratchPage::reset(PageModel& target) const
{
    target.quiet = true;
    target.patternIDs = originalPatternIds;
    target.init(true, true);
    target.setPatternTriggerType(PageModel::triggerChordsRestart);
    target.subProjectGeneratedDataBefore = false;
    for (auto* pattern : target.getPatternModels())
        pattern->setActive(0, false);
}
