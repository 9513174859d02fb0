/*
 * Runs a page action script on a page. The page is first loaded from the first accepted datastring
 * in the script's text, then every script line runs in order against it, and finally the page is
 * written back as a datastring of the result type. A line may pick one line at random from a
 * SelectJustOne block, start with a condition on the target pattern or the chords, join several
 * parts with THEN, choose the target pattern and run actions on it. Run keeps the state, the
 * result and any open block from line to line.
 */
#include "generator/PageScriptInterpreter.h"

#include "core/KeyValueStringPair.h"
#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StringTools.h"
#include "generator/PageScriptActions.h"
#include "generator/PageScriptState.h"
#include "generator/PageScriptValues.h"
#include "persistence/LoadSave.h"

namespace
{
    const juce::String selectStart = "SelectJustOne:";
    const juce::String selectEnd = "EndOfSelectJustOne";

    juce::String valueAfterColon(const juce::String& text)
    {
        return KeyValueStringPair::fromString(text, ':').value;
    }

    /** The note steps of the pattern's positions 0 to length - 1. */
    juce::Array<StepData*> noteSteps(PatternModel& pattern)
    {
        juce::Array<StepData*> notes;
        for (int position = 0; position < pattern.length; ++position)
            if (auto* step = PageScriptActions::stepAt(pattern, position); step != nullptr && step->isNote)
                notes.add(step);
        return notes;
    }

    bool hasNoSteps(const PatternModel& pattern)
    {
        return pattern.getNumberOfStoredSteps() == 0;
    }

}

struct PageScriptInterpreter::Run
{
    Run(PageModel& page, const PageScriptEnvironment& environment) : state(page, environment) {}

    void runLines(const juce::StringArray& lines)
    {
        for (const auto& line : lines)
        {
            juce::String toRun = line;
            if (collecting)
            {
                if (!line.contains(selectEnd))
                {
                    if (line.trim().isNotEmpty())
                        collected.add(line);
                    continue;
                }
                collecting = false;
                if (!collected.isEmpty())
                {
                    // Each closed block that holds lines takes one draw, in line order. A block
                    // with no lines draws nothing, and its closing line is processed as an
                    // ordinary line.
                    const int index = PageScriptValues::pickIndex(state.pageRandom.nextInt(), collected.size());
                    toRun = index >= 0 ? collected[index] : juce::String();
                    collected.clear();
                }
            }

            // A picked line that opens a block starts a new collection, while an opening line
            // inside a block is only collected.
            if (toRun.contains(selectStart))
            {
                collecting = true;
                continue;
            }
            processLine(toRun);
        }
        // A block that is never closed runs none of its lines.
        collected.clear();
    }

    void processLine(const juce::String& line)
    {
        const auto trimmed = line.trim();
        // Header values come from the raw line, and the line still goes on through the conditions
        // and parts below. A later header of the same kind overwrites the earlier one.
        if (trimmed.startsWith("Pitch:"))
            result.pitch = PageScriptValues::readInteger(valueAfterColon(line));
        else if (trimmed.startsWith("Velocity:"))
            result.velocityRequirement = valueAfterColon(line);
        else if (trimmed.startsWith("Input:"))
            result.inputRequirement = valueAfterColon(line);

        const auto text = applyCondition(line, trimmed);
        if (!text.contains("THEN"))
        {
            processPart(text);
            return;
        }
        // THEN becomes a backtick separator, and each non-blank part runs trimmed and in order, so
        // a target chosen in one part applies to the parts after it.
        for (auto part : StringTools::getStringArrayFromString(text.replace("THEN", "`"), "`"))
            if (part.trim().isNotEmpty())
                processPart(part.trim());
    }

    /** The text of the line that runs: the line itself when it starts with no condition, the
        rest after the condition's keyword when it holds, nothing when it fails. */
    juce::String applyCondition(const juce::String& line, const juce::String& trimmed)
    {
        // Each condition on the target pattern fails when no target is chosen.
        auto* pattern = state.targetPattern();

        const auto withoutKeyword = [&](const char* keyword, bool holds)
        { return holds ? trimmed.replace(keyword, "").trim() : juce::String(); };

        if (trimmed.startsWith("IfEmpty:"))
            return withoutKeyword("IfEmpty:",
                                  pattern != nullptr && (hasNoSteps(*pattern) || noteSteps(*pattern).isEmpty()));

        if (trimmed.startsWith("IfHashCodeForChordsAndScaleIsSet:"))
        {
            // Evaluating the condition makes the page depend on the chords, whatever the answer.
            state.repeatable = false;
            return withoutKeyword("IfHashCodeForChordsAndScaleIsSet:", state.environment.chordHash != 0);
        }

        if (trimmed.startsWith("IfNoteLength16:"))
            return withoutKeyword("IfNoteLength16:", pattern != nullptr && pattern->noteLength == 24);

        if (trimmed.startsWith("IfNoteLength32:"))
            return withoutKeyword("IfNoteLength32:", pattern != nullptr && pattern->noteLength == 12);

        const juce::String averageKeyword = "IfNoteAverageBiggerThan_";
        if (trimmed.startsWith(averageKeyword))
        {
            const int colon = trimmed.indexOfChar(':');
            if (pattern == nullptr || colon < 0)
                return {};
            // The threshold is the text between the keyword and the first colon, and the text
            // after that colon is what runs. Example: note values 2, 4 and 9 give a mean of 5, so
            // the line runs for a threshold below 5; with no note steps the mean is 0.
            const double threshold = PageScriptValues::readThreshold(trimmed.substring(averageKeyword.length(), colon));
            double mean = 0.0;
            if (const auto notes = noteSteps(*pattern); !notes.isEmpty())
            {
                double sum = 0.0;
                for (auto* step : notes)
                    sum += step->noteValue;
                mean = sum / notes.size();
            }
            return mean > threshold ? trimmed.substring(colon + 1).trim() : juce::String();
        }

        if (trimmed.startsWith("IfMonotonic:"))
        {
            bool holds = false;
            if (pattern != nullptr)
            {
                // The sentinels stay when there are no note steps. With note values between the
                // sentinels, the condition holds only with no stored steps, no note steps, or
                // every note value 0.
                int largest = -1000;
                int smallest = 1000;
                for (auto* step : noteSteps(*pattern))
                {
                    largest = std::max(largest, step->noteValue);
                    smallest = std::min(smallest, step->noteValue);
                }
                holds =
                    hasNoSteps(*pattern) || ((largest == -1000 || largest == 0) && (smallest == 1000 || smallest == 0));
            }
            return withoutKeyword("IfMonotonic:", holds);
        }

        return line;
    }

