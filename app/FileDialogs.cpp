#include "app/FileDialogs.h"

#include "app/ApplicationQuit.h"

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

    /** Owns the chooser: JUCE closes the dialog, without calling back, when it is deleted. */
    class JuceOpenDialog final : public FileDialogs::OpenDialog
    {
    public:
        explicit JuceOpenDialog(std::unique_ptr<juce::FileChooser> chooserToOwn) : chooser(std::move(chooserToOwn)) {}

        std::unique_ptr<juce::FileChooser> chooser;
    };

    class JuceFileDialogs final : public FileDialogs
    {
    public:
        std::unique_ptr<OpenDialog> launchAsync(const Request& request, ResultCallback callback) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (ApplicationQuit::hasBegun())
                return std::make_unique<JuceOpenDialog>(nullptr);
            auto dialog = std::make_unique<JuceOpenDialog>(makeChooser(request));
            dialog->chooser->launchAsync(chooserFlags(request),
                                         [callback](const juce::FileChooser& chooser)
                                         {
                                             // A dialog the quit closed leads nowhere.
                                             if (!ApplicationQuit::hasBegun())
                                                 callback(chooser.getURLResult());
                                         });
            return dialog;
        }

        juce::URL chooseModal(const Request& request) override
        {
            if (ApplicationQuit::hasBegun())
                return {};
            ModalChoice choice{request, {}};
            auto* manager = juce::MessageManager::getInstance();
            if (manager->isThisTheMessageThread())
                runModalChoice(&choice);
            else
                manager->callFunctionOnMessageThread(&runModalChoice, &choice);
            return ApplicationQuit::hasBegun() ? juce::URL() : choice.result;
        }

    private:
        struct ModalChoice
        {
            const Request& request;
            juce::URL result;
        };

        /** Shows the chooser and waits for it on the message thread. The desktop's chooser (a
            program of its own, such as zenity) is no modal component that a quit could close, and
            the framework's own modal run waits for that program to end, however long the user
            leaves it open: the wait here ends when the chooser answers or the quit begins, and
            the chooser's deletion then closes the desktop's chooser. */
        static void* runModalChoice(void* data)
        {
            auto& choice = *static_cast<ModalChoice*>(data);
            // The quit may have begun while a caller on another thread waited for its turn.
            if (ApplicationQuit::hasBegun())
                return nullptr;
            // Outlives the chooser, whose deletion drops the callback unanswered.
            bool answered = false;
            auto chooser = makeChooser(choice.request);
            chooser->launchAsync(chooserFlags(choice.request),
                                 [&choice, &answered](const juce::FileChooser& closed)
                                 {
                                     choice.result = closed.getURLResult();
                                     answered = true;
                                 });
            while (!answered && !ApplicationQuit::hasBegun())
                if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(dispatchSliceMs))
                    break;
            return nullptr;
        }

        /** How long one turn of the wait lets the message loop run before it looks again. */
        static constexpr int dispatchSliceMs = 20;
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
