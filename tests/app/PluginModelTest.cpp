/*
 * Checks how PluginModel lays out its pages and patterns, hands out pattern ids and tells the host
 * about changes. Each test builds a fresh model in a fixture that also owns a manually advanced
 * clock, so the quiet period before host notices is stepped exactly rather than waited for. Work
 * the model posts to the message thread is flushed with pumpPendingMessages before results are
 * read. A MessageRecorder counts the named change messages the model broadcasts. The id arithmetic
 * follows from thirty patterns per page: the clipboard page holds ids 0 to 29 and the twelve
 * numbered pages hold 30 to 389.
 */
#include "app/PluginModel.h"

#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
    struct ModelFixture : ::testing::Test
    {
        // Declared before the model, so it is built first and destroyed last, and exists for the
        // model's whole life; the quiet-period tests move time only through this clock.
        testing_support::ManualClock clock;
        PluginModel model;

        // Flushes messages left over from earlier tests, so a recorder created inside a test
        // counts only that test's messages.
        void SetUp() override { testing_support::pumpPendingMessages(); }

        // Steps one millisecond past the quiet period, because a notice goes out only once
        // strictly more than hostNoticeQuietPeriodMs has passed, as
        // hostNoticesWaitForTheQuietPeriodThenCycle shows.
        void passQuietPeriod() { clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1.0); }
    };

    // Returns the consecutive ids first to first + count - 1; idRange(30, 30) gives 30..59, the
    // ids of page 0.
    juce::Array<int> idRange(int first, int count)
    {
        juce::Array<int> ids;
        for (int i = 0; i < count; ++i)
            ids.add(first + i);
        return ids;
    }
}

TEST_F(ModelFixture, constructionRegistersThePagesPatternsInOrder)
{
    // Thirteen pages of thirty patterns: the clipboard page plus twelve numbered pages, so 13 × 30
    // = 390.
    EXPECT_EQ(model.getNumberOfPatternModels(), 390);
    ASSERT_NE(model.clipboardPage, nullptr);
    EXPECT_EQ(model.clipboardPage->index, 1234);
    EXPECT_EQ(model.clipboardPage->patternIDs, idRange(0, 30));
    ASSERT_EQ(model.pages.size(), PluginModel::numberOfPages);
    for (int n = 0; n < PluginModel::numberOfPages; ++n)
    {
        EXPECT_EQ(model.getPage(n)->index, n);
        // Page n starts after the clipboard's 30 ids and the n pages before it, so page 3 holds
        // 120..149.
        EXPECT_EQ(model.getPage(n)->patternIDs, idRange(30 * (n + 1), 30)) << "page " << n;
    }
    EXPECT_EQ(model.getPage(11)->patternIDs.getLast(), 389);
    EXPECT_EQ(model.getPage(12), nullptr);
    EXPECT_EQ(model.getPage(-1), nullptr);

    for (int id = 0; id < 390; ++id)
    {
        auto* pattern = model.getPatternModelForId(id);
        ASSERT_NE(pattern, nullptr) << id;
        EXPECT_EQ(pattern->id, id);
        // Only pattern 30, the first pattern of page 0, starts active with the three-step string;
        // every other pattern starts inactive with the empty default.
        const bool first = id == 30;
        EXPECT_EQ(pattern->active, first ? 1 : 0) << id;
        EXPECT_EQ(pattern->getPatternString(), first ? "0|-|1|-|2|-" : "0|-|-|-") << id;
    }
    EXPECT_EQ(model.getPatternModelForId(30)->hasBeenTouched, 1);
    EXPECT_EQ(model.getPatternModelForId(30)->getPage(), model.getPage(0));
    EXPECT_EQ(model.getPage(0)->patternTriggerType, 1);
    EXPECT_EQ(model.getPatternModelForId(390), nullptr);
    EXPECT_EQ(model.getPatternModelForId(-1), nullptr);
    // Lookups outside 0..389 return nullptr, whether negative, just past the registered count, or
    // at the registry's capacity.
    EXPECT_EQ(model.getPatternModelForId(PatternRegistry::capacity), nullptr);

    EXPECT_EQ(model.currentPageNumber.load(), 0);
    EXPECT_EQ(model.internalChangeNumber.load(), 0);
    EXPECT_FALSE(model.abortRender.load());
}

