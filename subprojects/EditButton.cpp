/*
 * Drives a row's Edit button, which tracks per page whether the row's concept pattern can be
 * edited, opens the pattern editor on that pattern and keeps the edit. calculateDataString loads
 * the concept's single file into a private scratch preview page, decides from it whether the row
 * is editable and stores "<concept>|<state>". triggerDrawing renders the button from that value
 * and from the own-pattern parameter. performAction repeats the checks, holds and clears the
 * model's current page, loads the same file into it, applies the row's settings to its first
 * active top-level pattern and hands that pattern to the row editors. The editor's result comes
 * back through callback, and finalize announces the change without a new random seed.
 */
#include "subprojects/EditButton.h"

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/PatternTransformer.h"
#include "core/Tools.h"
#include "subprojects/SubProjectParameterString.h"
#include "subprojects/SubProjectZantiphon.h"
#include "subprojects/ZantiphonPageBuilder.h"
#include "subprojects/ZantiphonRowEditors.h"

namespace
{
    /** The first active top-level pattern of the page, or null. */
    PatternModel* firstActiveToplevelPattern(const PageModel& page)
    {
        // Only a pattern with active exactly 1 and a non-negative inputSource qualifies; when
        // several do, the page's own order decides which one is returned.
        for (auto* candidate : page.getPatternModels())
            if (candidate->active == 1 && candidate->inputSource >= 0)
                return candidate;
        return nullptr;
    }

    int countActive(const PageModel& page)
    {
        int count = 0;
        // Counts every pattern with active exactly 1, whatever its inputSource;
        // calculateDataString needs this count to be exactly 1 for a concept to be editable.
        for (auto* candidate : page.getPatternModels())
            count += candidate->active == 1 ? 1 : 0;
        return count;
    }
}

EditButton::EditButton(SubProjectZantiphon* owner, SubProjectParameterString* patternParameter,
                       SubProjectParameterString* ownPatternParameter, const juce::String& key,
                       const juce::String& shownName, int controlWidth, int controlHeight, int controlX, int controlY,
                       const juce::String& defaultValueToUse)
    : SubProjectStateComponent(owner, key, shownName, controlWidth, controlHeight, controlX, controlY,
                               defaultValueToUse, "button"),
      previewPage(std::make_unique<PageModel>(owner->pluginModel, PageModel::scratchPageIndex)),
      pattern(patternParameter), ownPattern(ownPatternParameter), zantiphon(owner)
{
    previewPage->quiet = true;
    // Keeps this button's state out of getChecksumForParameters, so computing the state never
    // makes the page look changed.
    excludedFromChecksum = true;
}

EditButton::~EditButton() = default;

juce::String EditButton::getRowName() const
{
    // The name is matched by prefix in the order chords, bottom, top; e.g. a name starting with
    // "top" gives "top", and a name with none of these prefixes gives "extra".
    for (const auto* row : {"chords", "bottom", "top"})
        if (name.startsWith(row))
            return row;
    return "extra";
}

juce::File EditButton::getConceptFolder() const
{
    return zantiphon->getConceptFolderForRow(getRowName());
}

bool EditButton::loadSingleConceptFile(const juce::String& concept, juce::File& file)
{
    // The out parameter receives the path before anything is loaded; performAction reuses it to
    // load the same file into the real page.
    file = Tools::getPatternForConceptName(getConceptFolder(), concept, Tools::conceptSingleFileSeed);
    // The load is attempted only when the file exists; a failed load makes the result false.
    return file.existsAsFile() &&
           zantiphon->pluginModel->loadSave->setPageModelFromFile(previewPage.get(), file, true, true);
}

void EditButton::calculateDataString(int)
{
    const auto stored = getValue(-1);
    juce::StringArray pieces;
    pieces.addTokens(stored, "|", "");
    // A value with fewer than two pieces, such as an empty, never-computed state, gives an empty
    // previous concept.
    const auto previousConcept = pieces.size() >= 2 ? pieces[0].trim() : juce::String();
    const auto concept = pattern->getValue(-1).trim();
    // The concept is unchanged, so the stored state and the row's edit stay as they are; only the
    // drawing is refreshed.
    if (previousConcept == concept)
    {
        triggerDrawing();
        return;
    }

    juce::File file;
    // To be editable, the file must exist and load into the preview page, and that page must then
    // hold exactly one active pattern; e.g. a file with two active patterns gives noneditable.
    const bool editable = loadSingleConceptFile(concept, file) && countActive(*previewPage) == 1;

    // A state that was never computed (a new page, or a page from a file written before the
    // state existed) is no change of concept: the row's edit stays.
    if (stored.isNotEmpty())
        ownPattern->setValue({}, -1, true);
    setValue(concept + "|" + (editable ? editableState : nonEditableState), -1, false);
    triggerDrawing();
}

void EditButton::triggerDrawing()
{
    if (button == nullptr)
        return;
    juce::StringArray pieces;
    pieces.addTokens(getValue(-1), "|", "");
    // StringArray returns an empty string for a missing index, so a value without "|" reads as not
    // editable.
    const bool editable = pieces[1] == editableState;

    juce::String text = editText;
    // Only an editable row gets the colour and can show the edited marker; a row that is not
    // editable shows editText, disabled.
    if (editable)
    {
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(editableColour));
        if (ownPattern->getValue(-1).isNotEmpty())
            text = editedText;
    }
    button->setEnabled(editable);
    if (button->getButtonText() != text)
        button->setButtonText(text);
}

