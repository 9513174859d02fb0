#pragma once

#include "editing/CallBackReceiver.h"
#include "subprojects/SubProjectStateComponent.h"

#include <memory>

class PageModel;
class PatternModel;
class SubProjectParameterString;
class SubProjectZantiphon;

/** The "Edit" button of a row of the chord-transforming sub-project: opens the pattern editor on
    the row's concept pattern (with the row's settings applied) and keeps the edited pattern
    string in the row's hidden `OwnPattern` parameter, which generation then plays instead.

    Its per-page value is "<concept>|editable" or "<concept>|noneditable": a concept is editable
    when it resolves to exactly one concept file that loads and holds exactly one active pattern.
    Changing the concept discards the row's edit. Message thread only.
*/
class EditButton : public SubProjectStateComponent, public CallBackReceiver
{
public:
    static constexpr const char* editableState = "editable";
    static constexpr const char* nonEditableState = "noneditable";
    static constexpr const char* editText = "Edit";
    static constexpr const char* editedText = "* Edit *";
    static constexpr juce::uint32 editableColour = 0xFF43506D;

    EditButton(SubProjectZantiphon* owner, SubProjectParameterString* patternParameter,
               SubProjectParameterString* ownPatternParameter, const juce::String& key, const juce::String& shownName,
               int controlWidth, int controlHeight, int controlX, int controlY, const juce::String& defaultValueToUse);
    ~EditButton() override;

    /** Recomputes the shown page's state when the row's concept changed (clearing the row's edit,
        except over a state that was never computed), then redraws. */
    void calculateDataString(int page) override;
    /** Opens the pattern editor on the row; a row that cannot be edited now is only redrawn. */
    void performAction() override;
    /** Text, colour and enabled state from the shown page's state. */
    void triggerDrawing() override;

    /** The editor's result: the row's own pattern ("" returns to the concept pattern). */
    void callback(juce::String text) override;
    /** Recomputes and redraws. */
    void finalize(juce::String text) override;

    /** The row prefix ("top", "chords", "bottom", "extra") this button belongs to. */
    juce::String getRowName() const;

private:
    juce::File getConceptFolder() const;
    /** Loads the concept's single file into the preview page; true when that worked. */
    bool loadSingleConceptFile(const juce::String& concept, juce::File& file);
    /** Puts the row's settings on the pattern the editor will show. */
    void applyRowSettings(PatternModel& pattern, PageModel& page);

    std::unique_ptr<PageModel> previewPage;
    SubProjectParameterString* const pattern;
    SubProjectParameterString* const ownPattern;
    SubProjectZantiphon* const zantiphon;
};