TEST_F(ModelFixture, pagesBuiltLaterGetFreshIdsThatAreNeverReused)
{
    // A page built after construction draws the next free ids from the same registry, so this
    // first one gets 390..419.
    auto scratch = std::make_unique<PageModel>(&model, PageModel::scratchPageIndex);
    EXPECT_EQ(scratch->patternIDs, idRange(390, 30));
    scratch.reset();
    EXPECT_EQ(model.getNumberOfPatternModels(), 420) << "a destroyed page's patterns stay registered";

    PageModel another(&model, PageModel::scratchPageIndex);
    EXPECT_EQ(another.patternIDs, idRange(420, 30));

    // A single pattern takes the next id after the two scratch pages; the MODE_FULL_CHORD1 prefix
    // sets mode 2 and is not kept in the pattern string.
    auto* single = model.createNewPatternModelAndAddItToTheMap("MODE_FULL_CHORD1|2");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->id, 450);
    EXPECT_EQ(single->mode, 2);
    EXPECT_EQ(single->getPatternString(), "1|2");
    EXPECT_EQ(model.getPatternModelForId(450), single);
}

TEST_F(ModelFixture, registryGrowsOnSeveralThreadsWhileLookupsGoOn)
{
    // Four builders each create six scratch pages while a reader keeps looking up the newest ids
    // counted so far; a counted id with no pattern behind it would mean the count was raised
    // before the pattern was stored.
    constexpr int builders = 4;
    constexpr int pagesPerBuilder = 6;
    std::atomic<bool> building{true};
    std::atomic<int> missingLookups{0};

    std::thread reader(
        [&]
        {
            while (building.load())
            {
                const int registered = model.getNumberOfPatternModels();
                // Only the newest 64 ids are checked on each pass, the ones most likely to have
                // just been added; jmax keeps the start at 0.
                for (int id = juce::jmax(0, registered - 64); id < registered; ++id)
                    if (model.getPatternModelForId(id) == nullptr)
                        ++missingLookups;
            }
        });

    std::vector<std::vector<juce::Array<int>>> idsPerBuilder(builders);
    std::vector<std::thread> threads;
    for (int b = 0; b < builders; ++b)
        threads.emplace_back(
            [&, b]
            {
                for (int p = 0; p < pagesPerBuilder; ++p)
                {
                    PageModel page(&model, PageModel::scratchPageIndex);
                    // Each builder writes only its own vector, so no lock is needed; the page is
                    // destroyed at the end of the iteration, but its ids stay registered.
                    idsPerBuilder[(size_t) b].push_back(page.patternIDs);
                }
            });
    for (auto& t : threads)
        t.join();
    // The reader is stopped only after every builder has joined, so its last passes see the final
    // count.
    building = false;
    reader.join();

    EXPECT_EQ(missingLookups.load(), 0) << "every counted pattern can be looked up";
    // 4 builders × 6 pages × 30 patterns = 720 new ids, so the registry ends at 390 + 720 = 1110.
    const int total = builders * pagesPerBuilder * PageModel::patternsPerPage;
    EXPECT_EQ(model.getNumberOfPatternModels(), 390 + total);
    std::set<int> seen;
    for (auto& pagesOfBuilder : idsPerBuilder)
        for (auto& ids : pagesOfBuilder)
        {
            EXPECT_EQ(ids.size(), PageModel::patternsPerPage);
            for (int id : ids)
            {
                EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
                ASSERT_NE(model.getPatternModelForId(id), nullptr);
                EXPECT_EQ(model.getPatternModelForId(id)->id, id);
            }
        }
    // With no duplicate among the 720 ids, the smallest at 390 and the largest at 1109, the ids
    // handed out are exactly the contiguous block 390..1109.
    EXPECT_EQ(*seen.begin(), 390);
    EXPECT_EQ(*seen.rbegin(), 390 + total - 1);
    // Delivers whatever the builder threads posted while the model still exists.
    testing_support::pumpPendingMessages();
}

TEST_F(ModelFixture, hostNoticesWaitForTheQuietPeriodThenCycle)
{
    testing_support::MessageRecorder recorder(model);

    // 10,000 + 500 ms of manual time is still inside the quiet period, so neither call sends
    // anything and notices stay disabled.
    clock.advance(10000.0);
    model.informHostAboutChanges();
    clock.advance(500.0);
    model.informHostAboutChanges();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(model.internalChangeNumber.load(), 0) << "10,500 ms are not more than 10,500 ms";
    EXPECT_FALSE(model.hostNoticesEnabled.load());
    EXPECT_EQ(recorder.count("internalChangeNumberChange"), 0);

    // One more millisecond takes time past the quiet period: the next call enables notices, raises
    // the number to 1 and broadcasts once.
    clock.advance(1.0);
    model.informHostAboutChanges();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(model.internalChangeNumber.load(), 1);
    EXPECT_TRUE(model.hostNoticesEnabled.load());
    EXPECT_EQ(recorder.count("internalChangeNumberChange"), 1);

    // The number wraps after 997: setting 997 and notifying gives 0.
    model.setInternalChangeNumber(997);
    model.informHostAboutChanges();
    EXPECT_EQ(model.internalChangeNumber.load(), 0) << "cycles through 0 to 997";
    // -5 plus one is -4, which wraps into the 998 values 0..997 as 998 - 4 = 994.
    model.setInternalChangeNumber(-5);
    model.informHostAboutChanges();
    EXPECT_EQ(model.internalChangeNumber.load(), 994) << "a number from the host continues within the cycle";

    model.getCurrentPage()->quiet = true;
    model.informHostAboutChanges();
    EXPECT_EQ(model.internalChangeNumber.load(), 994) << "a quiet current page gives no notice";
}

