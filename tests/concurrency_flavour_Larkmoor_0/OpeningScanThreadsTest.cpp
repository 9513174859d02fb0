// The window's opening scans the preset tag database on a thread of its own, behind the window,
// while the user goes on on the message thread: saves a page into the presets folder (whose scan
// the running one makes), loads a preset and opens the browser. A save's own scan runs on a thread
// too, in any order with other saves, the opening's scan, a quit and the instance's end. Built
// with ThreadSanitizer in CI.

#include "app/ApplicationQuit.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include "support/FakeFileDialogs.h"
#include "support/MessagePump.h"
#include "support/PresetLibrary.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    /** The system's windows as the orders below need them: a job run unseen (startInBackground)
        runs on a thread of its own, which a quit or the end of its handle asks to stop (the handle
        waits for it), and its end reaches its owner from the message loop, as with the real
        windows; a job behind a window runs here and now. The next job can be held
        (holdNextJob): its first progress report, made inside a scan that has listed the folder,
        waits until the test lets it go (release) or the job is asked to stop by its handle's end.
        Message thread, but for the jobs' own threads. */
    class HeldJobDialogs : public UserDialogs
    {
    public:
        HeldJobDialogs() { UserDialogs::setForTesting(this); }
        ~HeldJobDialogs() override
        {
            UserDialogs::setForTesting(nullptr);
            ApplicationQuit::endForTesting();
        }

        void showNotice(Icon, const juce::String&, const juce::String&, const juce::String&, juce::Component*) override
        {
        }
        int askQuestion(Icon, const juce::String&, const juce::String&, const juce::StringArray&,
                        juce::Component*) override
        {
            return 0;
        }
        bool runWithProgress(const juce::String&, bool, const std::function<void(ProgressTask&)>& job,
                             juce::Component*) override
        {
            QuitWatchingTask task;
            job(task);
            return !task.shouldExit();
        }

        std::unique_ptr<RunningJob> startInBackground(std::function<void(ProgressTask&)> job,
                                                      std::function<void()> onFinished) override
        {
            ++started;
            ++running;
            auto gate = std::exchange(holdNext, false) ? std::make_shared<Gate>() : nullptr;
            if (gate != nullptr)
                held = gate;
            return std::make_unique<Job>(*this, std::move(job), std::move(onFinished), std::move(gate));
        }

        /** The next job started unseen waits at its first progress report. */
        void holdNextJob()
        {
            holdNext = true;
            held = nullptr;
        }

        /** Waits until the held job has reached its first progress report. */
        bool waitUntilHeld() { return held != nullptr && held->reached.wait(60000); }

        /** Lets the held job go on. */
        void release()
        {
            if (held != nullptr)
                held->letGo.signal();
        }

        /** Jobs started unseen, and those whose end has not reached their owner. */
        int started = 0;
        int running = 0;

    private:
        class QuitWatchingTask : public ProgressTask
        {
        public:
            void setProgress(double) override {}
            void setStatusMessage(const juce::String&) override {}
            bool shouldExit() const override { return ApplicationQuit::hasBegun(); }
        };

        struct Gate
        {
            juce::WaitableEvent reached, letGo;
        };

        class Job : public RunningJob, private juce::Thread, private ProgressTask, private juce::AsyncUpdater
        {
        public:
            /** Starts `jobToRun`, held at its first progress report by `gateToWaitAt` (if any). */
            Job(HeldJobDialogs& windows, std::function<void(ProgressTask&)> jobToRun, std::function<void()> whenEnded,
                std::shared_ptr<Gate> gateToWaitAt)
                : juce::Thread("unseen job"), dialogs(windows), job(std::move(jobToRun)),
                  onFinished(std::move(whenEnded)), gate(std::move(gateToWaitAt))
            {
                startThread();
            }

            ~Job() override
            {
                cancelPendingUpdate();
                signalThreadShouldExit();
                if (gate != nullptr)
                    gate->letGo.signal();
                waitForThreadToExit(-1);
                if (!ended)
                    --dialogs.running;
            }

        private:
            void run() override
            {
                job(*this);
                triggerAsyncUpdate();
            }

            void handleAsyncUpdate() override
            {
                ended = true;
                --dialogs.running;
                if (auto done = std::exchange(onFinished, nullptr))
                    done(); // may destroy this object: nothing follows
            }

            void setProgress(double) override
            {
                if (gate == nullptr || std::exchange(passedGate, true))
                    return;
                gate->reached.signal();
                gate->letGo.wait(-1);
            }
            void setStatusMessage(const juce::String&) override {}
            bool shouldExit() const override { return threadShouldExit() || ApplicationQuit::hasBegun(); }

            HeldJobDialogs& dialogs;
            std::function<void(ProgressTask&)> job;
            std::function<void()> onFinished;
            const std::shared_ptr<Gate> gate;
            /** The job's own thread only. */
            bool passedGate = false;
            /** The message thread only. */
            bool ended = false;
        };

        bool holdNext = false;
        std::shared_ptr<Gate> held;
    };
}

