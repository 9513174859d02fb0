/*
 * Builds a page from concept page files for the four rows. `build` holds the settings and folders
 * only for the length of the call and seeds one juce::Random from the page seed. It draws from
 * that generator in a fixed order: the pick-one table, chords, top, bottom, extra. Concept files
 * are loaded into reusable scratch pages from `workPage`, and the chosen patterns are copied onto
 * the target page. Each copy then goes through `treat`, which sets repeat, channel and input
 * transform, applies the own pattern and the effects, scales velocity and shifts octave, then
 * handles triplets, speed and silencing.
 */
#include "subprojects/ZantiphonPageBuilder.h"

#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/PatternTransformer.h"
#include "core/Tools.h"
#include "persistence/LoadSave.h"
#include "subprojects/ZantiphonEffects.h"

namespace
{
    constexpr const char* constantDirection = "Constant direction";
    constexpr const char* repeatForeverMarker = "repeat forever";
    constexpr const char* noRepeatMarker = "no repeat";

    /** The labels the effects see, per row (ZantiphonSettings::RowIndex order). */
    constexpr const char* rowLabels[] = {"Chords", "Top", "Bass", "Extra"};

    // A row takes part in the pick-one draw only if its concept is neither empty nor "Nothing".
    bool hasConcept(const ZantiphonSettings::Row& row)
    {
        return row.concept.isNotEmpty() && row.concept != ZantiphonEffects::nothing;
    }
}

ZantiphonPageBuilder::ZantiphonPageBuilder(ModelContext& modelToUse, LoadSave& loadSaveToUse)
    : model(modelToUse), loadSave(loadSaveToUse)
{
}

ZantiphonPageBuilder::~ZantiphonPageBuilder() = default;

// Each scratch page is created once, quiet and on the scratch index, and re-initialised on every
// call. A second call to workPage(0) therefore wipes whatever the previous one loaded.
PageModel& ZantiphonPageBuilder::workPage(int which)
{
    auto& page = workPages[(size_t) which];
    if (page == nullptr)
    {
        page = std::make_unique<PageModel>(&model, PageModel::scratchPageIndex);
        page->quiet = true;
    }
    page->init(true, true);
    return *page;
}

int ZantiphonPageBuilder::countActivePatterns(const PageModel& page)
{
    int count = 0;
    for (auto* pattern : page.getPatternModels())
        count += pattern->active == 1 ? 1 : 0;
    return count;
}

// Solo wins over mute. With any row soloed, only soloed rows are active; for example, if top is
// soloed, bottom is inactive even when unmuted. With no solo, a row is active unless it is muted.
bool ZantiphonPageBuilder::isRowActive(const ZantiphonSettings& settings, int row)
{
    bool anySolo = false;
    for (const auto& r : settings.rows)
        anySolo = anySolo || r.solo;
    const auto& own = settings.rows[(size_t) row];
    return own.solo || (!anySolo && !own.mute);
}

void ZantiphonPageBuilder::build(PageModel& page, const ZantiphonSettings& settingsToUse, const Folders& foldersToUse,
                                 int seed)
{
    settings = &settingsToUse;
    folders = foldersToUse;
    // The page is rewritten while it may play: the running notes let go of their input and the
    // long-lived sequencers stop.
    model.restartInputNotes();

    // One generator serves the whole build. Every nextInt shifts all the draws after it, so adding
    // or reordering draws changes the page a given seed produces.
    juce::Random random((juce::int64) seed);

    hasPickOneTable = settings->fx1 == ZantiphonEffects::pickOnlyOneMelodyRow ||
                      settings->fx2 == ZantiphonEffects::pickOnlyOneMelodyRow;
    // The table is zeroed on every build, so entries from an earlier build never carry over.
    pickOneTable.fill(0);
    if (hasPickOneTable)
    {
        juce::Array<int> candidates;
        const std::pair<int, int> melodyRows[] = {{ZantiphonSettings::topRow, topMelodyRow},
                                                  {ZantiphonSettings::bottomRow, bottomMelodyRow},
                                                  {ZantiphonSettings::extraRow, extraMelodyRow}};
        for (const auto& [row, number] : melodyRows)
            if (isRowActive(*settings, row) && hasConcept(settings->rows[(size_t) row]))
                candidates.add(number);
        if (!candidates.isEmpty())
        {
            // Only the first pass is drawn at random; later passes cycle through the candidates in
            // order. For example, with candidates {top, extra}, entry 0 is random and entries 1,
            // 2, 3 become extra, top, extra.
            pickOneTable[0] = candidates[random.nextInt(candidates.size())];
            for (int r = 1; r < pickOneTableSize; ++r)
                pickOneTable[(size_t) r] = candidates[r % candidates.size()];
        }
    }

    page.init(false, true);
    page.setPatternTriggerType(settings->operationMode == ZantiphonSettings::restartOnChordChange
                                   ? PageModel::triggerChordsRestart
                                   : PageModel::triggerChordsSequence);
    // The arpeggio type is 0 only for "Constant direction"; any other mode gives 1.
    page.setArpType(settings->arpMode == constantDirection ? 0 : 1);
    page.inputTransformer.setValuesFromString(settings->globalInputTransform);

    // Chords come first because each melody row attaches one group per group already on the page.
    // If the chords row adds nothing, a melody row makes a single pass.
    buildChordsRow(page, random);
    buildMelodyRow(page, ZantiphonSettings::topRow, topMelodyRow, folders.melody, random);
    buildMelodyRow(page, ZantiphonSettings::bottomRow, bottomMelodyRow, folders.bass, random);
    buildMelodyRow(page, ZantiphonSettings::extraRow, extraMelodyRow, folders.melody, random);

    // treat reads settings, so treat works only while build is running.
    settings = nullptr;
}

