#pragma once

/** What the plug-in model's window hooks need of the sub-project (variant "1" builds).

    Seam: the sub-project framework (SubProject) implements it and is owned by the plug-in model as
    `subProject`; until that framework exists, and in every other build, the member stays null.
*/
class SubProjectServices
{
public:
    virtual ~SubProjectServices() = default;

    /** Shows the sub-project's first-start instructions (nothing in the base sub-project).
        Called once, when the plug-in window first becomes visible. Message thread.
    */
    virtual void showBoardingInstructions() = 0;

    /** The editor size the sub-project's view wants, in pixels; -1 for no preference (the editor
        then takes its default). Message thread.
    */
    virtual int getPreferredEditorWidth() const { return -1; }
    virtual int getPreferredEditorHeight() const { return -1; }

    /** Called by the page header bar right before it loads a preset file from its preset list
        into the current page. Message thread.
    */
    virtual void callBeforePresetLoad() {}

    /** Header flags, read by the sub-project's page header bar at every layout: the header shows
        its octave slider (`showOctave`), its swing slider and swing grid buttons (`showSwing`),
        and with `tonicLayout` 1 a narrowed root-note chooser with a "Tonic" caption. The concrete
        sub-project sets them in its constructor.
    */
    bool showOctave = false;
    bool showSwing = false;
    int tonicLayout = 0;
};
