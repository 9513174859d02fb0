#pragma once

#include <optional>

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class GeneratorModel;
class LoadSave;
class PageModel;
class PageScriptScratchPage;
class PatchModel;
class PluginModel;

/** One page section of a patch script and what its last script run produced: the page as a text
    container, the octaves to add to the page, and the page's velocity and input requirements.

    The run itself happens on the generator's one scratch page (PageScriptScratchPage), so a
    record keeps only the container text, never a page of its own.

    Owned by its patch; used on the thread that prepares the patch's pages (the render thread or
    the message thread), one thread at a time.
*/
class PatchPageModel
{
public:
    /** A record for the page section `script` at position `pageIndex` among the patch's pages. */
    PatchPageModel(PatchModel* patch, int pageIndex, const juce::String& script);

    /** Runs the page script once and stores its result; nothing when the last run need not be
        repeated (`isGenerated`). Seeded by the patch name, the page index and, for pages that
        depend on the chords, `chordHash` (without one, the generator's chord hash now). Render
        thread or message thread. */
    void generateOdxStringEtcFromOriginalScript(std::optional<int> chordHash = std::nullopt);

    /** Loads `page` from `odxString` as `PageScriptInterpreter::loadPageFromText` does, parsing
        the container only when it changed since the last load: a patch is prepared for every
        render, mostly from the same container. Returns whether a page was loaded. Same threads
        as the run. */
    bool loadPageInto(PageModel& page, LoadSave& loadSave);

    /** The page as a text container of type id "mvp1"; empty until the first run. */
    juce::String odxString;
    /** Octaves that preparing the patch adds to the page's octave shift. */
    int pitch = 0;
    /** Read by the patch's requirement operations. */
    juce::String velocityRequirement{"fixed 100"};
    juce::String inputRequirement{"chords"};
    /** True when the last run need not be repeated (the page does not depend on the chords). */
    std::atomic<bool> isGenerated{false};

    /** Position of the page among the patch's pages, from 0. */
    const int pageIndex;
    /** The page section's text, lines separated by line breaks. */
    const juce::String originalScript;
    PatchModel* const patchModel;
    PluginModel* const pluginModel;
    GeneratorModel* const generatorModel;

private:
    /** The container last parsed and its page XML (null: no page in it). */
    juce::String parsedOdxString;
    std::unique_ptr<juce::XmlElement> parsedPage;
    bool parsedOnce = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchPageModel)
};
