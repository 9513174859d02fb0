#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
    class Component;
}

/** The product's help pages: short HTML pages that the factory content installs into the product
    folder's "help" folder (VersionManager), opened from there in the system's web browser. They
    are the only pages the product opens; none of them lies on the web.
*/
class HelpPages
{
public:
    /** The folder below the product folder, and the pages in it. */
    static constexpr const char* folderName = "help";
    /** The product's own quick start (in this product the generator's). */
    static constexpr const char* quickStart = "quickstart.html";
    /** The page sequencer's quick start: its flavours share the product's folder, so its page
        has a name of its own beside the product's. */
    static constexpr const char* pageSequencerQuickStart = "sequencer-quickstart.html";
    static constexpr const char* sequences = "sequences.html";
    static constexpr const char* manual = "manual.html";

    /** Title of the notice shown when a page is not installed. */
    static constexpr const char* missingPageTitle = "Help page not found";

    /** Opens a page in the web browser (`juce::URL::launchInDefaultBrowser` in the product; tests
        put a recorder in its place). */
    using Opener = std::function<void(const juce::URL&)>;

    /** Product folder / "help" (the folder the factory content is installed into). Any thread. */
    static juce::File folder();

    /** The page `name` in the help folder, whether installed or not. Any thread. */
    static juce::File page(const juce::String& name);

    /** The quick start of the running flavour: the page sequencer's in the product's page-engine
        flavours, otherwise the product's own (a sub-project product has only its own). Any
        thread. */
    static juce::String flavourQuickStart();

    /** The lines naming where the help pages are and where to start reading: "Help pages: " and
        the help folder's path, then "Start with: " and the file name of the flavour's quick start,
        which leads on to the other pages. The path stands alone on its line, so a box showing it
        grows no wider than the folder's path. Any thread. */
    static juce::String locationLine();

    /** Whether the flavour's quick start is installed (a product without help pages has none).
        Any thread (reads the disk). */
    static bool quickStartInstalled();

    /** The file URL of `file` as the browser is given it: the framework hands it to the shell in
        double quotes, so every character the shell would still read there (and the quotes a
        browser's own launcher may add) is percent-escaped. Any thread. */
    static juce::URL urlFor(const juce::File& file);

    /** Opens the page `name` through `opener` as a file URL when it is installed; otherwise tells
        the user which file is missing (a notice inside the plug-in window `window` lies in;
        nothing is opened). Message thread. */
    static void open(const juce::String& name, const Opener& opener, juce::Component* window);
};