TEST(OpeningScanThreads, theUnseenScanTagsPresetsWhileTheUserSavesAndLoadsThem)
{
    // Presets new to the database, few enough to be tagged unseen.
    constexpr int newPresets = 300;
    static_assert(newPresets < PluginModel::mostPresetsTaggedUnseen);
    const auto presets = LoadSave::presetsDirectory();
    testing_support::FakeFileDialogs fileDialogs;
    {
        PluginModel earlier;
        earlier.theUiOpens();
        const auto page = earlier.loadSave->getXmlForPageModel(earlier.getPage(0), 0, false)->toString();
        ASSERT_TRUE(presets.getChildFile("first.pge").replaceWithText(page));
        earlier.tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
        ASSERT_TRUE(presets.getChildFile(TagBrowserDataModel::databaseFileName).existsAsFile());
        ASSERT_TRUE(presets.getChildFile("Pack").createDirectory());
        for (int i = 0; i < newPresets; ++i)
            ASSERT_TRUE(presets.getChildFile("Pack/Preset " + juce::String(i) + ".pge").replaceWithText(page));
    }

    PluginModel model;
    testing_support::MessageRecorder browserMessages(*model.tagBrowserDataModel);
    model.theUiOpens();
    ASSERT_TRUE(model.isRunningWindowOpeningJob());
    // The user goes on once the scan has begun on its thread (tagging the presets takes a while).
    ASSERT_TRUE(testing_support::pumpMessagesUntil(
        [&] { return model.tagBrowserDataModel->isScanning() || browserMessages.count("rescanPackageBrowser") == 1; }));

    model.savePage(model.getPage(0), 0);
    ASSERT_TRUE(fileDialogs.chooseFile(presets.getChildFile("Mine/Saved.pge")));
    model.loadPageFromFilename(model.getPage(1), presets.getChildFile("Pack/Preset 0.pge").getFullPathName());
    model.setMainScreenPage(1);
    EXPECT_LE(model.tagBrowserDataModel->getDatabase()->files.size(), newPresets + 2);

    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return browserMessages.count("rescanPackageBrowser") == 1; }));
    const auto database = model.tagBrowserDataModel->getDatabase();
    EXPECT_EQ(database->files.size(), newPresets + 2);
    EXPECT_TRUE(database->files.contains("Mine/Saved.pge")) << "the save's scan, made by the running one";
    EXPECT_FALSE(database->files["Pack/Preset 7.pge"].tags.isEmpty());
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    EXPECT_EQ(model.mainScreenPage, 1);
}

namespace
{
    /** The presets under the presets folder, as keys of the tag database, sorted. */
    juce::StringArray presetKeysOnDisk()
    {
        const auto presets = LoadSave::presetsDirectory();
        juce::StringArray keys;
        for (const auto& file : presets.findChildFiles(juce::File::findFiles, true, "*.pge"))
            keys.add(file.getRelativePathFrom(presets));
        keys.sort(false);
        return keys;
    }

    /** Delivers messages until no job of `dialogs` runs and the opening's jobs of `model` are
        over, including the jobs that the ends of others start. */
    bool waitForTheScans(HeldJobDialogs& dialogs, PluginModel& model)
    {
        do
        {
            if (!testing_support::pumpMessagesUntil(
                    [&] { return dialogs.running == 0 && !model.isRunningWindowOpeningJob(); }))
                return false;
            testing_support::pumpPendingMessages();
        } while (dialogs.running != 0);
        return true;
    }
}

