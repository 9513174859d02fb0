/*
 * Draws a step's options as coloured bars and moves them between steps by drag and drop. Drag
 * start and release go to StepButtonDrag under one drag description, and takesDrop checks that
 * same description before a drop is accepted. Painting and dropping both read stepData, which the
 * step view sets. A drop rewrites the options of both steps and refreshes the option panel if it
 * is open.
 */
#include "editing/ExtraDataButton.h"

#include "core/StepData.h"
#include "editing/PatternExtraDataComponent.h"
#include "editing/StepButtonDrag.h"

ExtraDataButton::ExtraDataButton(PluginModel* model) : pluginModel(model) {}

void ExtraDataButton::mouseDrag(const juce::MouseEvent& e)
{
    StepButtonDrag::startIfDragged(*this, e, pluginModel, dragDescription);
}

void ExtraDataButton::mouseUp(const juce::MouseEvent&)
{
    StepButtonDrag::release(*this, dragDescription);
}

void ExtraDataButton::paint(juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Rectangle<float> face(faceInset, faceInset, juce::jmax(w - 2.0f * faceInset, 0.0f),
                                      juce::jmax(h - 2.0f * faceInset, 0.0f));
    // n is the number of extraData entries; the width is split into n equal bars.
    const int n = stepData != nullptr ? (int) stepData->extraData.size() : 0;

    g.setColour(juce::Colour(n > 0 ? withOptionsColour : withoutOptionsColour));
    g.fillRoundedRectangle(face, 0.0f);

    if (n > 0)
    {
        const int barRoom = (int) (h - 2.0f * faceInset);
        const float base = (float) barRoom + faceInset;
        const float barWidth = w / (float) n;
        float x = 0.0f;
        int drawn = 0;
        const juce::String keys(StepData::validExtraDataKeys);
        for (int i = 0; i < keys.length(); ++i)
        {
            const auto* values = stepData->getExtraDataValues(keys.substring(i, i + 1));
            if (values == nullptr || values->isEmpty())
                continue;
            // Height scales the first value, read as a percentage, to barRoom, with a minimum of 1
            // pixel: for h = 20, barRoom = (int) 18.6 = 18, a value of 50 gives 9 pixels, and the
            // bar is drawn up from base = 18.7.
            const int barHeight = juce::jmax(1, (int) ((double) values->getFirst() / 100.0 * barRoom));
            // The n-th bar drawn keeps its full width; every other bar leaves a 1-pixel gap before
            // the next.
            const float gap = drawn == n - 1 ? 0.0f : 1.0f;
            // The colour follows the key's position in validExtraDataKeys, not the drawn count, so
            // an option keeps its colour whatever other options are set.
            g.setColour(PatternExtraDataComponent::distinctColors[i % StepOptionTable::numberOfColours]);
            g.fillRect((int) x, (int) (base - (float) barHeight), (int) juce::jmax(barWidth - gap, 0.0f), barHeight);
            x += barWidth;
            ++drawn;
        }
    }

    g.setColour(juce::Colour(outlineColour));
    g.drawRoundedRectangle(face, 0.0f, outlineThickness);

    if (dragOver)
    {
        g.setColour(juce::Colours::white);
        g.drawRect(getLocalBounds().toFloat(), 2.0f);
    }
}

bool ExtraDataButton::isInterestedInDragSource(const SourceDetails& details)
{
    return StepButtonDrag::takesDrop(details, dragDescription);
}

void ExtraDataButton::itemDragEnter(const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void ExtraDataButton::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
    PatternExtraDataComponent::hideInstance(pluginModel);
}

void ExtraDataButton::itemDropped(const SourceDetails& details)
{
    if (!StepButtonDrag::takesDrop(details, dragDescription))
        return;
    auto* source = dynamic_cast<ExtraDataButton*>(details.sourceComponent.get());
    // A drop from itself, from a button without a step, or between two buttons showing the same
    // step moves nothing.
    if (source != nullptr && source != this && source->stepData != nullptr && source->stepData != stepData)
    {
        auto& from = *source->stepData;
        // The source's text is read before either step is cleared; the target's old options are
        // replaced, not merged.
        const auto text = from.getExtraDataString();
        if (stepData != nullptr)
        {
            stepData->clearExtraData();
            stepData->setExtraDataValuesFromString(text);
            // An open panel is pointed at the target step, and its opening text is set to the
            // moved options.
            if (auto* panel = PatternExtraDataComponent::instance(pluginModel))
            {
                panel->editedStep = stepData;
                panel->extraDataOnOpen = stepData->getExtraDataString();
                panel->setDisplayFromModel();
            }
        }
        from.clearExtraData();
        source->repaint();
    }
    // Every accepted drop clears the highlight and hides the panel, whether or not options moved.
    dragOver = false;
    repaint();
    PatternExtraDataComponent::hideInstance(pluginModel);
}
