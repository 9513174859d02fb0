#pragma once

/** An editor window that holds the MIDI converter view.

    Seam: the plug-in editor implements it next to being the `juce::Component` that the plug-in
    model knows as `editor`; the model finds it there. An editor without it has no converter view.
*/
class MidiConverterViewHost
{
public:
    virtual ~MidiConverterViewHost() = default;

    /** Makes the editor's MIDI converter view visible. Message thread. */
    virtual void showMidiConverterView() = 0;
};
