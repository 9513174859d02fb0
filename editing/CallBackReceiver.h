#pragma once

#include <juce_core/juce_core.h>

/** What a control implements to get the result of an editor it opened: `callback` with the
    result text, then `finalize`. Receivers are never deleted through this interface.
*/
class CallBackReceiver
{
public:
    /** The result of the edit (for the pattern editor: the new pattern string, or "" when the
        pattern is unchanged). Message thread. */
    virtual void callback(juce::String text) = 0;
    /** Called right after `callback`; the pattern editor passes "OK". Message thread. */
    virtual void finalize(juce::String text) = 0;

protected:
    ~CallBackReceiver() = default;
};
