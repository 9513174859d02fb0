#include "app/FileDialogs.h"

#include "app/ApplicationQuit.h"
#include "app/InWindowModal.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
    int chooserFlags(const FileDialogs::Request& request)
    {
        if (request.mode == FileDialogs::Mode::chooseFolder)
            return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
        int flags = juce::FileBrowserComponent::canSelectFiles;
        flags |= request.mode == FileDialogs::Mode::save ? juce::FileBrowserComponent::saveMode
                                                         : juce::FileBrowserComponent::openMode;
        if (request.warnAboutOverwriting)
            flags |= juce::FileBrowserComponent::warnAboutOverwriting;
        return flags;
    }

    std::unique_ptr<juce::FileChooser> makeChooser(const FileDialogs::Request& request)
    {
        // The framework's chooser is modal to the whole process. Inside a plug-in window that lies
        // in a host's window it would take the clicks of every other instance's window (see
        // InWindowModal); as a window of its own it holds them back, and a click there is told why.
        auto* parent = InWindowModal::windowsLieInHostWindows() ? nullptr : request.associatedComponent;
        return std::make_unique<juce::FileChooser>(request.title, request.startingPoint, request.filePatterns,
                                                   request.useNativeDialog, false, parent);
    }

    /** Whether the request opens the desktop's chooser, a program of its own that leaves the
        plug-in window live (the framework's own chooser is modal by itself). */
    bool opensTheDesktopsChooser(const FileDialogs::Request& request)
    {
        return request.useNativeDialog && juce::FileChooser::isPlatformDialogAvailable();
    }

    /** The top-level window a request is asked from: its window's, else that of the component the
        framework's chooser is shown in; null when it names neither. */
    juce::Component* windowOf(const FileDialogs::Request& request)
    {
        auto* component = request.window != nullptr ? request.window : request.associatedComponent;
        return component != nullptr ? component->getTopLevelComponent() : nullptr;
    }

    /** A chooser while it is open: the framework's chooser and, for the desktop's, the cover over
        the plug-in window. At most one is open per owner (a plug-in instance) at a time. The
        framework closes the dialog, without calling back, when its chooser is deleted. Message
        thread. */
    class OpenChooser final : public FileDialogs::OpenDialog, private juce::MouseListener
    {
    public:
        OpenChooser(const FileDialogs::Request& request, bool desktopsChooser)
            : chooser(makeChooser(request)), owner(request.owner), desktops(desktopsChooser), window(windowOf(request))
        {
            JUCE_ASSERT_MESSAGE_THREAD
            jassert(!isOpenFor(owner));
            open.push_back(this);
            if (request.window == nullptr || !desktops)
                return;
            // In the Standalone the frame around the plug-in window, menu bar included. The cover
            // ends only by the quit, which closes every modal dialog, or with the window: the
            // chooser then goes too, unanswered.
            cover = InWindowModal::show(
                *window, std::make_unique<juce::Component>(), [this](int) { closeUnanswered(); }, false);
        }

        ~OpenChooser() override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            stopWatchingClicks();
            cover.reset();
            chooser.reset();
            forget();
        }

        /** True while a chooser of `owner` is open. */
        static bool isOpenFor(const PluginModel* owner)
        {
            return std::any_of(open.begin(), open.end(), [owner](auto* c) { return c->owner == owner; });
        }

        /** The framework's own chooser while one is open (at most one is), else null. */
        static OpenChooser* openFrameworkChooser()
        {
            const auto found = std::find_if(open.begin(), open.end(), [](auto* c) { return !c->desktops; });
            return found != open.end() ? *found : nullptr;
        }

        /** Tells why nothing opens in `clickedWindow` (a top-level window; null: none) while this
            chooser, the framework's own, is open. The notice goes with that window, and with
            this chooser. */
        void tellWhyNothingOpens(juce::Component* clickedWindow)
        {
            if (auto notice =
                    UserDialogs::get().showNoticeOver(UserDialogs::Icon::none, FileDialogs::chooserOpenElsewhereTitle,
                                                      FileDialogs::chooserOpenElsewhereMessage(), "OK", clickedWindow))
                notices.push_back(std::move(notice));
        }

        /** Opens the dialog. `onAnswer` runs on the message thread once the user has answered,
            never once the application quits. */
        void launch(int flags, FileDialogs::ResultCallback onAnswer)
        {
            chooser->launchAsync(flags,
                                 [this, onAnswer = std::move(onAnswer)](const juce::FileChooser& answered)
                                 {
                                     const auto result = answered.getURLResult();
                                     // The chooser itself stays until its owner deletes it: this
                                     // runs inside its own call.
                                     stopWatchingClicks();
                                     cover.reset();
                                     notices.clear();
                                     forget();
                                     // A dialog the quit closed leads nowhere.
                                     if (!ApplicationQuit::hasBegun())
                                         onAnswer(result);
                                 });
            if (!desktops)
                watchClicks();
        }

    private:
        void closeUnanswered()
        {
            chooser.reset(); // ends the desktop's chooser
            forget();
            cover.reset();
        }

        void forget() { open.erase(std::remove(open.begin(), open.end(), this), open.end()); }

        /** The framework's chooser has just entered its modal state, which holds back the clicks
            of every window of the process: those in another instance's window are watched (the
            framework hands the clicks it holds back to the desktop's mouse listeners). */
        void watchClicks()
        {
            frameworksDialog = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
            if (frameworksDialog == nullptr || window == nullptr)
                return;
            watching = true;
            juce::Desktop::getInstance().addGlobalMouseListener(this);
        }

        void stopWatchingClicks()
        {
            if (std::exchange(watching, false))
                juce::Desktop::getInstance().removeGlobalMouseListener(this);
        }

        /** A click anywhere in the process. One that this chooser held back in another window than
            the one it was asked from, where another instance's own chooser could not open, is told
            why; in its own window the framework brings the chooser to the front. */
        void mouseDown(const juce::MouseEvent& event) override
        {
            auto* clicked = event.eventComponent;
            if (clicked == nullptr || frameworksDialog == nullptr ||
                juce::Component::getCurrentlyModalComponent() != frameworksDialog.getComponent() ||
                !clicked->isCurrentlyBlockedByAnotherModalComponent())
                return;
            auto* clickedWindow = clicked->getTopLevelComponent();
            if (clickedWindow == window.getComponent())
                return;
            tellWhyNothingOpens(clickedWindow);
        }

        /** The open choosers of the process. */
        static inline std::vector<OpenChooser*> open;

        std::unique_ptr<juce::FileChooser> chooser;
        const PluginModel* const owner;
        const bool desktops;
        juce::Component::SafePointer<juce::Component> window;
        std::unique_ptr<InWindowModal> cover;
        juce::Component::SafePointer<juce::Component> frameworksDialog;
        bool watching = false;
        /** The notices of clicks this chooser held back, open while it is. */
        std::vector<std::unique_ptr<UserDialogs::OpenNotice>> notices;
    };

    class JuceFileDialogs final : public FileDialogs
    {
    public:
        std::unique_ptr<OpenDialog> launchAsync(const Request& request, ResultCallback callback) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (ApplicationQuit::hasBegun() || OpenChooser::isOpenFor(request.owner))
                return nullptr;
            const bool desktops = opensTheDesktopsChooser(request);
            // The framework's own chooser is modal to the whole process: a second one would hold
            // the first until it is answered.
            if (auto* frameworks = OpenChooser::openFrameworkChooser(); !desktops && frameworks != nullptr)
            {
                frameworks->tellWhyNothingOpens(windowOf(request));
                return nullptr;
            }
            auto dialog = std::make_unique<OpenChooser>(request, desktops);
            dialog->launch(chooserFlags(request), std::move(callback));
            return dialog;
        }
    };

    std::atomic<FileDialogs*> installedFileDialogs{nullptr};
}

juce::String FileDialogs::chooserOpenElsewhereMessage()
{
    return "A file chooser is open in another window of " + BuildFlavour::productName() +
           ", and only one of them can be open at a time. Please close it first.";
}

FileDialogs& FileDialogs::get()
{
    if (auto* dialogs = installedFileDialogs.load())
        return *dialogs;
    static JuceFileDialogs juceDialogs;
    return juceDialogs;
}

void FileDialogs::setForTesting(FileDialogs* dialogs)
{
    installedFileDialogs.store(dialogs);
}