TEST_F(ModelFixture, changeNumberFromTheHostIsAnnouncedOnlyWhenItChanges)
{
    testing_support::MessageRecorder recorder(model);
    // Setting the stored value 0 again broadcasts nothing; a host number is announced at once,
    // with no quiet period, but only when it differs.
    model.setInternalChangeNumber(0);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.count("internalChangeNumberChange"), 0);

    model.setInternalChangeNumber(42);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(model.internalChangeNumber.load(), 42);
    EXPECT_EQ(recorder.count("internalChangeNumberChange"), 1) << "no quiet period applies";
}

TEST_F(ModelFixture, pageSwitching)
{
    // Notices are enabled first, so each row's notice count reflects only the switching rules.
    passQuietPeriod();
    testing_support::MessageRecorder recorder(model);

    // Counts run on across rows. A request for a different page sends one host notice whether or
    // not switching is allowed. Only an allowed switch, or a forced one to the current page,
    // changes the page and sends pageChange. Numbers outside 0..11, including the clipboard index,
    // send nothing.
    const struct
    {
        const char* what;
        bool allowed;
        int request;
        bool force;
        int pageAfter;
        int noticesAfter;
        int pageChangesAfter;
    } steps[] = {
        {"same page without force does nothing", true, 0, false, 0, 0, 0},
        {"same page with force switches again without a notice", true, 0, true, 0, 0, 1},
        {"another page notifies and switches", true, 5, false, 5, 1, 2},
        {"a refused switch still notifies", false, 7, false, 5, 2, 2},
        {"forced but refused", false, 5, true, 5, 2, 2},
        {"allowed again", true, 11, false, 11, 3, 3},
        {"number below the pages is ignored", true, -1, true, 11, 3, 3},
        {"number above the pages is ignored", true, 12, true, 11, 3, 3},
        {"the clipboard page is not a page to switch to", true, PageModel::clipboardPageIndex, true, 11, 3, 3},
    };
    for (auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        // The permission is set before each request, because setCurrentPageNumber reads it at the
        // time of the call.
        model.pageChangeAllowed = s.allowed;
        model.setCurrentPageNumber(s.request, s.force);
        testing_support::pumpPendingMessages();
        EXPECT_EQ(model.currentPageNumber.load(), s.pageAfter);
        EXPECT_EQ(model.getCurrentPage(), model.getPage(s.pageAfter));
        EXPECT_EQ(model.internalChangeNumber.load(), s.noticesAfter);
        EXPECT_EQ(recorder.count("internalChangeNumberChange"), s.noticesAfter);
        EXPECT_EQ(recorder.count("pageChange"), s.pageChangesAfter);
    }
}

TEST_F(ModelFixture, pageSwitchDuringTheQuietPeriodSendsOnlyThePageChange)
{
    testing_support::MessageRecorder recorder(model);
    // The fixture did not pass the quiet period, so the switch is announced with pageChange alone
    // and the change number stays 0.
    model.setCurrentPageNumber(3, false);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(model.currentPageNumber.load(), 3);
    EXPECT_EQ(recorder.messages, juce::StringArray("pageChange"));
}

TEST(PluginModel, severalInstancesLiveAndDieIndependently)
{
    // Built outside the fixture to hold two models at once; the clock is still created before
    // either model, as in the fixture.
    testing_support::ManualClock clock;
    auto first = std::make_unique<PluginModel>();
    auto second = std::make_unique<PluginModel>();
    EXPECT_EQ(second->getNumberOfPatternModels(), 390) << "ids are per instance";
    EXPECT_EQ(second->getPage(0)->patternIDs.getFirst(), 30);

    // The first model is destroyed with its page switch still waiting on the message queue;
    // pumping afterwards must leave the second model's page and patterns untouched.
    first->setCurrentPageNumber(2, false);
    first.reset();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(second->currentPageNumber.load(), 0);
    EXPECT_EQ(second->getPatternModelForId(30)->getPatternString(), "0|-|1|-|2|-");
}
