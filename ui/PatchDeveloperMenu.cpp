/*
 * Implements the developer menu of a patch tile. show makes a shared instance, and prepare loads
 * the patch's first page record into the current page, picks the first pattern with active == 1,
 * creates a seeded transformer and computes the note average. The chosen id arrives later through
 * a LateAnswer callback whose captured shared_ptr keeps the instance alive until finish runs
 * perform, copies any text and drops the transformer. Several items change the working pattern in
 * place (stretching, repeating, cutting) before reading it.
 */
#include "ui/PatchDeveloperMenu.h"

#include "app/DatastringImportFlow.h"
#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "app/TextClipboard.h"
#include "app/UserDialogs.h"
#include "core/PatternModel.h"
#include "core/PatternTransformer.h"
#include "core/StepData.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"

#include <algorithm>

PatchDeveloperMenu::PatchDeveloperMenu(PluginModel* model, GeneratorModel* generator, PatchModel* tilePatch)
    : pluginModel(model), generatorModel(generator), patch(tilePatch)
{
}

PatchDeveloperMenu::~PatchDeveloperMenu() = default;

bool PatchDeveloperMenu::prepare()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* page = pluginModel->getCurrentPage();
    // Needs a current page, a patch and at least one page record.
    if (page == nullptr || patch == nullptr || patch->pages.isEmpty())
        return false;

    // The render worker fills the same pages: it must not run while the page is replaced.
    if (generatorModel != nullptr)
        generatorModel->stopRendering();

    auto* record = patch->pages.getFirst();
    // The data string is built on demand when the record has none yet.
    if (record->odxString.isEmpty())
        record->generateOdxStringEtcFromOriginalScript();
    DatastringImportFlow::handleOdxString(page, record->odxString, false);

    // Cleared first, so a failed search leaves it null and perform returns empty.
    workingPattern = nullptr;
    // Takes the first pattern, in page order, whose active flag is exactly 1.
    for (auto* pattern : page->getPatternModels())
    {
        if (pattern->active == 1)
        {
            workingPattern = pattern;
            break;
        }
    }
    if (workingPattern == nullptr)
        return false;
    // Every menu uses the same fixed seed.
    transformer = std::make_unique<PatternTransformer>(pluginModel, workingPattern, transformerSeed);

    int notes = 0;
    double sum = 0.0;
    // Averages over note steps only. For example, notes 2, 4 and 9 give 5; with no notes the
    // average is 0.
    for (int i = 0; i < workingPattern->length; ++i)
        if (const auto* step = noteAt(i))
        {
            ++notes;
            sum += step->noteValue;
        }
    noteAverage = notes > 0 ? sum / notes : 0.0;
    return true;
}

const StepData* PatchDeveloperMenu::noteAt(int position) const
{
    const auto* step = workingPattern->getStepDataForStep(position, false);
    return step != nullptr && step->isNote ? step : nullptr;
}

juce::PopupMenu PatchDeveloperMenu::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(get32ndPattern, "Dev: Get 32nd pattern");
    menu.addItem(get16thPattern, "Dev: Get 16th pattern");
    menu.addItem(curveVariation1, "Dev: Get curve variation 1");
    menu.addItem(curveVariation2, "Dev: Get curve variation 2");
    // Shows the average computed in prepare, before any item changes the pattern.
    menu.addItem(noteAverageItem, "Dev: Note average = " + juce::String(noteAverage));
    menu.addItem(velocityCurve, "Dev: Get velocity curve");
    return menu;
}

void PatchDeveloperMenu::stretchSixteenths()
{
    // Only sixteenth-based patterns are doubled; every other note length is left alone.
    if (workingPattern->noteLength == sixteenthNoteLength)
        transformer->stretchPatternByFactor(2);
}

void PatchDeveloperMenu::repeatForCurves()
{
    // Repeats the pattern until it is longer than 127 steps. Length 16 gives 127 / 16 + 1 = 8
    // copies, so 128 steps. Length 127 gives 2 copies, and lengths above 127 are untouched.
    if (workingPattern->active == 1 && workingPattern->length <= curveMinimumSteps)
        transformer->multiplyLength(curveMinimumSteps / workingPattern->length + 1);
}

