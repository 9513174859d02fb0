#pragma once

#include "app/PluginModel.h"
#include "subprojects/SubProject.h"
#include "subprojects/SubProjectParameterDouble.h"
#include "subprojects/SubProjectParameterInt.h"
#include "subprojects/SubProjectParameterString.h"

#include <map>

namespace testing_support
{
    /** A small sub-project over a plug-in model: one parameter of each value kind, a view with a
        generate button and the page header bar. `generate` only counts, per model page, and
        stores the page's checksum as the real ones do. */
    class TestSubProject : public SubProject
    {
    public:
        explicit TestSubProject(PluginModel& model) : SubProject(&model) {}
        ~TestSubProject() override { mainComponent = nullptr; }

        juce::String getProjectName() const override { return "tester"; }

        void generate() override
        {
            ++generated[pluginModel->getCurrentPageNumber()];
            setChecksumForPage(pageNumber, getChecksumForParameters(pageNumber));
            calculateGenerateButtonActiveState();
        }

        /** Makes the view and the header, as a concrete sub-project's constructor does. */
        void withView()
        {
            showHeader = true;
            assembleView(view, &button);
        }

        SubProjectParameterDouble amount{this, "amount", "Amount", 100, 20, 10, 10, 0.0, 1.0, 0.5, {}};
        SubProjectParameterInt count{this, "count", "Count", 100, 20, 10, 40, 1, 16, 4, {}};
        SubProjectParameterString mode{this, "mode", "Mode", 100, 20, 10, 70, {"A", "----", "B"}, "A", "combobox"};

        std::map<int, int> generated;
        juce::Component view;
        juce::TextButton button;
    };
}
