#pragma once

#include "core/StateGeneration.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

class PluginModel;

/** What a menu, chooser or question that answers later was opened for, checked where its answer
    lands: the one rule of every late answer that writes into an instance's state.

    The answer acts only while the view it was opened in is still there (neither closed, nor
    closed and opened again, which makes another view) and no host restore has replaced the
    instance's state since it opened (its `StateGeneration` ticket; nor once the instance has
    gone). Whatever else it acts on (a page, a pattern, a note, a progression, a text) the flow
    takes when it opens and hands to its answer: an answer never reads the view's current page or
    settings.

    Taken and checked on the message thread.
*/
class LateAnswer
{
public:
    /** Never holds. */
    LateAnswer() = default;
    /** Opened now in `view` (none: only the instance's state counts) of the instance that issued
        `ticket`. */
    LateAnswer(StateGeneration::Ticket ticket, juce::Component* view);
    /** Opened now in `view` (none: only the instance's state counts) of `model`'s instance. */
    LateAnswer(const PluginModel& model, juce::Component* view);

    /** Opened now in `view`, for an answer that writes into `stateOf`'s state when it is given
        (as the constructor above), and otherwise nothing of an instance's state (a view of the
        converter's own notes, the user's theme): then only the view counts. */
    static LateAnswer inView(juce::Component& view, const PluginModel* stateOf);

    /** True while what it was opened for is still there. Message thread. */
    bool holds() const;

    /** `act` wrapped so that it runs, with the answer's arguments, only while this holds. */
    template <typename Act> auto then(Act act) const
    {
        return [answer = *this, act = std::move(act)](auto&&... arguments) mutable
        {
            if (answer.holds())
                act(std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    StateGeneration::Ticket ticket;
    juce::Component::SafePointer<juce::Component> view;
    bool openedInAView = false;
    bool checksState = true;
};
