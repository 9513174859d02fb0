/*
 * Builds the fourteen parameters of one row, each keyed by the row's prefix, with the first-line
 * controls at `y` and the second-line buttons 22 or 29 pixels below it. The choice lists that
 * every row shares come from file-local constants and helpers. The two hidden, zero-sized
 * parameters keep the results of the Edit and CFX buttons, and the constructor hands those buttons
 * their addresses.
 */
#include "subprojects/ZantiphonRow.h"

#include "subprojects/SubProjectZantiphon.h"

namespace
{
    // Listed from highest to lowest, so the combobox shows +3 first; every row starts at "0".
    const juce::StringArray octaves{"+3", "+2", "+1", "0", "-1", "-2", "-3"};
    const juce::StringArray repeatOptions{"On", "Off"};
    const juce::StringArray speeds{"2x", "1x", "0.5x"};

    // Builds the texts "1" to "16"; the channel combobox's default "1" is the first entry.
    juce::StringArray channels()
    {
        juce::StringArray list;
        for (int channel = 1; channel <= 16; ++channel)
            list.add(juce::String(channel));
        return list;
    }
}

const juce::StringArray& ZantiphonRow::offOnChoices()
{
    // A function-local static, built once on the first call and then shared by the solo and mute
    // buttons of every row.
    static const juce::StringArray choices{"Off", "On"};
    return choices;
}

// Members are constructed in their header order, so `pattern` and `ownPattern` exist before `edit`
// takes their addresses, and `inputTransformData` exists before `inputTransform` does; reordering
// the header would hand those buttons unconstructed parameters.
ZantiphonRow::ZantiphonRow(SubProjectZantiphon& owner, const juce::String& prefixToUse, int y,
                           const juce::String& defaultConcept, const juce::String& fxListName)
    : prefix(prefixToUse), pattern(&owner, prefix + "Pattern", "Pattern", 240, 25, 184, y, juce::StringArray("Nothing"),
                                   defaultConcept, "comboboxWithArrows"),
      velocity(&owner, prefix + "Velocity", "Vel.", 38, 25, 437, y, 0.0, 1.0, 1.0, {}),
      octave(&owner, prefix + "Octave", "Octave", 60, 25, 486, y, octaves, "0", "combobox"),
      repeat(&owner, prefix + "Repeat", "Repeat", 50, 18, 259, y + 29, repeatOptions, "On", "buttonInv"),
      speed(&owner, prefix + "Speed", "Speed", 65, 25, 547, y, speeds, "1x", "combobox"),
      solo(&owner, prefix + "Solo", "S", 21, 21, 33, y + 22, offOnChoices(), "Off", "button"),
      mute(&owner, prefix + "Mute", "M", 21, 21, 55, y + 22, offOnChoices(), "Off", "button"),
      channel(&owner, prefix + "Channel", "Channel", 57, 25, 97, y, channels(), "1", "combobox"),
      fx1(&owner, prefix + "Fx1", "FX 1", 191, 21, 682, y - 1, SubProjectZantiphon::getFxList(fxListName), "Nothing",
          "combobox"),
      fx2(&owner, prefix + "Fx2", "FX 2", 191, 21, 682, y + 21, SubProjectZantiphon::getFxList(fxListName), "Nothing",
          "combobox"),
      ownPattern(&owner, prefix + "OwnPattern", "Own pattern", 0, 0, 0, 0, {}, {}, "hidden"),
      edit(&owner, &pattern, &ownPattern, prefix + "Edit", "Edit", 50, 18, 359, y + 29, {}),
      inputTransformData(&owner, prefix + "InputTransformData", "CFX data", 0, 0, 0, 0, {}, {}, "hidden"),
      inputTransform(&owner, &inputTransformData, prefix + "InputTransform", "CFX", 38, 18, 315, y + 29, {})
{
}