void ZantiphonPageBuilder::buildChordsRow(PageModel& page, juce::Random& random)
{
    const auto& row = settings->rows[ZantiphonSettings::chordsRow];
    // A missing file or a failed load leaves the page without a chords row.
    const auto file = Tools::getPatternForConceptName(folders.chords, row.concept, random.nextInt());
    if (!file.existsAsFile())
        return;
    auto& concept = workPage(0);
    if (!loadSave.setPageModelFromFile(&concept, file, true, true))
        return;

    Treatment treatment;
    treatment.row = &row;
    treatment.label = rowLabels[ZantiphonSettings::chordsRow];
    treatment.isChordsRow = true;
    treatment.repeatOn = row.repeatOn;

    const auto multiPlayIn = [](const juce::String& fx, const char* marker) { return fx.contains(marker); };
    // The marker substrings are searched in both row effects. For example, fx1 set to "Make it
    // MultiPlay (no repeat)" gives repeatForever false and repeatOn false.
    if (multiPlayIn(row.fx1, ZantiphonEffects::multiPlayMarker) ||
        multiPlayIn(row.fx2, ZantiphonEffects::multiPlayMarker))
    {
        treatment.repeatForever =
            multiPlayIn(row.fx1, repeatForeverMarker) || multiPlayIn(row.fx2, repeatForeverMarker);
        treatment.repeatOn = !(multiPlayIn(row.fx1, noRepeatMarker) || multiPlayIn(row.fx2, noRepeatMarker));

        // workPage(1) holds the concept's active patterns and is appended back to the concept
        // multiPlayCopies times, at offset k for a single pattern or k * n otherwise. With several
        // patterns, copies that would pass patternsPerPage are skipped. With a single pattern,
        // each copy takes the row's own pattern if one is set.
        auto& original = workPage(1);
        original.addActivePatternsFromSecondPage(&concept, 0, false);
        const int n = countActivePatterns(original);
        for (int k = 0; k < multiPlayCopies; ++k)
        {
            if (n == 1)
            {
                for (auto* copy : concept.addActivePatternsFromSecondPage(&original, k, false))
                    if (row.ownPattern.isNotEmpty())
                        copy->setFromPatternString(row.ownPattern);
            }
            else if (k * n + n <= PageModel::patternsPerPage)
            {
                concept.addActivePatternsFromSecondPage(&original, k * n, false);
            }
        }
    }

    // The own pattern replaces a pattern only when it stands alone. After MultiPlay copying the
    // count is above one, and those copies already took the own pattern in the loop.
    treatment.applyOwnPattern = countActivePatterns(concept) == 1;
    treatment.silenced = !isRowActive(*settings, ZantiphonSettings::chordsRow);
    for (auto* copy : page.addActivePatternsFromSecondPage(&concept, 0, false))
        treat(*copy, treatment, random);
}

