#pragma once

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "subprojects/SubProjectFactory.h"
#include "subprojects/SubProjectZantiphon.h"
#include "subprojects/ZantiphonRowEditors.h"

#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support
{
    /** The pattern editor and chain editor as the row buttons see them: records what they were
        asked and answers the chain editor from `chainAnswer`. */
    class FakeRowEditors : public ZantiphonRowEditors
    {
    public:
        bool canShowPatternEditor() const override { return windowOpen; }

        void showPatternEditor(PatternModel& pattern, const juce::String& entry, CallBackReceiver& receiver) override
        {
            shownPattern = &pattern;
            shownPatternString = pattern.getPatternString();
            patternStringOnEntry = entry;
            lastReceiver = &receiver;
            ++patternEditorOpenings;
        }

        void editInputTransformerData(const juce::String& chain, bool offerChordChange,
                                      std::function<void(const juce::String&)> onEdited) override
        {
            chainOnEntry = chain;
            chordChangeOffered = offerChordChange;
            ++chainEditorOpenings;
            onEdited(chainAnswer);
        }

        PatternModel* shownPattern = nullptr;
        juce::String shownPatternString, patternStringOnEntry, chainOnEntry;
        CallBackReceiver* lastReceiver = nullptr;
        int patternEditorOpenings = 0;
        int chainEditorOpenings = 0;
        bool chordChangeOffered = false;
        juce::String chainAnswer = "cancel";
        bool windowOpen = true;
    };

    /** A plug-in model of the chord-transforming product with its sub-project, built over the
        installed factory content (the authored concept files) in the test's own HOME. */
    struct ZantiphonFixture : ::testing::Test
    {
        ZantiphonFixture() { PluginModel::subProjectFactory = SubProjectFactory::create; }

        void SetUp() override
        {
            model = std::make_unique<PluginModel>();
            zantiphon = dynamic_cast<SubProjectZantiphon*>(model->subProject.get());
            ASSERT_NE(zantiphon, nullptr);
            zantiphon->rowEditors = &editors;
            pumpPendingMessages();
        }

        void TearDown() override
        {
            pumpPendingMessages();
            model.reset();
            PluginModel::subProjectFactory = nullptr;
        }

        PageModel& currentPage() { return *model->getCurrentPage(); }

        /** The active patterns of the current page, as pattern strings. */
        juce::StringArray activePatternStrings()
        {
            juce::StringArray result;
            for (auto* pattern : currentPage().getPatternModels())
                if (pattern->active == 1)
                    result.add(pattern->getPatternString());
            return result;
        }

        /** Sets a text parameter as the user's control does and lets its messages arrive, up to
            the regeneration that the change check starts when the value counts. */
        void choose(SubProjectParameterString& parameter, const juce::String& value)
        {
            parameter.setValue(value, -1, true);
            pumpMessagesUntil(
                [this] {
                    return zantiphon->getChecksumForPage(zantiphon->pageNumber) ==
                           zantiphon->getChecksumForParameters(-1);
                });
            pumpPendingMessages();
        }

        FakeUserDialogs dialogs;
        FakeRowEditors editors;
        std::unique_ptr<PluginModel> model;
        SubProjectZantiphon* zantiphon = nullptr;
    };
}
