#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SubProjectPageXml;

/** What the plug-in model, the audio processor, the main screen and the page header bar need of
    the sub-project (variant "1" builds).

    Seam: the sub-project framework (`SubProject`, in subprojects/) implements it. It sits above
    this folder, so the plug-in model builds it through `PluginModel::subProjectFactory`, which
    the plug-in entry (and a test program of a sub-project product) sets; without a factory, and
    in every other build, `PluginModel::subProject` stays null. The defaults are those of a
    sub-project without view, header or page state. Message thread only.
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

    /** Shows page `page` (0 to 11); with `force` false the shown page is left alone. A page the
        sub-project never filled is generated now. */
    virtual void setPageNumber(int page, bool force) { juce::ignoreUnused(page, force); }

    /** Enables or disables the view's button that generates a new variation. */
    virtual void calculateGenerateButtonActiveState() {}

    /** Points the sub-project's page header bar (when it has one) at the model's current page. */
    virtual void pointHeaderAtCurrentPage() {}

    /** The sub-project's view (owned by the sub-project), shown by the main screen in place of its
        screens; null when there is none. */
    virtual juce::Component* getMainComponent() const { return nullptr; }

    /** True when the view draws the theme's picture (the user then hears why a theme's picture
        cannot be shown); no other view of the plug-in draws it. */
    virtual bool drawsThemePicture() const { return false; }

    /** The sub-project's element of the page XML, handed to `LoadSave::subProjectXml`; null when
        it keeps no page state. */
    virtual SubProjectPageXml* getPageXml() { return nullptr; }

    /** Counts up with every change of what the sub-project's element of page `page` (0 to 11)
        holds, so that the plug-in model writes that page's element of the host state again. */
    virtual unsigned getPageXmlGeneration(int page) const
    {
        juce::ignoreUnused(page);
        return 0;
    }

    /** Called by the page header bar before it loads a page preset into the current page. */
    virtual void callBeforePresetLoad() {}

    /** What the page header bar lays out for a sub-project page: its octave slider, its swing
        controls, and the layout variant of its scale chooser (0, or 1 for the narrow "Tonic"
        chooser). Read at every layout of the bar. */
    virtual bool headerShowsOctave() const { return false; }
    virtual bool headerShowsSwing() const { return false; }
    virtual int getHeaderTonicLayout() const { return 0; }
};