    void processPart(const juce::String& part)
    {
        // The checks aren't exclusive: an "Action target" part also contains "Action ", so after
        // the target is chosen it is handed to PageScriptActions::run as well.
        if (part.contains("Action target"))
            chooseTarget(PageScriptValues::readInteger(valueAfterColon(part)));

        if (part.contains("setArpType"))
        {
            const auto type = valueAfterColon(part);
            // Any other value leaves the arp type as it is.
            if (type == "ARP_CONSTANT_DIRECTION")
                state.page.setArpType(0);
            else if (type == "ARP_OCTAVE_CYCLE")
                state.page.setArpType(1);
        }

        // Actions need a target, so without one every action part is skipped.
        if (state.targetPattern() != nullptr && part.contains("Action "))
        {
            const auto action = KeyValueStringPair::fromString(part.replace("Action ", ""), ':');
            PageScriptActions::run(state, action.key, action.value);
        }
    }

    /** The n-th active pattern of the page (from 1) becomes the target, with the name seed. */
    void chooseTarget(int n)
    {
        // Cleared first, so an n that matches nothing (0, negative, or past the last active
        // pattern) leaves no target.
        state.hasTarget = false;
        state.target = {};
        int counted = 0;
        // Counts only patterns the model finds with active equal to 1, in patternIDs order.
        // Example: an inactive, an active and an active pattern with n = 2 select the third.
        for (int id : state.page.patternIDs)
        {
            auto* pattern = state.model->getPatternModelForId(id);
            if (pattern == nullptr || pattern->active != 1)
                continue;
            if (++counted == n)
            {
                state.target = {pattern, state.nameSeed};
                state.hasTarget = true;
                return;
            }
        }
    }

    PageScriptState state;
    Result result;
    bool collecting = false;
    juce::StringArray collected;
};

PageScriptInterpreter::Result PageScriptInterpreter::run(const juce::String& script, PageModel& page,
                                                         LoadSave& loadSave, const PageScriptEnvironment& environment)
{
    jassert(!page.isPlayedByEngine());
    jassert(page.quiet.load());

    // A script with no usable datastring leaves the page as it was, and the lines still run on it.
    loadPageFromText(page, loadSave, script);

    juce::StringArray lines;
    lines.addLines(script);

    Run run(page, environment);
    run.runLines(lines);
    // Copied only after all lines have run, because conditions met during the run can clear it.
    run.result.repeatable = run.state.repeatable;

    const auto xml = loadSave.getXmlForPageModel(&page, 0, true);
    run.result.odxString = LoadSave::convertStringToDatastring(xml->toString(), resultTypeId);
    return run.result;
}

bool PageScriptInterpreter::loadPageFromText(PageModel& page, LoadSave& loadSave, const juce::String& text)
{
    const auto xml = parsePageContainer(text);
    // False when no container yields XML or setPageModelFromXml refuses it.
    return xml != nullptr && loadSave.setPageModelFromXml(&page, *xml, false, false);
}

std::unique_ptr<juce::XmlElement> PageScriptInterpreter::parsePageContainer(const juce::String& text)
{
    const auto accepted = LoadSave::getAcceptedTypeIds();
    for (const auto& container : LoadSave::findDatastringsInText(text))
    {
        // Only the first valid container of an accepted type is used. If its payload is empty or
        // won't parse, no later container is tried.
        if (!LoadSave::isValidDatastring(container.datastring) ||
            !accepted.contains(LoadSave::getTypeIdFromDatastring(container.datastring)))
            continue;

        juce::String parseError;
        const auto payload = LoadSave::convertDatastringToString(container.datastring);
        return payload.isEmpty() ? nullptr : LoadSave::parseXmlDocument(payload, parseError);
    }
    return nullptr;
}
