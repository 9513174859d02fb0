// Fuzz target: the page action-script interpreter. The input is read as a small program: each
// byte picks a line shape (an action, a target line, a condition, a select block line, a settings
// line) and the following bytes pick its values from a list of ordinary and extreme texts.
// The script runs on the generator's scratch page over a page of four active patterns. After each
// run every pattern and step must hold values within their bounds, the run must not have built
// new patterns, and running the same script again must give the same page.

#include "FuzzScratchHome.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "generator/PageScriptInterpreter.h"
#include "generator/PageScriptScratchPage.h"
#include "persistence/LoadSave.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    /** Lines of one generated script (the scripts of the library are about this long). */
    constexpr int maxLines = 24;

    // Aborts rather than throws, so nothing inside the interpreter can catch a failed property and
    // the fuzzer records it as a crash.
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    // Twenty-four texts, each chosen by one input byte modulo the array size: byte 27 gives index
    // 3, "-0.5". "hill" is the only name the fixture's pattern collection answers with curves.
    const char* const values[] = {
        "0",   "1",          "0.5",         "-0.5",         "1.5",  "2",         "3", "-1",          "512",
        "600", "2147483647", "-2147483648", "1e300",        "nan",  "abc",       "",  "99999999999", "0.01",
        "7",   "-9",         "UP_TO_END",   "DOWN_TO_ZERO", "hill", "RND_CHORDS"};
    // Thirty-three action names. A shape byte modulo 44 (these plus the 11 other lines) below 33
    // picks one of them, and the line gets the form "Action <name>: v1, v2, …".
    const char* const actions[] = {"replaceWithPattern",
                                   "multiplyLength",
                                   "setOctave",
                                   "shiftOctave",
                                   "setPatternNoteLength",
                                   "setRndSource",
                                   "multiplyLengthUntilMinimumLength",
                                   "multiplyLengthUntilLength",
                                   "stretchPatternByFactor",
                                   "shrinkPatternByFactor",
                                   "removeStopSymbols",
                                   "removeVelocityChanges",
                                   "multiplyVelocity",
                                   "setMaximumNoteLength",
                                   "randomizeNoteLength",
                                   "randomizeVelocity",
                                   "dontUseSameTriggerTwice",
                                   "reduceToMaximumAmountOfNotes",
                                   "reduceToRelativeMaximumAmountOfNotes",
                                   "clearArea",
                                   "keepOnlyArea",
                                   "noOperation",
                                   "invertPattern",
                                   "copyPatternToSlot",
                                   "pastePatternFromSlot",
                                   "pitchCurve",
                                   "pitchCurveFromCollection",
                                   "velocityCurve",
                                   "velocityCurveFromCollection",
                                   "noteWalkAtEnd",
                                   "changeSomeNotes",
                                   "resetNoteValues",
                                   "makeFirstNoteZero"};
    // An entry ending in a space or an underscore gets one value appended. The underscore entry is
    // also given ": Action target: 1", so that condition has a body. The last entry is a complete
    // line with a fixed pattern string.
    const char* const otherLines[] = {"Action target: ",
                                      "IfEmpty: Action target: ",
                                      "IfMonotonic: THEN Action target: ",
                                      "IfNoteLength16: Action target: ",
                                      "IfNoteAverageBiggerThan_",
                                      "IfHashCodeForChordsAndScaleIsSet: Action target: ",
                                      "SelectJustOne:",
                                      "EndOfSelectJustOne",
                                      "setArpType: ARP_OCTAVE_CYCLE",
                                      "Pitch: ",
                                      "Action replaceWithPattern: 0|1|#|2V(50)|-|3B|"};

    // Built once per process. It holds the model, the scratch page and the environment, plus the
    // page text that every script starts from, so each input runs against the same four patterns.
    struct Fixture
    {
        Fixture()
        {
            // The four patterns are set up on the model's scratch page and then written out. They
            // are not run here.
            PageModel source(&model, PageModel::scratchPageIndex);
            source.quiet = true;
            const auto patterns = source.getPatternModels();
            for (int p = 0; p < 4; ++p)
            {
                // Each of the four patterns gets the same 15-step string, with a rest, ties, a
                // velocity step and a "B" step, so actions have varied steps to work on.
                patterns[p]->setFromPatternString("0|-|1|#|2|-|3V(50)|-|4B|-|#|5|-|6|-|7");
                patterns[p]->setActive(1, true);
            }
            // The page's XML is converted into the "ztp1" form. This text is placed after "Page
            // 1:" in every script, so each run first loads these four patterns.
            container = LoadSave::convertStringToDatastring(
                model.loadSave->getXmlForPageModel(&source, 0, true)->toString(), "ztp1");
            environment.patchName = "Fuzz";
            environment.chordHash = 4711;
            // Only "hill" gives curves: an ordinary one, one with values of 1e300 and an empty
            // one. Every other name gives an empty list.
            environment.patternCollection = [](const juce::String& name) {
                return name == "hill" ? juce::StringArray{"0, 1, 0", "1e300, -1e300", ""} : juce::StringArray();
            };
            // The bare page is run once before the count is taken, so patternCount is the model as
            // a plain run leaves it. Each input is then compared against that count in
            // LLVMFuzzerTestOneInput.
            run("Page 1:\n" + container);
            patternCount = model.getNumberOfPatternModels();
        }

        // Leases the scratch page for this call only and runs the script on it. The bounds are
        // checked before returning. The returned odxString is what two runs of the same script are
        // compared by.
        juce::String run(const juce::String& script)
        {
            auto lease = scratch.lease();
            const auto result = PageScriptInterpreter::run(script, lease.page(), lease.loadSave(), environment);
            checkBounds(lease.page());
            return result.odxString;
        }

        // Patterns must have a length from 1 to maxLength and an octave shift within ±maxOctShift.
        // Each step below the length must exist, with its note value in ±maxNoteValue and its
        // velocity in 0..maxVelocity.
        void checkBounds(PageModel& page)
        {
            for (auto* pattern : page.getPatternModels())
            {
                check(pattern->length >= 1 && pattern->length <= PatternModel::maxLength);
                check(pattern->octShift >= -PatternModel::maxOctShift &&
                      pattern->octShift <= PatternModel::maxOctShift);
                for (int i = 0; i < pattern->length; ++i)
                {
                    auto* step = pattern->getStepDataForStep(i, false);
                    check(step != nullptr);
                    check(step->noteValue >= -StepData::maxNoteValue && step->noteValue <= StepData::maxNoteValue);
                    check(step->velocity >= 0.0 && step->velocity <= StepData::maxVelocity);
                }
            }
        }

        PluginModel model;
        PageScriptScratchPage scratch{&model, model.loadSave.get()};
        PageScriptEnvironment environment;
        juce::String container;
        int patternCount = 0;
    };

    // A function-local static, so it is built during the first input, after LLVMFuzzerInitialize
    // has set up the scratch home.
    Fixture& fixture()
    {
        static Fixture instance;
        return instance;
    }

    // Reading past the end gives byte 0, and so "0". The position still advances, which ends the
    // loop in LLVMFuzzerTestOneInput once it passes size.
    juce::String valueAt(const uint8_t* data, size_t size, size_t& position)
    {
        const auto index = position < size ? data[position] : 0;
        ++position;
        return values[index % std::size(values)];
    }
}

