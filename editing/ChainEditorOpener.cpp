#include "editing/ChainEditorOpener.h"

namespace
{
    ChainEditorOpener::Function& testStandIn()
    {
        static ChainEditorOpener::Function standIn;
        return standIn;
    }

    ChainEditorOpener::Function& realEditor()
    {
        static ChainEditorOpener::Function editor;
        return editor;
    }
}

juce::String ChainEditorOpener::open(const juce::String& chainText, bool showChordChangeRow, juce::Component* parent,
                                     PluginModel* model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (testStandIn())
        return testStandIn()(chainText, showChordChangeRow, parent, model);
    if (realEditor())
        return realEditor()(chainText, showChordChangeRow, parent, model);
    return cancelResult;
}

void ChainEditorOpener::setForTesting(Function standIn)
{
    testStandIn() = std::move(standIn);
}

void ChainEditorOpener::setEditor(Function editor)
{
    realEditor() = std::move(editor);
}
