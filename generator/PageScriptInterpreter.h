#pragma once

#include "generator/PageScriptEnvironment.h"

#include <juce_core/juce_core.h>

class LoadSave;
class PageModel;
class PageScriptState;

/** Runs one page action script against a page: the page is loaded from the text container in the
    script, then the script's lines (settings lines, conditions, select blocks, target lines,
    arpeggio lines and actions) reshape its patterns, and the page comes out as a new "mvp1" text
    container.

    The same script, patch name, page index and chord hash always give the same page. Runs on the
    thread that prepares a patch's pages; the page must not be used elsewhere meanwhile.
*/
class PageScriptInterpreter
{
public:
    /** Type id of the containers the interpreter writes. */
    static constexpr const char* resultTypeId = "mvp1";

    /** What a run leaves for the patch page. */
    struct Result
    {
        /** The page as a text container of type id "mvp1". */
        juce::String odxString;
        /** Octaves to add to the page's octave shift ("Pitch:" line). */
        int pitch = 0;
        /** "Velocity:" and "Input:" lines. */
        juce::String velocityRequirement = "fixed 100";
        juce::String inputRequirement = "chords";
        /** False when the page depends on the chord progression and must be prepared again at
            every render. */
        bool repeatable = true;
    };

    /** Runs `script` on `page`, which must be a quiet page that is not played by the engine and
        is in the state of a freshly built page (its container is loaded over it); `loadSave`
        reads and writes the page XML. The page keeps the result. */
    static Result run(const juce::String& script, PageModel& page, LoadSave& loadSave,
                      const PageScriptEnvironment& environment);

    /** Loads `page` from the first valid page container (of a type id this build accepts) in
        `text`, without the page-wide settings from swing on and without channels, as an import
        does, but without questions or notices: a text without such a container leaves the page as
        it is, and further containers are ignored (offering to save them as preset files has no
        place while patches are prepared, which may happen on the render thread). Returns whether
        a page was loaded. */
    static bool loadPageFromText(PageModel& page, LoadSave& loadSave, const juce::String& text);

    /** The page XML of the container that `loadPageFromText` loads from `text`, or null when it
        would load none: what a caller that loads the same text again and again keeps. Any
        thread. */
    static std::unique_ptr<juce::XmlElement> parsePageContainer(const juce::String& text);

private:
    struct Run;
};
