#pragma once

#include "subprojects/InputTransformButton.h"
#include "subprojects/SubProject.h"
#include "subprojects/SubProjectParameterString.h"
#include "subprojects/ZantiphonPageBuilder.h"
#include "subprojects/ZantiphonRow.h"
#include "subprojects/ZantiphonSettings.h"
#include "subprojects/ZantiphonWindowEditors.h"

#include <functional>
#include <memory>

class PatternTransformer;
class SubProjectZantiphonComponent;
class ZantiphonRowEditors;

/** The chord-transforming sub-project: builds the current page from concept pattern files
    (page files in the data folder's "chords" and "merged" folders), four rows of patterns (top,
    chords, bottom, extra) with their settings and effects, and page-wide settings. Each row
    picks a concept; generation picks the concept's files and groups by the page's seed
    (ZantiphonPageBuilder), so the same parameters and seed give the same page.

    Its view is `SubProjectZantiphonComponent`, sized 900 x 510 with the page header bar along
    its bottom. Message thread only.
*/
class SubProjectZantiphon : public SubProject
{
public:
    static constexpr int viewWidth = 900;
    static constexpr int viewHeight = 510;
    /** The concept folders under the data folder. */
    static constexpr const char* chordsFolderName = "chords";
    static constexpr const char* mergedFolderName = "merged";
    /** The chords row's concept on a new page. */
    static constexpr const char* defaultChordsConcept = "04s beat";
    /** The marker file of the welcome window in the settings folder. */
    static constexpr const char* instructionsMarkerName = "instructionsShown.dat";
    /** The welcome window's title and buttons. */
    static constexpr const char* welcomeTitle = "Welcome!";
    static constexpr const char* watchTutorialButton = "Watch quickstart tutorial";
    static constexpr const char* cancelButton = "Cancel";

    /** The welcome window's text. Any thread. */
    static juce::String getWelcomeMessage();

    explicit SubProjectZantiphon(PluginModel* model);
    ~SubProjectZantiphon() override;

    /** The option list of the FX parameters: "chords", "nonchords" or "fx"
        (ZantiphonEffects::getFxList). Any thread. */
    static juce::StringArray getFxList(const juce::String& listName);

    juce::String getProjectName() const override { return "Zantiphon"; }
    bool drawsThemePicture() const override { return true; }

    /** Rebuilds the model's current page from the parameters of the shown page and its seed. */
    void generate() override;

    /** The welcome window, once per instance and, through the marker file, once per user. */
    void showBoardingInstructions() override;
    /** Keeps the rows' channels before a preset is loaded into the current page. */
    void callBeforePresetLoad() override;
    /** After a preset load that left every row on channel 1, puts the kept channels back; then
        refreshes the row buttons. */
    void callAfterLoadButBeforeGenerate() override;
    void callBeforeCalculateGenerateButtonActiveState() override;

    /** Recomputes and redraws the four Edit buttons, then the five chain buttons. */
    void checkTheEditAndInputTransformButtons();
    /** Hides the chords row's Repeat button while a chords effect is a MultiPlay one. */
    void checkVisibilitiesEtc();

    /** The octave of row "top", "chords", "bottom" or "extra" as a number (-3..3); 0 for any
        other row name or value. */
    int getOctaveShiftForRow(const juce::String& rowName) const;

    /** Applies the row's (`rowEffect`) or the page's FX 1 (`effectNumber` 1) or FX 2 (any other
        number) to the transformer's pattern; `rowLabel` is "Top", "Chords", "Bottom"/"Bass" or
        "Extra". */
    void applyFx(int effectNumber, juce::String rowLabel, PatternTransformer* transformer, bool rowEffect);

    /** The row with that key prefix, or null. */
    ZantiphonRow* getRow(const juce::String& prefix);

    /** Every value generation reads, from the parameters' shown page. */
    ZantiphonSettings readSettings() const;

    /** The concept folder of a row prefix ("chords": chords, "bottom": bass, others: melody). */
    juce::File getConceptFolderForRow(const juce::String& prefix) const;

    /** True from the start to the end of `generate`; the view's progress display reads it. */
    bool generating = false;
    /** Set between `callBeforePresetLoad` and the end of that load. */
    bool presetLoadUnderway = false;
    /** The channels of the rows top, chords, bottom, extra kept by `callBeforePresetLoad`. */
    juce::Array<int> savedChannels;

    juce::File chordsConceptDirectory;
    juce::File bassConceptDirectory;
    juce::File melodyConceptDirectory;

    ZantiphonRow top;
    ZantiphonRow chords;
    ZantiphonRow bottom;
    ZantiphonRow extra;
    SubProjectParameterString operationMode;
    SubProjectParameterString arpMode;
    SubProjectParameterString tripletize;
    SubProjectParameterString globalInputTransformData;
    InputTransformButton globalInputTransform;
    SubProjectParameterString fx1;
    SubProjectParameterString fx2;

    /** The editors of the open editor window, which the row buttons use unless a test puts its
        own in `rowEditors`. */
    ZantiphonWindowEditors windowEditors{*pluginModel};
    /** The pattern editor and chain editor the row buttons open (not owned); null: the buttons
        open nothing. */
    ZantiphonRowEditors* rowEditors = &windowEditors;
    /** Opens a help page (the welcome window's quick-start page, HelpPages::quickStart, from the
        product's help folder) in the web browser; tests replace it. */
    std::function<void(const juce::URL&)> openWebPage = [](const juce::URL& url) { url.launchInDefaultBrowser(); };

    /** The view (owned); shown by the main screen. */
    std::unique_ptr<SubProjectZantiphonComponent> view;
    /** The welcome question while it is shown inside the plug-in window (and after). */
    std::unique_ptr<juce::Component> welcomeWindow;

private:
    /** Clears `presetLoadUnderway` once the load that `callBeforePresetLoad` announced has ended,
        also when it failed before the sub-project's state was read. */
    struct PresetLoadEnd : juce::AsyncUpdater
    {
        explicit PresetLoadEnd(SubProjectZantiphon& ownerToUse) : owner(ownerToUse) {}
        void handleAsyncUpdate() override { owner.presetLoadUnderway = false; }
        SubProjectZantiphon& owner;
    };

    void setUpParameters();
    void setUpPatternChoices();
    void setUpLabels();

    ZantiphonRow* rows[4] = {&top, &chords, &bottom, &extra};
    ZantiphonPageBuilder builder;
    PresetLoadEnd presetLoadEnd{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectZantiphon)
};