juce::String PatchDeveloperMenu::curveText(const std::vector<double>& values, double startValue, bool interpolate,
                                           bool writeLast)
{
    juce::StringArray written;
    // Positions before the first note take startValue; the slope stays 0 until a note is seen.
    double value = startValue;
    double slope = 0.0;
    const int n = (int) values.size();
    for (int p = 0; p < n; ++p)
    {
        // A note resets the value and looks ahead for the next note's slope. After the last note
        // the slope is 0, so trailing gaps keep its value.
        if (values[(size_t) p] != noNote)
        {
            value = values[(size_t) p];
            slope = 0.0;
            if (interpolate)
                for (int q = p + 1; q < n; ++q)
                    if (values[(size_t) q] != noNote)
                    {
                        // Example: 2 at p = 0 and 5 at p = 3 give slope 1, so the gaps are written
                        // as 3 and 4.
                        slope = (values[(size_t) q] - value) / (q - p);
                        break;
                    }
        }
        else
        {
            value += slope;
        }
        if (p < n - 1 || writeLast)
            written.add(juce::String(value < smallestWrittenValue ? 0.0 : value));
    }
    return written.joinIntoString(", ");
}

juce::String PatchDeveloperMenu::perform(int id)
{
    // prepare must have succeeded. Because finish drops the transformer, a second perform on the
    // same instance returns empty.
    if (workingPattern == nullptr || transformer == nullptr)
        return {};
    switch (id)
    {
        case get32ndPattern: stretchSixteenths(); return workingPattern->getPatternString();
        case get16thPattern:
            // Only thirty-second-based patterns are halved.
            if (workingPattern->noteLength == thirtySecondNoteLength)
                transformer->shrinkPatternByFactor(2);
            return workingPattern->getPatternString();
        case curveVariation1:
        case curveVariation2:
        {
            stretchSixteenths();
            repeatForCurves();
            // Pitch is (octaveShift * 5 + noteValue) / 5. For example, octave 1 and note 3 give
            // 1.6.
            std::vector<double> values;
            for (int p = 0; p < workingPattern->length; ++p)
            {
                const auto* step = noteAt(p);
                values.push_back(step != nullptr
                                     ? (step->octaveShift * noteValuesPerOctave + step->noteValue) / curveScale
                                     : noNote);
            }
            // Variation 1 writes held values including the last position; variation 2 interpolates
            // and drops the last.
            return id == curveVariation1 ? curveText(values, 0.0, false, true) : curveText(values, 0.0, true, false);
        }
        case noteAverageItem: return juce::String(noteAverage);
        case velocityCurve:
        {
            stretchSixteenths();
            if (workingPattern->active == 1)
            {
                repeatForCurves();
                // After repeating to at least 128 steps, the pattern is cut to exactly 128.
                workingPattern->setLength(velocityCurveLength);
            }
            std::vector<double> values;
            int count = 0;
            double sum = 0.0;
            double loudest = 0.0;
            for (int p = 0; p < workingPattern->length; ++p)
            {
                const auto* step = noteAt(p);
                values.push_back(step != nullptr ? step->velocity : noNote);
                if (step != nullptr)
                {
                    ++count;
                    sum += step->velocity;
                    loudest = std::max(loudest, step->velocity);
                }
            }
            // With no notes, or only silent ones, nothing is copied.
            if (count == 0 || loudest <= 0.0)
                return {};
            // Normalises so the loudest note is 1. Velocities 50 and 100 become 0.5 and 1, and the
            // start value becomes 75 / 100 = 0.75.
            for (auto& v : values)
                if (v != noNote)
                    v /= loudest;
            return curveText(values, sum / count / loudest, true, false);
        }
        default: return {};
    }
}

void PatchDeveloperMenu::finish(int id)
{
    const auto result = perform(id);
    if (result.isNotEmpty())
        TextClipboard::get().copyText(result);
    // The average dialog is shown as well as the clipboard copy.
    if (id == noteAverageItem)
        UserDialogs::get().showNotice(UserDialogs::Icon::none, noteAverageTitle, result, "OK", pluginModel->editor);
    transformer.reset();
}

void PatchDeveloperMenu::show(PluginModel* pluginModel, GeneratorModel* generatorModel, PatchModel* patch,
                              juce::Component& tile)
{
    // Shared ownership lets the instance outlive show until the asynchronous answer runs finish.
    auto menu = std::make_shared<PatchDeveloperMenu>(pluginModel, generatorModel, patch);
    // If prepare fails no menu opens, even though the render was already stopped.
    if (!menu->prepare())
        return;
    PopupMenus::get().show(menu->buildMenu(), tile, nullptr,
                           LateAnswer(*pluginModel, &tile).then([menu](int chosen) { menu->finish(chosen); }));
}
