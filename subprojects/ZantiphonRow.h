#pragma once

#include "subprojects/EditButton.h"
#include "subprojects/InputTransformButton.h"
#include "subprojects/SubProjectParameterDouble.h"
#include "subprojects/SubProjectParameterString.h"

class SubProjectZantiphon;

/** The fourteen parameters of one pattern row of the chord-transforming sub-project, keyed by the
    row's prefix ("topPattern", "topVelocity", ...), in the order they enter the sub-project's
    parameter list (which fixes the page XML and the checksum text). The first line of the row
    sits at `y`, its second line below it. Message thread only.
*/
class ZantiphonRow
{
public:
    ZantiphonRow(SubProjectZantiphon& owner, const juce::String& prefix, int y, const juce::String& defaultConcept,
                 const juce::String& fxListName);

    /** The choices of the sub-project's off/on buttons: "Off", "On". */
    static const juce::StringArray& offOnChoices();

    /** The key prefix: "top", "chords", "bottom" or "extra". */
    const juce::String prefix;

    SubProjectParameterString pattern;
    SubProjectParameterDouble velocity;
    SubProjectParameterString octave;
    SubProjectParameterString repeat;
    SubProjectParameterString speed;
    SubProjectParameterString solo;
    SubProjectParameterString mute;
    SubProjectParameterString channel;
    SubProjectParameterString fx1;
    SubProjectParameterString fx2;
    SubProjectParameterString ownPattern;
    EditButton edit;
    SubProjectParameterString inputTransformData;
    InputTransformButton inputTransform;

    JUCE_DECLARE_NON_COPYABLE(ZantiphonRow)
};