TEST(OpeningScanThreads, aSavesScanRunsOffTheMessageThreadAndEndsCompleteInEveryOrder)
{
    HeldJobDialogs dialogs;
    testing_support::FakeFileDialogs fileDialogs;
    const auto presets = LoadSave::presetsDirectory();
    const auto databaseFile = presets.getChildFile(TagBrowserDataModel::databaseFileName);
    {
        PluginModel earlier;
        earlier.theUiOpens();
        const auto page = earlier.loadSave->getXmlForPageModel(earlier.getPage(0), 0, false)->toString();
        for (const auto* name : {"first.pge", "Pack/second.pge", "Pack/third.pge"})
        {
            const auto preset = presets.getChildFile(name);
            ASSERT_TRUE(preset.getParentDirectory().createDirectory());
            ASSERT_TRUE(preset.replaceWithText(page));
        }
        earlier.tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
        ASSERT_TRUE(databaseFile.existsAsFile());
    }
    const auto savedTag = TagInfo::fromString("Mood:Saved");

    enum class Step
    {
        /** The window opens; its scan (unseen) is held once it has listed the folder. */
        openHeld,
        save,
        /** A save whose own scan is held once it has listed the folder. */
        saveHeld,
        release,
        /** The application quits (its end follows: the instance goes). */
        quit,
        /** The instance goes (its window closed in a host). */
        close
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } orders[] = {
        {"a save while the opening's scan runs", {Step::openHeld, Step::save, Step::release}},
        {"a save while an earlier save's scan runs", {Step::saveHeld, Step::save, Step::release}},
        {"two saves in a row", {Step::save, Step::save}},
        {"a quit while a save's scan runs", {Step::saveHeld, Step::quit}},
        {"a quit while the opening's scan is to make a save's", {Step::openHeld, Step::save, Step::quit}},
        {"the instance closed while a save's scan runs and another is asked for",
         {Step::saveHeld, Step::save, Step::close}},
    };
    int order = 0;
    for (const auto& o : orders)
    {
        SCOPED_TRACE(o.name);
        ++order;
        const auto fileBefore = testing_support::rawBytes(databaseFile);
        auto model = std::make_unique<PluginModel>();
        auto& page = *model->getPage(0);
        page.setTags(savedTag.toString());
        juce::StringArray saved;
        bool stopped = false;
        for (const auto step : o.steps)
        {
            switch (step)
            {
                case Step::openHeld:
                    dialogs.holdNextJob();
                    model->theUiOpens();
                    ASSERT_TRUE(dialogs.waitUntilHeld());
                    break;
                case Step::save:
                case Step::saveHeld:
                {
                    if (step == Step::saveHeld)
                        dialogs.holdNextJob();
                    const auto key = "Mine/" + juce::String(order) + " " + juce::String(saved.size()) + ".pge";
                    model->savePage(&page, 0);
                    ASSERT_TRUE(fileDialogs.chooseFile(presets.getChildFile(key)));
                    saved.add(key);
                    if (step == Step::saveHeld)
                    {
                        // The save has returned; its scan has listed the folder on a thread of
                        // its own and waits there.
                        ASSERT_TRUE(dialogs.waitUntilHeld()) << "the save scanned on the message thread";
                        EXPECT_TRUE(model->tagBrowserDataModel->isScanning());
                        EXPECT_FALSE(model->tagBrowserDataModel->getDatabase()->files.contains(key));
                    }
                    break;
                }
                case Step::release: dialogs.release(); break;
                case Step::quit:
                    ApplicationQuit::begin();
                    dialogs.release();
                    model.reset();
                    stopped = true;
                    break;
                case Step::close:
                    model.reset();
                    stopped = true;
                    break;
            }
        }

        if (stopped)
        {
            // The stopped scan left the database file as it was; the next start makes up for it.
            EXPECT_EQ(dialogs.running, 0) << "the instance's end waited for its jobs";
            EXPECT_EQ(testing_support::rawBytes(databaseFile), fileBefore);
            ApplicationQuit::endForTesting();
            model = std::make_unique<PluginModel>();
            model->theUiOpens();
        }
        ASSERT_TRUE(waitForTheScans(dialogs, *model));

        // Every preset once, the saved ones with their tags, in memory as in the file.
        const auto database = model->tagBrowserDataModel->getDatabase();
        EXPECT_EQ(testing_support::sortedKeys(*database), presetKeysOnDisk());
        for (const auto& key : saved)
            EXPECT_TRUE(database->files[key].tags.contains(savedTag)) << key;
        TagBrowserDataModel written(nullptr, presets);
        ASSERT_TRUE(written.initFilesFromDatabase());
        EXPECT_EQ(testing_support::sortedKeys(*written.getDatabase()), presetKeysOnDisk());
        for (const auto& key : saved)
            EXPECT_EQ(written.getDatabase()->files[key].tags, database->files[key].tags) << key;
    }
}
