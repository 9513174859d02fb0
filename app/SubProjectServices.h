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

    /** Called by the page header bar before it loads a page preset into the current page. */
    virtual void callBeforePresetLoad() {}

    /** What the page header bar lays out for a sub-project page: its octave slider, its swing
        controls, and the layout variant of its scale chooser (0, or 1 for the narrow "Tonic"
        chooser). Read at every layout of the bar. */
    virtual bool headerShowsOctave() const { return false; }
    virtual bool headerShowsSwing() const { return false; }
    virtual int getHeaderTonicLayout() const { return 0; }
};
