#pragma once

#include "app/SubProjectServices.h"
#include "editing/PageBorderComponent.h"
#include "persistence/SubProjectPageXml.h"
#include "subprojects/RandomizeCondition.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class PageModel;
class PluginModel;
class SubProjectParameter;
class SubProjectParameterString;

/** The base of a sub-project: a parametric generator that fills the plug-in model's current page
    (variant "1" builds). Every parameter keeps one value per page and every page has its own
    random seed, so each of the 12 pages holds an independent setting.

    It keeps the per-page seeds and the parameter checksum of each page's last generation or load,
    generates a page the first time it is shown, runs the change check that tells its view whether
    the shown page is out of date ("thereAreChangedParametersThatDidntTriggerANewGenerateYet" or
    "noChangedParameters"), enables the view's generate button by its randomize conditions, places
    the parameter controls and the page header bar in its view, and writes and reads its state of
    a page as the element "subProject" of the page XML.

    The concrete sub-project owns its parameters (members that append themselves to `parameters`)
    and its view. Message thread only; nothing here is locked.
*/
class SubProject : public juce::ActionBroadcaster,
                   public juce::Timer,
                   public SubProjectServices,
                   public SubProjectPageXml
{
public:
    /** Pages with their own seed, checksum and parameter values: 0 to numberOfPages - 1. */
    static constexpr int numberOfPages = 12;
    /** The seed of every page until one is drawn or loaded. */
    static constexpr int defaultSeed = 42;
    /** Change-check delay after a numeric parameter changed; a text parameter's is shorter. */
    static constexpr int defaultCheckIntervalMs = 400;
    static constexpr int textCheckDelayMs = 2;
    /** Height of the page header bar along the view's bottom edge. */
    static constexpr int headerHeight = 50;

    /** The results of the change check. */
    static constexpr const char* changedParametersMessage = "thereAreChangedParametersThatDidntTriggerANewGenerateYet";
    static constexpr const char* noChangedParametersMessage = "noChangedParameters";

    /** The element's format version, and the texts of the refusals. */
    static constexpr const char* xmlFormatVersion = "1.0.0";
    static constexpr const char* differentProductMessage = "The file was saved by a different product.";
    static constexpr const char* newerVersionMessage =
        "The file was saved with a newer version. Please do an update to be able to load the file.";

    /** Sets the members to their start values; creates no view, header or parameter. */
    explicit SubProject(PluginModel* model);
    /** Deletes the header; the view and the parameters belong to the concrete sub-project. */
    ~SubProject() override;

    //==============================================================================================
    // Hooks of the concrete sub-projects

    void showBoardingInstructions() override {}
    /** The name written to and compared in the "subProject" element. */
    virtual juce::String getProjectName() const = 0;
    /** Fills the model's current page; ends by storing the page's checksum
        (`parametersChecksums`), `calculateGenerateButtonActiveState` and a host notice. */
    virtual void generate() = 0;
    void callBeforePresetLoad() override {}
    /** After `setFromXml` put a page's values in place. */
    virtual void callAfterLoadButBeforeGenerate() {}
    /** First step of `calculateGenerateButtonActiveState`. */
    virtual void callBeforeCalculateGenerateButtonActiveState() {}
    /** Nothing calls it yet. */
    virtual void callOnDisruption() {}

    /** The change check: sends whether the shown page's checksum differs from the one it was
        generated or loaded with, then stops. Runs once per `startChangeCheck` burst. */
    void timerCallback() override;

    //==============================================================================================
    // Pages, seeds and checksums

    /** Shows `page`: nothing when it is already shown and `force` is off; otherwise takes its
        seed, moves every parameter to it ("changePageNumber") and, when the model's current page
        was never filled, generates it and marks it. */
    void setPageNumber(int page, bool force) override;

    /** Draws a new random seed for the shown page. */
    void createNewRndSeed();

    /** MD5 (32 lowercase hex digits) of the counted parameters' `getString` pieces of `page`
        (-1: the shown page), in list order. */
    juce::String getChecksumForParameters(int page);

    /** The seed and the generated checksum of a page; 0 and "" outside 0 to 11. */
    int getSeedForPage(int page) const;
    juce::String getChecksumForPage(int page) const;
    /** Stores a page's seed or checksum; pages outside 0 to 11 are ignored. */
    void setSeedForPage(int page, int seed);
    void setChecksumForPage(int page, const juce::String& checksum);

    /** Starts (or restarts) the one-shot change check, due `delayMs` from now on the system
        clock; nothing while there is no view. Called by the parameters. */
    void startChangeCheck(int delayMs);

    /** The change check's outcome, now: when the shown page's parameter checksum differs from
        the one it was generated or loaded with, generates the page (as the view does on
        "thereAreChangedParametersThatDidntTriggerANewGenerateYet"), stops a check that is
        waiting and tells the view "noChangedParameters". Nothing when the page is up to date or
        there is no view. */
    void generatePendingChange() override;
    bool hasPendingChange() override;

    //==============================================================================================
    // Generate button, layout and view

    void calculateGenerateButtonActiveState() override;
    /** Appends the condition (the parameter, "string", `operation`, `value`). */
    void addRandomizeCondition(SubProjectParameterString* parameter, const juce::String& operation,
                               const juce::String& value);

    /** Places every parameter's control and name label, and the header along the bottom edge.
        The views call it from their `resized`. */
    void mainComponentWasResized();

    /** Makes `view` the sub-project's view (`mainComponent`, `generateButton`), creates the page
        header when any header flag is set and adds the header, the parameter controls and the
        name labels to the view. Called once by the concrete sub-project's constructor, after its
        parameters exist. */
    void assembleView(juce::Component& view, juce::Component* generateButtonOfView);

    void pointHeaderAtCurrentPage() override;
    juce::Component* getMainComponent() const override { return mainComponent; }
    int getPreferredEditorWidth() const override { return preferredWidth; }
    int getPreferredEditorHeight() const override { return preferredHeight; }
    bool headerShowsOctave() const override { return showOctave; }
    bool headerShowsSwing() const override { return showSwing; }
    int getHeaderTonicLayout() const override { return tonicLayout; }

    //==============================================================================================
    // Page XML

    /** A new element "subProject" with page `page`'s seed, checksum and values (-1: shown page). */
    std::unique_ptr<juce::XmlElement> getXml(int page) override;

    /** Takes a "subProject" element over into page `page` (-1: the shown page); false, with the
        reason in `errorMessage`, for an element of another product or a newer format. An element
        loaded into a page outside 0 to 11 (a scratch page) is checked but changes nothing. */
    bool setFromXml(const juce::XmlElement& xml, int page);

    bool canReadXml(const juce::XmlElement& xml, juce::String& errorText) const override;
    bool setFromXml(const juce::XmlElement& xml, int pageIndex, juce::String& errorText) override;
    SubProjectPageXml* getPageXml() override { return this; }
    unsigned getPageXmlGeneration(int page) const override;
    /** Counts a change of what page `page`'s element holds (seed, checksum, a parameter's value);
        pages outside 0 to 11 are ignored. Called by the setters and the parameters. */
    void pageXmlChanged(int page) noexcept;

    //==============================================================================================
    // Members

    /** The view, owned by the concrete sub-project; null until `assembleView`. */
    juce::Component* mainComponent = nullptr;
    /** The button that follows the randomize conditions; null without one. */
    juce::Component* generateButton = nullptr;
    /** The page header bar along the view's bottom edge (owned); null without one. */
    std::unique_ptr<PageBorderComponent> header;
    /** Every parameter, in construction order; each appends itself. */
    juce::Array<SubProjectParameter*> parameters;
    /** Why the last `setFromXml` refused its element; not cleared by a successful one. */
    juce::String errorMessage;
    /** Per page, the checksum at its last generation or load. */
    std::array<juce::String, numberOfPages> parametersChecksums;
    /** Change-check delay after a numeric parameter changed. */
    int checkInterval = defaultCheckIntervalMs;
    std::vector<RandomizeCondition> randomizeConditions;
    PluginModel* const pluginModel;
    /** The seed of the shown page, read by `generate`. */
    int rndSeed = defaultSeed;
    std::array<int, numberOfPages> rndSeeds;
    /** The editor size for this sub-project; -1 leaves the editor's default. */
    int preferredWidth = -1;
    int preferredHeight = -1;
    /** Header flags, set by the concrete sub-project's constructor: the page header shows its
        octave slider; the sub-project has a page header (set alone, the header shows neither
        octave nor swing controls); the header shows its swing controls. */
    bool showOctave = false;
    bool showHeader = false;
    bool showSwing = false;
    /** 0, or 1 for the header's narrow scale chooser with the "Tonic" caption. */
    int tonicLayout = 0;
    /** The shown page. */
    int pageNumber = 0;
    /** Lets `showBoardingInstructions` show its instructions once per instance. */
    bool boardingInstructionsShown = false;

private:
    /** The model's current page, or null when its number is not one of the played pages. */
    PageModel* currentModelPage() const;

    /** Whether a condition holds for its parameter's shown value. */
    static bool holds(const RandomizeCondition& condition);

    /** When the pending change check is due, on the system clock. */
    double changeCheckDueMs = 0.0;
    /** Per page, the count of `pageXmlChanged`. */
    std::array<unsigned, numberOfPages> pageXmlGenerations{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProject)
};
