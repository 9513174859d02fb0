#include "app/FileDialogs.h"

#include "app/ApplicationQuit.h"
#include "app/InWindowModal.h"

#include <atomic>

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
        return std::make_unique<juce::FileChooser>(request.title, request.startingPoint, request.filePatterns,
                                                   request.useNativeDialog, false, request.associatedComponent);
    }

    /** Whether the request opens the desktop's chooser, a program of its own that leaves the
        plug-in window live (the framework's own chooser is modal by itself). */
    bool opensTheDesktopsChooser(const FileDialogs::Request& request)
    {
        return request.useNativeDialog && juce::FileChooser::isPlatformDialogAvailable();
    }

    /** A chooser while it is open: the framework's chooser and, for the desktop's, the cover over
        the plug-in window. At most one is open in the process at a time. The framework closes the
        dialog, without calling back, when its chooser is deleted. Message thread. */
    class OpenChooser final : public FileDialogs::OpenDialog
    {
    public:
        explicit OpenChooser(const FileDialogs::Request& request) : chooser(makeChooser(request))
        {
            JUCE_ASSERT_MESSAGE_THREAD
            jassert(current == nullptr);
            current = this;
            if (request.window == nullptr || !opensTheDesktopsChooser(request))
                return;
            // In the Standalone the frame around the plug-in window, menu bar included. The cover
            // ends only by the quit, which closes every modal dialog, or with the window: the
            // chooser then goes too, unanswered.
            auto& window = *request.window->getTopLevelComponent();
            cover = InWindowModal::show(
                window, std::make_unique<juce::Component>(), [this](int) { closeUnanswered(); }, false);
        }

        ~OpenChooser() override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            cover.reset();
            chooser.reset();
            if (current == this)
                current = nullptr;
        }

        /** True while a chooser is open in the process. */
        static bool oneIsOpen() { return current != nullptr; }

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
                                     cover.reset();
                                     current = nullptr;
                                     // A dialog the quit closed leads nowhere.
                                     if (!ApplicationQuit::hasBegun())
                                         onAnswer(result);
                                 });
        }

    private:
        void closeUnanswered()
        {
            chooser.reset(); // ends the desktop's chooser
            current = nullptr;
            cover.reset();
        }

        /** The open chooser of the process, null when none is open. */
        static inline OpenChooser* current = nullptr;

        std::unique_ptr<juce::FileChooser> chooser;
        std::unique_ptr<InWindowModal> cover;
    };

    class JuceFileDialogs final : public FileDialogs
    {
    public:
        std::unique_ptr<OpenDialog> launchAsync(const Request& request, ResultCallback callback) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (ApplicationQuit::hasBegun() || OpenChooser::oneIsOpen())
                return nullptr;
            auto dialog = std::make_unique<OpenChooser>(request);
            dialog->launch(chooserFlags(request), std::move(callback));
            return dialog;
        }
    };

    std::atomic<FileDialogs*> installedFileDialogs{nullptr};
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
