#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class GeneratorModel;
class PatchModel;
class PatternModel;
class PatternTransformer;
class PluginModel;

/** The developer tools a right click on a patch tile offers in developer mode: the patch's first
    page is loaded into the plug-in model's current page and data about its first active pattern
    is copied to the clipboard as text (the pattern in another step resolution, pitch curves, a
    velocity curve, the mean note value).

    A background render uses the same pages, so it is stopped (and waited for) before the page
    is loaded; the generator asks for it again by itself. Message thread only.
*/
class PatchDeveloperMenu
{
public:
    enum ItemId
    {
        dismissed = 0,
        get32ndPattern = 1,
        get16thPattern = 2,
        curveVariation1 = 3,
        curveVariation2 = 4,
        noteAverageItem = 5,
        velocityCurve = 6
    };

    /** Marks a step position without a note in the curves. */
    static constexpr double noNote = 1000.0;
    /** The transformer's seed. */
    static constexpr int transformerSeed = 42;
    /** Note lengths (ticks) of sixteenth and thirty-second steps. */
    static constexpr int sixteenthNoteLength = 24;
    static constexpr int thirtySecondNoteLength = 12;
    /** Curves repeat the pattern up to beyond this many steps; the velocity curve then has
        `velocityCurveLength` steps. */
    static constexpr int curveMinimumSteps = 127;
    static constexpr int velocityCurveLength = 128;
    /** Note values per curve unit, and an octave in those note values. */
    static constexpr double curveScale = 5.0;
    static constexpr int noteValuesPerOctave = 5;
    /** Curve values below this are written as 0. */
    static constexpr double smallestWrittenValue = 0.005;
    static constexpr const char* noteAverageTitle = "NoteAverage";

    PatchDeveloperMenu(PluginModel* pluginModel, GeneratorModel* generatorModel, PatchModel* patch);
    ~PatchDeveloperMenu();

    /** Stops any background render, loads the patch's first page into the current page and finds
        the working pattern. False when there is nothing to work on (no current page, no page
        record, no active pattern). */
    bool prepare();

    /** The menu with the note average in item 5. */
    juce::PopupMenu buildMenu() const;

    /** What item `id` produces (empty: nothing to copy); may change the working pattern. */
    juce::String perform(int id);

    /** Runs item `id`: copies a non-empty result to the clipboard, shows the note average for
        item 5. */
    void finish(int id);

    /** Prepares and shows the menu at the mouse position for `patch` of `tile`, the view it is
        opened from; nothing when there is nothing to work on. The choice does nothing once the
        tile has gone or a host restore came in between. */
    static void show(PluginModel* pluginModel, GeneratorModel* generatorModel, PatchModel* patch,
                     juce::Component& tile);

    /** Writes a curve: positions with a value (not `noNote`) take it, the others continue from
        the previous value by the slope towards the next value; `startValue` before the first.
        With `interpolate` false the slope is always 0. The last position is written only when
        `writeLast`. Any thread. */
    static juce::String curveText(const std::vector<double>& values, double startValue, bool interpolate,
                                  bool writeLast);

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    PatchModel* patch;
    PatternModel* workingPattern = nullptr;
    std::unique_ptr<PatternTransformer> transformer;
    /** Mean note value of the working pattern's note steps (0 without any). */
    double noteAverage = 0.0;

private:
    void stretchSixteenths();
    void repeatForCurves();
    /** The step at `position` (modulo the length) when it is a note step, else null. */
    const class StepData* noteAt(int position) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchDeveloperMenu)
};
