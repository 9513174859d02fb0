#pragma once

// Opens the product's plug-in window as a host does (the framework's createEditorIfNeeded, then
// the editor put into a window of the host's), on an account where the product has never run, and
// checks that the host's call returns at once: no event loop runs inside it or inside any later
// message, the jobs of the first opening run behind a panel inside the window, and the first-start
// dialog (or a sub-project's welcome) shows inside the window, centred on it, until the user closes
// it. Then the version label's About box opens, as a click on it opens it.

#include "app/FirstStartDialogContent.h"
#include "app/InWindowModal.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "ui/FullScreenComponent.h"
#include "ui/GeneratorViewWrapperComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FindComponents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace testing_support
{
    /** Fails the test when the message thread does not come back within `limit` (a nested event
        loop waiting for a dialog would never come back by itself): it then closes every modal
        component, so the nested loop ends and the test reports instead of hanging. */
    class ReturnWatchdog
    {
    public:
        explicit ReturnWatchdog(std::chrono::milliseconds limitToUse) : limit(limitToUse)
        {
            thread = std::thread(
                [this]
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (!returned.wait_for(lock, limit, [this] { return hasReturned; }))
                    {
                        stuck = true;
                        juce::MessageManager::callAsync(
                            [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
                    }
                });
        }

        ~ReturnWatchdog() { cameBack(); }

        /** The watched call has returned. Returns false when the watchdog had to step in. */
        bool cameBack()
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                hasReturned = true;
            }
            returned.notify_all();
            if (thread.joinable())
                thread.join();
            return !stuck;
        }

    private:
        const std::chrono::milliseconds limit;
        std::mutex mutex;
        std::condition_variable returned;
        bool hasReturned = false;
        std::atomic<bool> stuck{false};
        std::thread thread;
    };

    /** One host idle call: the message loop for `ms`, which must come back in time. */
    inline bool hostIdle(int ms = 20)
    {
        ReturnWatchdog watchdog(std::chrono::milliseconds(60000));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
        return watchdog.cameBack();
    }

    inline InWindowModal* dialogIn(juce::Component& window)
    {
        for (auto* child : window.getChildren())
            if (auto* modal = dynamic_cast<InWindowModal*>(child); modal != nullptr && modal->isVisible())
                return modal;
        return nullptr;
    }

    /** What `openThePluginWindowAsAHost` saw. */
    struct WindowOpening
    {
        bool loopRanInsideTheOpeningCall = false;
        bool everyIdleCallReturned = true;
        bool progressPanelShown = false;
        juce::Rectangle<int> editorBounds, dialogContentBounds;
        bool dialogWasModal = false;
        bool dialogClosedByOk = false;
        /** What the first-start dialog showed: its picture and the texts of its visible buttons. */
        juce::Image dialogPicture;
        juce::StringArray dialogButtons;
        /** The pictures in the data folder while the dialog was open, by file name. */
        std::map<juce::String, juce::Image> dataFolderPictures;
        /** A dialog in the window other than the first-start dialog (a sub-project's welcome):
            where it showed and its buttons. It is dismissed. */
        juce::Rectangle<int> welcomeContentBounds;
        juce::StringArray welcomeButtons;
        /** The main screen's top bar once the first opening was done: whether its SoundFont menu
            button ("...") showed, and the SoundFonts the preview synthesizer offered then. */
        bool soundFontMenuShown = false;
        juce::StringArray soundFontNames;
        /** The About box a click on the version label opened, and the plug-in window, on screen;
            the About box is empty when none opened. */
        juce::Rectangle<int> editorScreenBounds, aboutBoxScreenBounds;
        juce::String aboutTitle;
        juce::StringArray aboutButtons;
    };

    /** The version label of the window's flavour and the component whose mouseUp answers a click
        on it (the generator view's chooser page, or the main screen's top bar). */
    inline std::pair<juce::Component*, juce::Component*> versionLabelIn(PentaroAudioProcessorEditor& editor)
    {
        auto& full = editor.getFullScreenComponent();
        if (auto* generator = dynamic_cast<GeneratorViewWrapperComponent*>(full.generatorView.get()))
            return {&generator->chooserPage.versionInformationLabel, &generator->chooserPage};
        return {&full.mainScreen.borderComponent.versionLabel, &full.mainScreen.borderComponent};
    }

    /** Clicks the version label of `editor` and records the About box that opens, then closes it. */
    inline void openTheAboutBox(PentaroAudioProcessorEditor& editor, WindowOpening& seen)
    {
        seen.editorScreenBounds = editor.getScreenBounds();
        auto [label, owner] = versionLabelIn(editor);
        if (!label->isShowing())
        {
            ADD_FAILURE() << "the version label is not on screen";
            return;
        }
        const auto now = juce::Time::getCurrentTime();
        owner->mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, label, label, now, {}, now, 1, false));
        // A notice inside the window, which it holds.
        InWindowModal* about = nullptr;
        for (int i = 0; i < 50 && about == nullptr; ++i)
        {
            about = InWindowModal::frontMostOver(editor);
            if (about == nullptr)
                seen.everyIdleCallReturned &= hostIdle();
        }
        if (about == nullptr)
            return;
        hostIdle(50);
        seen.aboutBoxScreenBounds = editor.localAreaToGlobal(about->getContentAreaInWindow());
        if (auto* title = componentIn<juce::Label>(about->getContent()))
            seen.aboutTitle = title->getText();
        seen.aboutButtons = visibleButtonTexts(about->getContent());
        about->close(InWindowModal::resultDismissed);
        for (int i = 0; i < 50 && InWindowModal::frontMostOver(editor) != nullptr; ++i)
            seen.everyIdleCallReturned &= hostIdle();
    }

    inline WindowOpening openThePluginWindowAsAHost()
    {
        WindowOpening seen;
        // An account on which the product has never run.
        LoadSave::baseDirectory().deleteRecursively();

        PentaroAudioProcessor processor;
        const auto previousFactory = PentaroAudioProcessor::editorFactory;
        PentaroAudioProcessor::editorFactory = [](PentaroAudioProcessor& p) -> juce::AudioProcessorEditor*
        { return new PentaroAudioProcessorEditor(p); };

        juce::Component hostWindow;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        {
            // A message posted before the host's call is delivered inside it only by an event loop.
            bool insideTheCall = true;
            juce::MessageManager::callAsync([&] { seen.loopRanInsideTheOpeningCall |= insideTheCall; });
            ReturnWatchdog watchdog(std::chrono::milliseconds(60000));
            editor.reset(processor.createEditorIfNeeded());
            if (editor != nullptr)
            {
                hostWindow.setBounds(40, 30, editor->getWidth(), editor->getHeight());
                hostWindow.addAndMakeVisible(*editor);
                hostWindow.addToDesktop(0);
                hostWindow.setVisible(true);
            }
            insideTheCall = false;
            seen.everyIdleCallReturned &= watchdog.cameBack();
        }
        if (editor == nullptr)
        {
            ADD_FAILURE() << "no editor";
            PentaroAudioProcessor::editorFactory = previousFactory;
            return seen;
        }
        seen.editorBounds = editor->getLocalBounds();

        auto& model = processor.pluginModel;
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (juce::Time::getMillisecondCounter() < deadline && seen.everyIdleCallReturned)
        {
            if (model.isRunningWindowOpeningJob() && dialogIn(*editor) != nullptr)
                seen.progressPanelShown = true;
            auto* dialog = model.getOpenFirstStartDialog();
            if (dialog != nullptr && juce::Component::getCurrentlyModalComponent() == dialog)
                break;
            // Without a first-start picture among the content no dialog follows the jobs.
            if (!model.isRunningWindowOpeningJob() && model.uiVisible &&
                !LoadSave::dataDirectory().getChildFile(model.getFirstStartPictureFileName()).existsAsFile())
                break;
            seen.everyIdleCallReturned &= hostIdle();
        }

        if (auto* dialog = dynamic_cast<InWindowModal*>(model.getOpenFirstStartDialog()))
        {
            seen.dialogWasModal = juce::Component::getCurrentlyModalComponent() == dialog;
            seen.dialogContentBounds = dialog->getContentAreaInWindow();
            seen.dialogButtons = visibleButtonTexts(*dialog);
            if (auto* content = dynamic_cast<FirstStartDialogContent*>(&dialog->getContent()))
                seen.dialogPicture = content->getPictureComponent().getImage();
            for (const auto& file : LoadSave::dataDirectory().findChildFiles(juce::File::findFiles, false, "*.png"))
                seen.dataFolderPictures[file.getFileName()] = juce::ImageFileFormat::loadFrom(file);
            if (auto* ok = buttonIn(*dialog, "OK"))
                ok->triggerClick();
            for (int i = 0; i < 50 && model.getOpenFirstStartDialog() != nullptr; ++i)
                seen.everyIdleCallReturned &= hostIdle();
            seen.dialogClosedByOk =
                model.getOpenFirstStartDialog() == nullptr && juce::Component::getCurrentlyModalComponent() == nullptr;
        }

        else if (auto* welcome = dialogIn(*editor))
        {
            seen.welcomeContentBounds = welcome->getContentAreaInWindow();
            seen.welcomeButtons = visibleButtonTexts(*welcome);
            welcome->close(InWindowModal::resultDismissed);
            for (int i = 0; i < 50 && dialogIn(*editor) != nullptr; ++i)
                seen.everyIdleCallReturned &= hostIdle();
        }

        if (auto* ours = dynamic_cast<PentaroAudioProcessorEditor*>(editor.get()))
        {
            seen.soundFontMenuShown =
                ours->getFullScreenComponent().mainScreen.borderComponent.soundMenuButton.isShowing();
            if (model.previewSynth != nullptr)
                seen.soundFontNames = model.previewSynth->getAvailableSoundFontNames();
            openTheAboutBox(*ours, seen);
        }

        // As the plug-in wrappers do: the processor hears of the window's end before it goes.
        processor.editorBeingDeleted(editor.get());
        editor.reset();
        hostWindow.removeFromDesktop();
        PentaroAudioProcessor::editorFactory = previousFactory;
        hostIdle(50);
        // The next test finds the account as this one did.
        LoadSave::baseDirectory().deleteRecursively();
        return seen;
    }
}
