/*
 * Each tick services background renders; the timer stops once the model returns false.
 */
#include "generator/GeneratorTaskTimer.h"

#include "generator/GeneratorModel.h"

void GeneratorTaskTimer::timerCallback()
{
    if (!owner.serviceBackgroundRendering())
        stopTimer();
}
