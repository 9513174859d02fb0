#pragma once

#include "core/ProgressTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The system's windows that are not views: notices, questions that must be answered before
    work goes on, and jobs behind a modal progress window (and those run unseen). The real
    implementation shows notices and questions inside the plug-in window they are about
    (`InWindowModal`: each holds that window and no other), the framework's alert window only where
    none is named, and the framework's progress windows; tests install a synchronous fake, so every
    flow runs headless.

    Once the application quits (`ApplicationQuit`), nothing more is shown: a notice is left out, a
    question answers `closedByQuit` at once, a job behind a progress window is not started; a
    question or progress window the quit closes ends so too.
*/
class UserDialogs
{
public:
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    /** The answer of a question the application's quit closed, or that was asked while it quits:
        no answer of the user's. A flow stops at it. */
    static constexpr int closedByQuit = -2;

    virtual ~UserDialogs() = default;

    /** A notice with one button; returns at once (the notice stays until dismissed: its button,
        Return or Escape). It shows inside the plug-in window `associatedComponent` lies in and
        holds that window alone, and closes with it; without a component, in a framework's alert
        window. Nothing while the application quits. Message thread.
    */
    virtual void showNotice(Icon icon, const juce::String& title, const juce::String& message,
                            const juce::String& buttonText = "OK", juce::Component* associatedComponent = nullptr) = 0;

    /** A notice of `showNoticeOver` while it is open; destroying it closes the notice. */
    class OpenNotice
    {
    public:
        virtual ~OpenNotice() = default;
    };

    /** Shows a notice as `showNotice` does, centred on `window` (a component of a plug-in window;
        null: the screen), and returns at once. The notice holds back no input beyond what the
        modal components opened before it hold back (a dialog open below it stays usable), and it
        closes with the top-level window that `window` lies in, or when the returned object is
        destroyed. Null when nothing was shown (the application quits) or, with the default, which
        shows `showNotice`, always. Message thread.
    */
    virtual std::unique_ptr<OpenNotice> showNoticeOver(Icon icon, const juce::String& title,
                                                       const juce::String& message, const juce::String& buttonText,
                                                       juce::Component* window);

    /** Asks a question and waits for the answer. Returns the index of the chosen button in
        `buttons`, or -1 when the user dismissed the window without one, or `closedByQuit`. A
        question of two or three buttons appears inside `associatedComponent` when given, counts
        the user's dismissing as its last button, and may be asked from any thread (the caller
        waits while the message thread shows it); other questions: message thread.
    */
    virtual int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                            const juce::StringArray& buttons, juce::Component* associatedComponent = nullptr) = 0;

    /** A question of `askQuestionAsync` while it is open; destroying it closes the question, and
        its answer never comes. */
    class OpenQuestion
    {
    public:
        virtual ~OpenQuestion() = default;
    };

    /** Asks a question of two or three buttons as `askQuestion` does (inside the plug-in window
        `associatedComponent` lies in when given, holding that window alone), and returns at once:
        no nested event loop runs, so a host whose thread the click came on goes on while the
        question is open. `onAnswer` runs later on the message thread with the index of the chosen
        button, the last button's when the user dismissed the question, or `closedByQuit` when the
        application's quit closed it, or at once (before this returns) when the application quits
        already. The returned object owns the open question (null when it was answered before this
        returned). The default asks `askQuestion` and answers before it returns. Message thread.
    */
    virtual std::unique_ptr<OpenQuestion> askQuestionAsync(Icon icon, const juce::String& title,
                                                           const juce::String& message,
                                                           const juce::StringArray& buttons,
                                                           juce::Component* associatedComponent,
                                                           std::function<void(int)> onAnswer);

    /** Asks a question that the plug-in asks by itself (not after a click) inside `window`, the
        plug-in window, and returns at once: no nested event loop runs. `onAnswer` receives the
        index of the chosen button, or the last button's index when the question was dismissed
        (Escape, or the window closed). The returned object owns the open question (null when
        it was answered before this returned); destroying it drops the question without an
        answer. Without a window, or while the application quits, the question counts as
        dismissed at once. The default asks `askQuestion` and answers before it returns. Message
        thread.
    */
    virtual std::unique_ptr<juce::Component>
    askQuestionInWindow(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component* window, std::function<void(int)> onAnswer);

    /** Runs `job` on a background thread behind a modal progress window titled `title`,
        centred on `centreOn` (null: on the screen), and returns when it has finished. Returns
        false when the user or the application's quit cancelled it (the job is asked to stop),
        or when the application quits already (the job does not run). Without a screen (none
        found, or a host that named no display, where the framework is not asked for one) the job
        runs on the calling thread. Message thread.
    */
    virtual bool runWithProgress(const juce::String& title, bool canCancel,
                                 const std::function<void(ProgressTask&)>& job,
                                 juce::Component* centreOn = nullptr) = 0;

    /** A job started by `startWithProgress` or `startInBackground`; destroying it waits for the
        job to end and drops its callback. */
    class RunningJob
    {
    public:
        virtual ~RunningJob() = default;
    };

    /** Runs `job` on a background thread behind a progress panel shown inside `window` (the
        plug-in window) and returns at once; `onFinished` is called on the message thread when
        the job has ended (never from inside this call when a panel is shown). Nothing else in
        the window takes input meanwhile, and no nested event loop runs. For jobs the plug-in
        starts by itself while its window opens. Once the application quits, the job is asked
        to stop (`ProgressTask::shouldExit`). Without a window or a screen the job runs on the
        calling thread and `onFinished` is called before this returns (the result is then null).
        The default runs `runWithProgress` and then `onFinished`. Message thread.
    */
    virtual std::unique_ptr<RunningJob> startWithProgress(const juce::String& title,
                                                          std::function<void(ProgressTask&)> job,
                                                          juce::Component* window, std::function<void()> onFinished);

    /** Runs `job` on a background thread and shows nothing, and returns at once; `onFinished` is
        called on the message thread when the job has ended. For work the plug-in starts by itself
        as its window opens and that the user need not wait for. The job is asked to stop
        (`ProgressTask::shouldExit`) once the application quits, or when the result is destroyed,
        which then waits for the job to end and drops the callback. Its work is what a quit
        discards (`ApplicationQuit::DiscardedJob`): asked to stop, the job must write nothing more,
        and a file it writes must go through a temporary file renamed over the old one, since the
        application may end while the job still runs. The default runs the job here and now and
        then `onFinished` (the result is then null). Message thread.
    */
    virtual std::unique_ptr<RunningJob> startInBackground(std::function<void(ProgressTask&)> job,
                                                          std::function<void()> onFinished);

    /** The dialogs in use: the JUCE windows unless a test has installed its own. */
    static UserDialogs& get();

    /** Installs `dialogs` (not owned) in place of the JUCE windows; nullptr restores them.
        Test set-up only.
    */
    static void setForTesting(UserDialogs* dialogs);
};