void EditButton::performAction()
{
    auto& model = *zantiphon->pluginModel;
    auto* page = model.getCurrentPage();
    juce::File file;
    // Check before anything changes: a row whose concept cannot be shown keeps the page as it is.
    if (page == nullptr || zantiphon->rowEditors == nullptr || !zantiphon->rowEditors->canShowPatternEditor() ||
        !loadSingleConceptFile(pattern->getValue(-1).trim(), file) ||
        firstActiveToplevelPattern(*previewPage) == nullptr)
    {
        // Redraws the button, and recomputes the state if the concept changed since it was last
        // stored.
        calculateDataString(-1);
        return;
    }

    // The page is held before init clears it, which lets the failure branch below restore it.
    model.holdCurrentPageForEditing();
    model.restartInputNotes();
    page->init(false, true);

    // The file is loaded a second time, now into the real page; its first active top-level pattern
    // is the one that gets edited.
    auto* shown =
        model.loadSave->setPageModelFromFile(page, file, false, true) ? firstActiveToplevelPattern(*page) : nullptr;
    if (shown == nullptr)
    {
        // The file changed under us: put everything back as it was.
        model.releaseHeldPage(true);
        calculateDataString(-1);
        return;
    }

    // The string is captured before applyRowSettings alters the pattern, so the editor receives it
    // exactly as loaded.
    const auto patternStringOnEntry = shown->getPatternString();
    applyRowSettings(*shown, *page);
    zantiphon->rowEditors->showPatternEditor(*shown, patternStringOnEntry, *this);
}

void EditButton::applyRowSettings(PatternModel& shown, PageModel& page)
{
    auto* row = zantiphon->getRow(getRowName());
    // Any operation mode other than restartOnChordChange selects triggerChordsSequence.
    const int mode = zantiphon->operationMode.getValue(-1) == ZantiphonSettings::restartOnChordChange
                         ? PageModel::triggerChordsRestart
                         : PageModel::triggerChordsSequence;
    const auto own = ownPattern->getValue(-1);
    // A stored edit replaces the concept pattern before the row settings are applied, so shift,
    // speed and velocity act on the edit as well.
    if (own.isNotEmpty())
        shown.setFromPatternString(own);
    shown.setChannel(ZantiphonSettings::channelFromText(row->channel.getValue(-1)));
    shown.inputTransformer.setValuesFromString(row->inputTransformData.getValue(-1));
    ZantiphonPageBuilder::removeRepeatedStops(shown);
    PatternTransformer(zantiphon->pluginModel, &shown, PatternTransformer::randomSeed).sanitizeVelocity();

    // The row shift is added to the pattern's own shift and clamped; e.g. an own shift of 1 and a
    // row shift of 2 give 3, cut down to maxPatternOctaveShift if that limit is smaller.
    if (const int shift = zantiphon->getOctaveShiftForRow(getRowName()); shift != 0)
        shown.setOctShift(juce::jlimit(-ZantiphonPageBuilder::maxPatternOctaveShift,
                                       ZantiphonPageBuilder::maxPatternOctaveShift, shown.octShift + shift));
    const auto speed = row->speed.getValue(-1);
    // "2x" halves the note length, truncating, and "0.5x" doubles it, both clamped to the speed
    // limits; e.g. 25 becomes 12 or 50. Any other text leaves the length unchanged.
    if (speed == "2x")
        shown.setNoteLength(juce::jlimit(ZantiphonPageBuilder::minSpeedNoteLength,
                                         ZantiphonPageBuilder::maxSpeedNoteLength, (int) (shown.noteLength * 0.5)));
    else if (speed == "0.5x")
        shown.setNoteLength(juce::jlimit(ZantiphonPageBuilder::minSpeedNoteLength,
                                         ZantiphonPageBuilder::maxSpeedNoteLength, shown.noteLength * 2));
    // Only note steps are scaled, and each is clamped to 0..1; e.g. a factor of 1.5 turns 0.8 into
    // 1.0. Null steps are skipped.
    if (const double factor = row->velocity.getValue(-1); factor != 1.0)
        for (int i = 0; i < shown.length; ++i)
            if (auto* step = shown.getStepDataForStep(i, false); step != nullptr && step->isNote)
                step->setVelocityD(juce::jlimit(0.0, 1.0, step->velocity * factor));
    // A repeat setting of "On" maps to 0; any other text maps to -1.
    shown.setRepeat(row->repeat.getValue(-1) == "On" ? 0 : -1);
    page.setPatternTriggerType(mode);
}

void EditButton::callback(juce::String text)
{
    // An empty text clears the edit, after which triggerDrawing shows "Edit" again.
    ownPattern->setValue(text, -1, true);
    triggerDrawing();
}

void EditButton::finalize(juce::String)
{
    sendActionMessage(valueChangeWithoutNewRndGenerateMessage);
}
