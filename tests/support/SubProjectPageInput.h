#pragma once

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProject.h"
#include "subprojects/SubProjectParameterDouble.h"
#include "subprojects/SubProjectParameterInt.h"

#include "support/MessagePump.h"

#include <memory>
#include <vector>

namespace testing_support
{
    /** Loads the current page back from its own page XML in which every parameter of the
        sub-project reads `text`, through the reader that presets, host projects and pasted
        pages go through, and lets the messages arrive. Returns what is wrong, one line each:
        a numeric parameter or its slider not at its default, a queue that does not run dry (parameters still announcing
       themselves 5 s later). Empty when all is well. A wrong value is reported before any message is delivered: a
        slider holding a value that never equals itself re-posts its change on every delivery,
        and the message loop would never return. Message thread. */
    inline juce::String faultsAfterLoadingEveryParameterAs(PluginModel& model, SubProject& subProject,
                                                           const juce::String& text)
    {
        auto* page = model.getCurrentPage();
        const int index = model.getCurrentPageNumber();
        auto xml = model.loadSave->getXmlForPageModel(page, index, true);
        auto* element = xml->getChildByName("subProject");
        if (element == nullptr)
            return "the page XML holds no sub-project element";
        for (auto* parameter : subProject.parameters)
            element->setAttribute(parameter->name, text);

        std::vector<std::unique_ptr<MessageRecorder>> recorders;
        for (auto* parameter : subProject.parameters)
            recorders.push_back(std::make_unique<MessageRecorder>(*parameter));
        model.loadSave->setPageModelFromXml(page, *xml, true, true);

        juce::String faults;
        for (auto* parameter : subProject.parameters)
        {
            const auto type = parameter->getValueType();
            bool right = true;
            if (type == "double")
            {
                const auto* number = static_cast<SubProjectParameterDouble*>(parameter);
                right = number->getValue(index) == number->defaultValue;
            }
            else if (type == "int")
            {
                const auto* number = static_cast<SubProjectParameterInt*>(parameter);
                right = number->getValue(index) == number->defaultValue;
            }
            if (!right)
                faults << type << " parameter " << parameter->name << " holds " << parameter->getString(index) << "\n";
        }

        if (faults.isNotEmpty())
            return faults;

        // Quiet: a tenth of a second in which no parameter sends anything.
        auto delivered = [&recorders]
        {
            int n = 0;
            for (auto& recorder : recorders)
                n += recorder->messages.size();
            return n;
        };
        const bool quiet = pumpMessagesUntil(
            [&]
            {
                const int before = delivered();
                juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
                return delivered() == before;
            });
        if (!quiet)
            faults << "the parameters still announce themselves after " << delivered() << " messages\n";
        for (auto* parameter : subProject.parameters)
        {
            auto* real = dynamic_cast<SubProjectParameterDouble*>(parameter);
            auto* whole = dynamic_cast<SubProjectParameterInt*>(parameter);
            if ((real != nullptr && real->slider->getValue() != real->defaultValue) ||
                (whole != nullptr && whole->slider->getValue() != whole->defaultValue))
                faults << "the slider of " << parameter->name << " shows another value\n";
        }
        return faults;
    }
}