// Runs before any input, so the home folder is in place before the fixture's model is built.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& f = fixture();
    // Every script begins with the page header, the fixture's page text and a target line. With
    // maxLines at 24, at most 21 generated lines follow.
    juce::StringArray lines{"Page 1:", f.container, "Action target: 1"};

    size_t position = 0;
    while (position < size && lines.size() < maxLines)
    {
        const auto shape = data[position++];
        const auto pick = shape % (std::size(actions) + std::size(otherLines));
        if (pick < std::size(actions))
        {
            juce::StringArray items;
            // A count of 0 to 7 values. If no byte is left for the count, the action gets no
            // values.
            const int count = position < size ? data[position++] % 8 : 0;
            for (int i = 0; i < count; ++i)
                items.add(valueAt(data, size, position));
            // Example with bytes 2, 3, 27, 0: shape 2 picks "setOctave" and the count is 3. The
            // values are 27 → "-0.5", 0 → "0", and one past the end → "0". The line is "Action
            // setOctave: -0.5, 0, 0".
            lines.add(juce::String("Action ") + actions[pick] + ": " + items.joinIntoString(", "));
        }
        else
        {
            juce::String line = otherLines[pick - std::size(actions)];
            if (line.endsWith(" ") || line.endsWith("_"))
                line << valueAt(data, size, position) << (line.endsWith("_") ? ": Action target: 1" : "");
            lines.add(line);
        }
    }

    const auto script = lines.joinIntoString("\n");
    const auto first = f.run(script);
    // Repeating a run costs as much as the run; one input in four is enough to catch a page that
    // depends on an earlier run.
    if (size % 4 == 0)
        check(f.run(script) == first);
    // Running a script may change the page, but it must never add pattern models to the model.
    check(f.model.getNumberOfPatternModels() == f.patternCount);
    return 0;
}
