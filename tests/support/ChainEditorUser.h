#pragma once

#include "editing/InputTransformerEditor.h"
#include "support/FakeInputTransformerEditorWindow.h"

#include <utility>

namespace testing_support
{
    /** Answers the chain editor's dialog the way a user would: puts the action `codes` into the
        first boxes and presses "OK", or presses "Cancel". Keeps what the dialog returned in
        `result`; `window` records what it showed. Installs itself for the life of the object. */
    class ChainEditorUser
    {
    public:
        static ChainEditorUser pressingOk(juce::Array<int> codes) { return ChainEditorUser(std::move(codes), true); }
        static ChainEditorUser pressingCancel() { return ChainEditorUser({}, false); }

        ChainEditorUser(juce::Array<int> actionCodes, bool pressOk) : codes(std::move(actionCodes)), ok(pressOk)
        {
            window.userAction = [this](InputTransformerEditor& content)
            {
                if (!ok)
                {
                    result = InputTransformerEditor::cancelResult;
                    return InputTransformerEditor::resultCancel;
                }
                for (int i = 0; i < codes.size(); ++i)
                    content.chainBoxes[(size_t) i].setText(InputTransformerEditor::actionNameForCode(codes[i]),
                                                           juce::dontSendNotification);
                result = content.getResultOfOk();
                return InputTransformerEditor::resultOk;
            };
        }
        ChainEditorUser(ChainEditorUser&& other) = delete;

        FakeInputTransformerEditorWindow window;
        juce::Array<int> codes;
        bool ok;
        juce::String result;
    };
}
