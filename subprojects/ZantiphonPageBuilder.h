#pragma once

#include "subprojects/ZantiphonSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

class LoadSave;
class ModelContext;
class PageModel;
class PatternModel;

/** Rebuilds a page from the concept pattern files of the chord-transforming sub-project: the
    chords row copies every active pattern of a chords concept file into the page, then the top,
    bottom and extra rows each attach one group of a freshly picked concept file behind every
    group the page holds. Every copied pattern is then shaped by its row's settings and effects
    (ZantiphonEffects). All random choices come from one generator seeded with the page's seed,
    so the same settings and seed always give the same page.

    Concept files are read into two work pages that the builder owns and reuses (page number 42,
    quiet, never played), so repeated generations do not add patterns to the model's registry.
    Message thread.
*/
class ZantiphonPageBuilder
{
public:
    /** The concept folders of the rows. */
    struct Folders
    {
        juce::File chords;
        juce::File bass;
        juce::File melody;
    };

    /** Entries of the table that lets one melody row sound per pass. */
    static constexpr int pickOneTableSize = 100;
    /** Copies of a MultiPlay chords page. */
    static constexpr int multiPlayCopies = 12;
    /** Limits of the treatment of a copied pattern. */
    static constexpr int maxPatternOctaveShift = 4;
    static constexpr int minSpeedNoteLength = 2;
    static constexpr int maxSpeedNoteLength = 384;
    /** Melody-row numbers in the pick-one table. */
    static constexpr int topMelodyRow = 0;
    static constexpr int bottomMelodyRow = 1;
    static constexpr int extraMelodyRow = 2;

    /** A builder that loads concept files with `loadSave` into pages of `model`. */
    ZantiphonPageBuilder(ModelContext& model, LoadSave& loadSave);
    ~ZantiphonPageBuilder();

    /** Rebuilds `page` from `settings` and the concept files of `folders`, with the random
        generator seeded with `seed`. Running notes let go of their input first. Message thread. */
    void build(PageModel& page, const ZantiphonSettings& settings, const Folders& folders, int seed);

    /** Of several stop steps with no note step between them only the first stays; the others
        become empty steps. Message thread. */
    static void removeRepeatedStops(PatternModel& pattern);

    /** True when a row is active: its solo is on, or no row has solo on and it is not muted. */
    static bool isRowActive(const ZantiphonSettings& settings, int row);

private:
    /** What a copied pattern is treated with. */
    struct Treatment
    {
        const ZantiphonSettings::Row* row = nullptr;
        juce::String label;
        bool isChordsRow = false;
        bool repeatForever = false;
        bool repeatOn = true;
        bool applyOwnPattern = false;
        bool silenced = false;
    };

    void buildChordsRow(PageModel& page, juce::Random& random);
    void buildMelodyRow(PageModel& page, int row, int melodyRowNumber, const juce::File& folder, juce::Random& random);
    void treat(PatternModel& pattern, const Treatment& treatment, juce::Random& random);

    /** Work page 0 or 1, reset; built on first use. */
    PageModel& workPage(int which);
    static int countActivePatterns(const PageModel& page);

    ModelContext& model;
    LoadSave& loadSave;
    std::array<std::unique_ptr<PageModel>, 2> workPages;

    // The generation under way.
    const ZantiphonSettings* settings = nullptr;
    Folders folders;
    std::array<int, pickOneTableSize> pickOneTable{};
    bool hasPickOneTable = false;

    JUCE_DECLARE_NON_COPYABLE(ZantiphonPageBuilder)
};
