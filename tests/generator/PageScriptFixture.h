#pragma once

#include "app/DatastringImportFlow.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/PageScriptInterpreter.h"
#include "generator/PageScriptScratchPage.h"
#include "persistence/LoadSave.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace testing_support
{
    /** A plug-in model past its host-notice quiet period, a source page to build page containers
        from, and the scratch page that scripts run on. */
    struct PageScriptFixture : ::testing::Test
    {
        ManualClock clock;
        PluginModel model;
        PageModel source{&model, PageModel::scratchPageIndex};
        PageScriptScratchPage scratch{&model, model.loadSave.get()};
        PageScriptEnvironment environment;
        std::map<juce::String, juce::StringArray> collections;

        PageScriptFixture()
        {
            environment.patchName = "Bass";
            environment.pageIndex = 0;
            environment.patternCollection = [this](const juce::String& name)
            {
                const auto found = collections.find(name);
                return found != collections.end() ? found->second : juce::StringArray();
            };
        }

        void SetUp() override
        {
            clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1.0);
            pumpPendingMessages();
        }

        PatternModel& sourcePattern(int position) { return *model.getPatternModelForId(source.patternIDs[position]); }

        /** Makes the source page's pattern at `position` active with the pattern string. */
        void activate(int position, const juce::String& patternString)
        {
            auto& pattern = sourcePattern(position);
            pattern.setFromPatternString(patternString);
            pattern.setActive(1, true);
        }

        /** The source page as the generator script carries it: a "ztp1" container. */
        juce::String sourceContainer()
        {
            const auto xml = model.loadSave->getXmlForPageModel(&source, 0, true);
            return LoadSave::convertStringToDatastring(xml->toString(), "ztp1");
        }

        /** A page section: its header, the source page's container and the lines. */
        juce::String script(const juce::StringArray& lines)
        {
            return "Page 1:\n" + sourceContainer() + "\n" + lines.joinIntoString("\n");
        }

        PageScriptInterpreter::Result run(const juce::String& text)
        {
            auto lease = scratch.lease();
            return PageScriptInterpreter::run(text, lease.page(), lease.loadSave(), environment);
        }

        /** Loads a result container into a fresh quiet page and hands it to `use`; the page lives
            only during the call. */
        void withResultPage(const juce::String& container, const std::function<void(PageModel&)>& use)
        {
            PageModel page(&model, PageModel::scratchPageIndex);
            page.quiet = true;
            DatastringImportFlow::handleOdxString(&page, container, false);
            use(page);
        }

        /** Runs the lines (after "Action target: 1") on the source page with `patternString` as its
            first pattern, and hands that pattern, read back from the result container, to `check`. */
        void after(const juce::String& patternString, const juce::StringArray& lines,
                   const std::function<void(PatternModel&)>& check)
        {
            activate(0, patternString);
            auto all = lines;
            all.insert(0, "Action target: 1");
            const auto result = run(script(all));
            withResultPage(result.odxString,
                           [&](PageModel& page) { check(*model.getPatternModelForId(page.patternIDs[0])); });
        }

        /** Loads a result container into a fresh page and returns that page's XML text. */
        juce::String pageXmlOf(const juce::String& container)
        {
            juce::String xml;
            withResultPage(container, [&](PageModel& page)
                           { xml = model.loadSave->getXmlForPageModel(&page, 0, true)->toString(); });
            return xml;
        }

        /** The pattern strings of the active patterns of a result container, in page order. */
        juce::StringArray activePatternsOf(const juce::String& container)
        {
            juce::StringArray strings;
            withResultPage(container,
                           [&](PageModel& page)
                           {
                               for (auto* pattern : page.getPatternModels())
                                   if (pattern->active == 1)
                                       strings.add(pattern->getPatternString());
                           });
            return strings;
        }
    };
}
