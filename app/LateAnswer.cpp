/*
 * Builds late-answer guards from a state ticket and a view pointer, and checks them where the
 * answer lands.
 */
#include "app/LateAnswer.h"

#include "app/PluginModel.h"

LateAnswer::LateAnswer(StateGeneration::Ticket taken, juce::Component* openedIn)
    : ticket(std::move(taken)), view(openedIn), openedInAView(openedIn != nullptr)
{
}

LateAnswer::LateAnswer(const PluginModel& model, juce::Component* openedIn)
    : LateAnswer(model.stateGeneration.take(), openedIn)
{
}

LateAnswer LateAnswer::inView(juce::Component& view, const PluginModel* stateOf)
{
    if (stateOf != nullptr)
        return LateAnswer(*stateOf, &view);
    // Without a model the ticket is default-built and the state check is switched off, so only the
    // view's survival counts.
    LateAnswer answer(StateGeneration::Ticket(), &view);
    answer.checksState = false;
    return answer;
}

bool LateAnswer::holds() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return (!checksState || ticket.isCurrent()) && (!openedInAView || view != nullptr);
}