void ZantiphonPageBuilder::buildMelodyRow(PageModel& page, int rowIndex, int melodyRowNumber, const juce::File& folder,
                                          juce::Random& random)
{
    const auto& row = settings->rows[(size_t) rowIndex];
    const bool active = isRowActive(*settings, rowIndex);

    Treatment treatment;
    treatment.row = &row;
    treatment.label = rowLabels[rowIndex];
    treatment.repeatOn = row.repeatOn;

    int position = 0;
    // Each pass loads one concept file and attaches one randomly chosen group at the next
    // position, until position reaches the number of groups on the page (at least 1). For example,
    // with 3 groups on the page, passes 0 to 2 attach at positions 0 to 2; pass 3 still loads a
    // file and draws from the generator, then returns.
    for (int pass = 0;; ++pass)
    {
        const auto file = Tools::getPatternForConceptName(folder, row.concept, random.nextInt());
        if (!file.existsAsFile())
            return;
        auto& concept = workPage(0);
        if (!loadSave.setPageModelFromFile(&concept, file, true, true))
            return;

        const int activeInConcept = countActivePatterns(concept);
        const int groupsOnPage = page.getActiveToplevelPatternIDs(false).size();
        const int groupsInConcept = concept.getActiveToplevelPatternIDs(false).size();
        const int bound = juce::jmax(1, groupsOnPage);
        const bool attaches = position < bound;

        if (attaches)
        {
            const int group = groupsInConcept > 0 ? random.nextInt(groupsInConcept) : 0;
            treatment.applyOwnPattern = activeInConcept == 1;
            // Beyond the table's size the pick-one choice no longer applies, and only mute and
            // solo can silence the copy.
            if (hasPickOneTable && pass < pickOneTableSize)
                treatment.silenced = pickOneTable[(size_t) pass] != melodyRowNumber || !active;
            else
                treatment.silenced = !active;
            for (auto* copy : page.addToplevelGroupFromSecondPage(position, &concept, group, true))
                treat(*copy, treatment, random);
            ++position;
        }

        // An empty page ends after its single pass.
        if (groupsOnPage == 0 || !attaches)
            return;
    }
}

void ZantiphonPageBuilder::treat(PatternModel& pattern, const Treatment& treatment, juce::Random& random)
{
    const auto& row = *treatment.row;

    // Repeat values: -2 for a repeat-forever chords row, 0 when repeat is on, -1 otherwise.
    if (treatment.isChordsRow && treatment.repeatForever)
        pattern.setRepeat(-2);
    else
        pattern.setRepeat(treatment.repeatOn ? 0 : -1);
    pattern.setChannel(row.channel);
    pattern.inputTransformer.setValuesFromString(row.inputTransform);
    if (treatment.applyOwnPattern && row.ownPattern.isNotEmpty())
        pattern.setFromPatternString(row.ownPattern);

    // The transformer takes its own seed from the build's generator. Effects run in the order row
    // FX 1, row FX 2, page FX 1, page FX 2.
    PatternTransformer transformer(&model, &pattern, random.nextInt());
    ZantiphonEffects::apply(row.fx1, treatment.label, transformer);
    ZantiphonEffects::apply(row.fx2, treatment.label, transformer);
    ZantiphonEffects::apply(settings->fx1, treatment.label, transformer);
    ZantiphonEffects::apply(settings->fx2, treatment.label, transformer);

    // Repeated stops are thinned and velocities sanitised after every effect has run, and before
    // the row's velocity scaling.
    removeRepeatedStops(pattern);
    transformer.sanitizeVelocity();

    // Scales note velocities and clamps them to 0..1; for example, 0.8 with a row velocity of 1.5
    // gives 1.0.
    if (row.velocity != 1.0)
        for (int i = 0; i < pattern.length; ++i)
            if (auto* step = pattern.getStepDataForStep(i, false); step != nullptr && step->isNote)
                step->setVelocityD(juce::jlimit(0.0, 1.0, step->velocity * row.velocity));

    // Adds the row's shift to the pattern's own shift and clamps the sum; for example, 1 plus 2
    // gives 3, provided that lies within the limit.
    if (row.octaveShift != 0)
        pattern.setOctShift(
            juce::jlimit(-maxPatternOctaveShift, maxPatternOctaveShift, pattern.octShift + row.octaveShift));
    if (settings->tripletize)
        transformer.tripletize();

    // "2x" halves the note length and "0.5x" doubles it, each clamped to the limits; for example,
    // a note length of 5 at "2x" becomes int(2.5) = 2 before clamping.
    if (row.speed == "2x")
        pattern.setNoteLength(juce::jlimit(minSpeedNoteLength, maxSpeedNoteLength, (int) (pattern.noteLength * 0.5)));
    else if (row.speed == "0.5x")
        pattern.setNoteLength(juce::jlimit(minSpeedNoteLength, maxSpeedNoteLength, pattern.noteLength * 2));

    // A silenced copy keeps its settings but loses all notes and extra data. An active melody copy
    // is also cut down to one step.
    if (!treatment.silenced)
        return;
    if (!treatment.isChordsRow && pattern.active == 1)
        pattern.setLength(1);
    transformer.removeAllNotes(0.0);
    transformer.removeAllExtraData(0.0);
}

void ZantiphonPageBuilder::removeRepeatedStops(PatternModel& pattern)
{
    // afterStop stays true across empty steps and only a note resets it. Stops separated by rests
    // therefore collapse to the first; for example, in note, stop, empty, stop, the second stop is
    // emptied.
    bool afterStop = false;
    for (int i = 0; i < pattern.length; ++i)
    {
        auto* step = pattern.getStepDataForStep(i, false);
        if (step == nullptr)
            continue;
        if (step->isNote)
            afterStop = false;
        else if (step->isStop)
        {
            if (afterStop)
                step->setEmpty();
            afterStop = true;
        }
    }
}
