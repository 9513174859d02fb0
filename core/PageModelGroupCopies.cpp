/*
 * Copies patterns from another page, or from this one, into this page's fixed set of pattern
 * slots. addToplevelGroupFromSecondPage recycles this page's last slot for each pattern of a
 * source group: the slot takes a copy and its id moves to just after the target group, so the page
 * keeps its size. switchOffLastGroup then deactivates the group that recycling broke at the page's
 * end. addActivePatternsFromSecondPage instead overwrites consecutive slots in place with the
 * source's active patterns.
 */
#include "core/PageModel.h"

#include "core/ModelContext.h"
#include "core/PatternModel.h"

int PageModel::switchOffLastGroup()
{
    // Walks back to the nearest active pattern whose input source is exactly 0. Position 0 is
    // never tested, so a page without such a pattern after it is switched off from 0.
    int start = patternIDs.size() - 1;
    for (; start > 0; --start)
    {
        const auto* pattern = model->getPatternModelForId(patternIDs.getUnchecked(start));
        if (pattern != nullptr && pattern->active == 1 && pattern->inputSource == 0)
            break;
    }
    start = juce::jmax(0, start);

    for (int position = start; position < patternIDs.size(); ++position)
        if (auto* pattern = model->getPatternModelForId(patternIDs.getUnchecked(position)))
            pattern->setActive(0, true);
    return start;
}

juce::Array<PatternModel*> PageModel::addToplevelGroupFromSecondPage(int targetGroup, PageModel* source,
                                                                     int sourceGroup, bool /*unused*/)
{
    juce::Array<PatternModel*> copies;
    if (source == nullptr)
        return copies;

    // Example: the target group ends at 2, so firstInsert is 3. A group ending at the page's last
    // slot leaves no room, and nothing is copied.
    const int firstInsert = getLastPositionOfToplevelPattern(targetGroup) + 1;
    const int numberOfPatterns = patternIDs.size();
    if (firstInsert >= numberOfPatterns)
        return copies;

    const auto sourceToplevelIDs = source->getActiveToplevelPatternIDs(false);
    if (!juce::isPositiveAndBelow(sourceGroup, sourceToplevelIDs.size()))
        return copies;

    const int first = source->patternIDs.indexOf(sourceToplevelIDs.getUnchecked(sourceGroup));
    const int last = source->getLastPositionOfToplevelPattern(sourceGroup);
    if (first < 0 || first > last)
        return copies;

    // Taken before any id moves, so that a copy within the same page reads the original order.
    juce::Array<PatternModel*> origins;
    for (int position = first; position <= last; ++position)
        if (auto* origin = model->getPatternModelForId(source->patternIDs.getUnchecked(position)))
            origins.add(origin);

    int insert = firstInsert;
    for (auto* origin : origins)
    {
        if (insert >= numberOfPatterns)
            break;

        // Removing the last id and inserting it at `insert` keeps `numberOfPatterns` ids. With 8
        // slots and insert 3, the id at 7 moves to 3 and positions 3..6 become 4..7.
        const int destinationID = patternIDs.getLast();
        auto* destination = model->getPatternModelForId(destinationID);
        if (destination == nullptr)
            break;

        const bool destinationWasChild = destination->inputSource == -1;
        destination->copyFrom(*origin);
        patternIDs.removeLast();
        patternIDs.insert(insert, destinationID);
        contentChanged();

        bool keep = true;
        if (destinationWasChild)
        {
            // The page's last group lost a child at its end: the rest of that group goes too.
            const int switchedOffFrom = switchOffLastGroup();
            keep = switchedOffFrom == 0 || switchedOffFrom > insert;
        }
        if (keep)
            copies.addIfNotAlreadyThere(destination);

        ++insert;
    }

    // firstInsert is 0 only when the target group's last position is -1. Then the copies form a
    // top-level group; otherwise each copy becomes a child.
    const int inputSource = firstInsert == 0 ? 0 : -1;
    for (auto* copy : copies)
        copy->setInputSource(inputSource);
    return copies;
}

juce::Array<PatternModel*> PageModel::addActivePatternsFromSecondPage(PageModel* source, int startPosition,
                                                                      bool setAsChild)
{
    juce::Array<PatternModel*> copies;
    if (source == nullptr || startPosition < 0)
        return copies;

    const auto origins = source->getPatternModels();
    int activeOrigins = 0;
    for (const auto* origin : origins)
        if (origin->active == 1)
            ++activeOrigins;
    // Every active origin must fit from startPosition. With 8 per page and start 2, 6 active
    // origins fill 2..7 and pass, while 7 are refused.
    if (startPosition + activeOrigins > patternsPerPage)
        return copies;

    int position = startPosition;
    for (auto* origin : origins)
    {
        if (origin->active == 0)
            continue;
        if (position >= patternIDs.size())
            break;

        if (auto* destination = model->getPatternModelForId(patternIDs.getUnchecked(position)))
        {
            copies.add(destination);
            // A pattern copied onto itself is not copied but is still returned.
            if (destination != origin)
                destination->copyFrom(*origin);
            if (position != 0 && setAsChild)
                destination->setInputSource(-1);
        }
        ++position;
    }
    return copies;
}
