#pragma once

#include "app/ApplicationQuit.h"
#include "app/FileDialogs.h"

#include <memory>
#include <vector>

namespace testing_support
{
    /** Synchronous stand-in for the file dialogs. Records every request; a dialog stays open
        until the test answers it (chooseFile, chooseUrl, cancel), and a closed one (its owner
        deleted it) never calls back. Installs itself for the life of the object.

        The application's quit (`ApplicationQuit`) as the Standalone brings it about:
        `closeByQuit` closes the open dialog (it never calls back). Once it has begun no dialog
        opens, as with the real dialogs: what a flow still asks for is noted in
        `requestsWhileQuitting`. A quit begun here ends with the object. */
    class FakeFileDialogs : public FileDialogs
    {
    public:
        FakeFileDialogs() { FileDialogs::setForTesting(this); }
        ~FakeFileDialogs() override
        {
            FileDialogs::setForTesting(nullptr);
            ApplicationQuit::endForTesting();
        }

        std::unique_ptr<OpenDialog> launchAsync(const Request& request, ResultCallback callback) override
        {
            if (ApplicationQuit::hasBegun())
            {
                requestsWhileQuitting.push_back(request);
                return nullptr;
            }
            auto state = std::make_shared<Pending>();
            requests.push_back(request);
            state->callback = std::move(callback);
            pending.push_back(state);
            return std::make_unique<Handle>(state);
        }

        /** True when the last asynchronous dialog is still open (its owner has not closed it). */
        bool isOpen() const { return !pending.empty() && pending.back()->open; }

        /** True when the asynchronous dialog of `requests[index]` is still open. */
        bool isOpenAt(size_t index) const { return index < pending.size() && pending[index]->open; }

        /** Answers the last asynchronous dialog with a local file; false when it was closed. */
        bool chooseFile(const juce::File& file) { return chooseUrl(juce::URL(file)); }

        /** Answers the last asynchronous dialog with any location; false when it was closed. */
        bool chooseUrl(const juce::URL& url)
        {
            if (!isOpen())
                return false;
            auto state = pending.back();
            state->open = false;
            state->callback(url);
            return true;
        }

        /** Cancels the last asynchronous dialog; false when it was closed. */
        bool cancel() { return chooseUrl(juce::URL()); }

        /** The application's quit begins and closes the last asynchronous dialog, which never calls
            back; false when it was closed already. */
        bool closeByQuit()
        {
            ApplicationQuit::begin();
            if (!isOpen())
                return false;
            pending.back()->open = false;
            return true;
        }

        std::vector<Request> requests;
        /** What was asked for after the quit began. */
        std::vector<Request> requestsWhileQuitting;

    private:
        struct Pending
        {
            ResultCallback callback;
            bool open = true;
        };

        struct Handle : OpenDialog
        {
            explicit Handle(std::shared_ptr<Pending> s) : state(std::move(s)) {}
            ~Handle() override { state->open = false; }
            std::shared_ptr<Pending> state;
        };

        std::vector<std::shared_ptr<Pending>> pending;
    };
}
