// The CAT link's transport: framing, pacing, reply cleaning, write recovery, the traffic
// hook and connecting, against a scripted port and a virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cat/yaesu_cat.h"
#include "support/scripted_port.h"

namespace tidewell::testing {
namespace {

using Events = std::vector<std::string>;
using Exchange = std::pair<std::string, std::string>;

// A virtual clock that also writes each sleep into the port's event list, so a test sees
// where the pauses fall between discards, writes and reads.
class EventClock : public VirtualClock {
  public:
    // The clock and the scripted port hold the same script, so pauses and port calls end up in one
    // list in the order they happened.
    explicit EventClock(std::shared_ptr<PortScript> script) : _script(std::move(script)) {}
    void sleep(double seconds) override {
        {
            // Any thread that uses the link may sleep, so the push is locked. The inner block
            // releases the mutex before the base class runs, which keeps the two from being
            // nested.
            std::lock_guard<std::mutex> guard(_script->mutex);
            _script->events.push_back("sleep " + std::to_string(seconds));
        }
        // The base class keeps the numeric list behind sleeps(). It is separate from the text
        // events, so a test that starts afresh has to clear both.
        VirtualClock::sleep(seconds);
    }

  private:
    std::shared_ptr<PortScript> _script;
};

// Must format exactly as EventClock::sleep does, because the event lists are compared as text.
// std::to_string gives six decimals, so 0.06 becomes "sleep 0.060000".
std::string sleep_event(double seconds) {
    return "sleep " + std::to_string(seconds);
}

// A link that is already connected, with a hook that records each exchange. Tests that look at
// connecting itself build their own link instead.
class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Connecting leaves its own open, RTS, pause and discard events behind. They are cleared
        // here so that a test's expected list starts with its first command.
        cat.connect("COM1", 38400);
        script->clear();
        clock->clear_sleeps();
        cat.set_cat_log_callback([this](const std::string& sent, const std::string& reply) {
            // The hook runs on whichever thread made the exchange, and several tests query from
            // more than one, so the list needs its own lock.
            std::lock_guard<std::mutex> guard(hook_mutex);
            hooked.emplace_back(sent, reply);
        });
    }

    std::vector<Exchange> hook_calls() {
        // Returns a copy made under the lock, so a test can walk through it while other threads
        // may still be adding calls.
        std::lock_guard<std::mutex> guard(hook_mutex);
        return hooked;
    }

    // The radio sends `bytes` in answer to the next write, whatever it is.
    void answer_next_write(std::string bytes) {
        // The lambda ignores what was written and stays installed after one use, so a command that
        // is sent again gets the same bytes again.
        script->responder = [bytes = std::move(bytes)](const std::string&) { return bytes; };
    }

    // Declaration order matters: the clock is built from the script, and the link from both, so
    // the script has to come first.
    std::shared_ptr<PortScript> script = std::make_shared<PortScript>();
    std::shared_ptr<EventClock> clock = std::make_shared<EventClock>(script);
    YaesuCAT cat{scripted_opener(script), clock};
    std::mutex hook_mutex;
    std::vector<Exchange> hooked;
};

// --- connecting -----------------------------------------------------------------------

TEST(LinkConnect, OpensSetsRtsSettlesThenDiscardsBothBuffers) {
    auto script = std::make_shared<PortScript>();
    auto clock = std::make_shared<EventClock>(script);
    YaesuCAT cat(scripted_opener(script), clock);
    EXPECT_FALSE(cat.is_connected());

    // The third argument is the RTS level and appears as "rts 0" in the events. Both discards come
    // after the 0.2 second pause, so bytes that arrive while the port settles are dropped too.
    cat.connect("/dev/ttyUSB0", 4800, false);
    EXPECT_TRUE(cat.is_connected());
    EXPECT_EQ(script->events_snapshot(),
              (Events{"open /dev/ttyUSB0 4800", "rts 0", sleep_event(0.2), "discard_input",
                      "discard_output"}));
    EXPECT_EQ(clock->sleeps(), std::vector<double>{0.2});
}

TEST(LinkConnect, ReconnectClosesTheOldPortBeforeOpeningTheNew) {
    auto script = std::make_shared<PortScript>();
    YaesuCAT cat(scripted_opener(script), std::make_shared<VirtualClock>());
    cat.connect("COM1", 38400);
    script->clear();

    // The old port has to be closed first because the new name may be the same one, and a port
    // still in use can refuse a second opening.
    cat.connect("COM2", 9600);
    EXPECT_TRUE(cat.is_connected());
    const Events events = script->events_snapshot();
    // An assertion rather than an expectation: with fewer than two events the indexing below would
    // run past the end.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "close");
    EXPECT_EQ(events[1], "open COM2 9600");
    EXPECT_EQ(script->closes, 1);
}

TEST(LinkConnect, FailedOpenLeavesTheLinkDisconnectedWithTheOpeningError) {
    auto script = std::make_shared<PortScript>();
    YaesuCAT cat(scripted_opener(script), std::make_shared<VirtualClock>());
    cat.connect("COM1", 38400);
    // Set after the first connect, so the failure hits a link that already had a working port.
    // That port is gone by the time the opening fails, and there is no falling back to it.
    script->fail_open = true;

    try {
        cat.connect("COM9", 38400);
        ADD_FAILURE() << "connect succeeded";
    } catch (const SerialError& e) {
        EXPECT_STREQ(e.what(), "could not open port COM9: No such file or directory");
    }
    EXPECT_FALSE(cat.is_connected());
    EXPECT_EQ(script->closes, 1);  // the first port was still closed
    EXPECT_THROW(cat.query("FA"), NotConnectedError);
}

TEST(LinkConnect, RtsFailureIsIgnored) {
    auto script = std::make_shared<PortScript>();
    script->fail_rts = true;
    YaesuCAT cat(scripted_opener(script), std::make_shared<VirtualClock>());
    EXPECT_NO_THROW(cat.connect("COM1", 38400));
    EXPECT_TRUE(cat.is_connected());
    // The last connecting step still took place, so the refused RTS did not cut the sequence
    // short.
    EXPECT_EQ(script->events_snapshot().back(), "discard_output");
}

TEST(LinkConnect, WithoutSerialSupportConnectFailsWithTheMissingSupportError) {
    // A default-constructed opener stands for having no serial support. The error comes from
    // connect, not from building the link.
    YaesuCAT cat(PortOpener(), std::make_shared<VirtualClock>());
    EXPECT_THROW(cat.connect("COM1", 38400), SerialSupportMissingError);
    EXPECT_FALSE(cat.is_connected());
}

TEST(LinkConnect, DisconnectClosesOnceAndIsHarmlessWhenRepeated) {
    auto script = std::make_shared<PortScript>();
    YaesuCAT cat(scripted_opener(script), std::make_shared<VirtualClock>());
    // Nothing has been opened yet, so there is no port to close. The same holds for flush_buffers
    // after the disconnect below.
    EXPECT_NO_THROW(cat.disconnect());
    cat.connect("COM1", 38400);
    cat.disconnect();
    EXPECT_NO_THROW(cat.disconnect());
    EXPECT_NO_THROW(cat.flush_buffers());
    EXPECT_FALSE(cat.is_connected());
    EXPECT_EQ(script->closes, 1);
}

// --- not connected --------------------------------------------------------------------

TEST(LinkNotConnected, CommandsFailBeforeAnythingIsSentAndTheHookStaysQuiet) {
    auto script = std::make_shared<PortScript>();
    YaesuCAT cat(scripted_opener(script), std::make_shared<VirtualClock>());
    // Declared outside the loop, so the final check covers both rounds.
    int hook_calls = 0;
    cat.set_cat_log_callback([&](const std::string&, const std::string&) { ++hook_calls; });

    for (int round = 0; round < 2; ++round) {  // never connected, then after a disconnect
        try {
            cat.query("FA");
            ADD_FAILURE() << "query succeeded";
        } catch (const NotConnectedError& e) {
            EXPECT_STREQ(e.what(), "Radio is not connected.");
        }
        EXPECT_THROW(cat.write_only("PS0"), NotConnectedError);
        EXPECT_THROW(cat.get_id(), NotConnectedError);
        EXPECT_THROW(cat.power_off(), NotConnectedError);
        cat.connect("COM1", 38400);
        cat.disconnect();
        script->clear();
    }
    EXPECT_TRUE(script->writes_snapshot().empty());
    EXPECT_EQ(hook_calls, 0);
}

// --- one exchange ---------------------------------------------------------------------

TEST_F(LinkTest, QueryDiscardsWritesWaitsThenReads) {
    // One exchange in order: drop old input, write, give the radio time to answer, read. Without
    // the pause the read could come before the answer does.
    script->reply("FA;", "FA014230000;");
    EXPECT_EQ(cat.query("FA"), "FA014230000;");
    EXPECT_EQ(script->events_snapshot(),
              (Events{"discard_input", "write FA;", sleep_event(0.06), "read"}));

    script->clear();
    clock->clear_sleeps();
    script->reply("RM5;", "RM5100000;");
    // The third argument replaces the default pause of 0.06 seconds, for commands that take the
    // radio longer.
    cat.query("RM5", true, 0.18);
    EXPECT_EQ(clock->sleeps(), std::vector<double>{0.18});
}

TEST_F(LinkTest, TerminatorIsAppendedOnlyWhenMissing) {
    // Nothing is scripted, so the radio stays silent, yet each query is written just once: waiting
    // for a reply does not send the command again.
    cat.query("ID");
    cat.query("ID;");
    cat.write_only("PS0;");
    EXPECT_EQ(script->writes_snapshot(), (Events{"ID;", "ID;", "PS0;"}));
}

TEST_F(LinkTest, StaleInputIsDroppedBeforeTheCommandGoesOut) {
    // Waiting before the query starts, so the first discard should remove it. Even if it were
    // read, an FA line would not count as the reply to FB.
    script->unread = "FA007000000;";  // a late answer to an earlier command
    script->reply("FB;", "FB014230000;");
    EXPECT_EQ(cat.query("FB"), "FB014230000;");
}

TEST_F(LinkTest, RepliesAreCleanedOfHighBytesBlanksAndLeadingRejections) {
    // The last high-byte case shows the steps together: without its high bytes it is a carriage
    // return, "?;" and "FA1;", and dropping the leading blank and rejection leaves "FA1;". The
    // literals are split because a hex escape takes in all hex digits that follow, so "\xa9"
    // joined to "A1;" would be read as one oversized escape.
    const struct {
        std::string raw;
        std::string cleaned;
    } cases[] = {
        {"", ""},
        {"?;", ""},
        {"?;?;?;", ""},
        {"?; \r\n?;\r\n", ""},
        {"?;FA014230000;", "FA014230000;"},
        {"?;\r\n ?;\tFA014230000;", "FA014230000;"},
        {" \r\n?;FA1;", "FA1;"},
        // Only the command's own line is its reply; of two, the newer.
        {"FA1;?;", "FA1;"},
        {"FA1;?;FA2;", "FA2;"},
        {"\r\nFA1;\r\n", "FA1;"},
        {"\v\f\x1c\x1d\x1e\x1f FA1; \x1f\x1e\x1d\x1c\f\v", "FA1;"},
        {"\xff\x80"
         "F\xc3\xa9"
         "A1;\xfe\r\n",
         "FA1;"},
        {"\x80\r\x81?;\x82"
         "FA1;",
         "FA1;"},
        {"FA1;FA2;", "FA2;"},
        {"FB2;FA1;", "FA1;"},
    };
    for (const auto& c : cases) {
        answer_next_write(c.raw);
        EXPECT_EQ(cat.query("FA"), c.cleaned) << quoted_reply(c.raw);
        // Stops the test here if the hook never ran, since back() on an empty vector is undefined.
        ASSERT_FALSE(hook_calls().empty());
        // The hook gets the command with its terminator and the reply after cleaning, not the raw
        // bytes.
        EXPECT_EQ(hook_calls().back(), (Exchange{"FA;", c.cleaned}));
    }

    // Without a reply of its own, the query gives nothing, and the traffic log shows what
    // came instead (after every try of the read's wait).
    const std::pair<std::string, std::string> unanswered[] = {{"?", "?"}, {";?;", ";?;"},
                                                              {"FB2;", "FB2;"}};
    for (const auto& [raw, logged] : unanswered) {
        answer_next_write(raw);
        EXPECT_EQ(cat.query("FA"), "") << quoted_reply(raw);
        EXPECT_EQ(hook_calls().back(), (Exchange{"FA;", logged}));
    }
    // One hook call per query, however often the read was tried: 15 cleaned cases and 3 unanswered
    // ones make 18.
    EXPECT_EQ(hook_calls().size(), std::size(cases) + std::size(unanswered));
}

TEST_F(LinkTest, SilentRadioGivesEmptyReplyThatTheParserRejectsQuoted) {
    // Silence is not an error for query itself. The caller learns of it from the parser, whose
    // message quotes the reply so that an empty one is visible as ''.
    const std::string reply = cat.query("FA");
    EXPECT_EQ(reply, "");
    EXPECT_EQ(hook_calls(), (std::vector<Exchange>{{"FA;", ""}}));
    try {
        YaesuCAT::parse_int_suffix(reply, "FA");
        ADD_FAILURE() << "parsed an empty reply";
    } catch (const UnexpectedReplyError& e) {
        EXPECT_STREQ(e.what(), "Unexpected reply for FA: ''");
    }
}

TEST_F(LinkTest, WriteOnlyReadsNothingAndHooksAnEmptyReply) {
    script->reply("PS0;", "garbage;");  // must not be read as a reply
    cat.write_only("MX1");
    cat.power_off();
    EXPECT_EQ(script->events_snapshot(),
              (Events{"discard_input", "write MX1;", "discard_input", "write PS0;"}));
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_EQ(hook_calls(), (std::vector<Exchange>{{"MX1;", ""}, {"PS0;", ""}}));
    // With its second argument false, query behaves like write_only and returns an empty string.
    EXPECT_EQ(cat.query("MX", false), "");
}

TEST_F(LinkTest, GetIdReturnsTheIdentityOrTheReplyUnchanged) {
    const struct {
        std::string raw;
        std::string id;
    } cases[] = {
        {"ID0761;", "0761"}, {"", ""},         {"ID0761", "ID0761"}, {"?;ID0761;\r\n", "0761"},
        {"ID;", ""},         {"XX1;", ""},     {"?;", ""},  // another command's line is no identity
    };
    // A well-formed line loses its prefix and terminator, so "ID0761;" gives "0761". Without the
    // terminator, "ID0761" comes back whole.
    for (const auto& c : cases) {
        answer_next_write(c.raw);
        EXPECT_EQ(cat.get_id(), c.id) << c.raw;
    }
    // Every try of the probe reads at the default delay.
    const auto writes = script->writes_snapshot();
    for (const auto& write : writes) EXPECT_EQ(write, "ID;");
    const auto sleeps = clock->sleeps();
    // Counts the default pauses instead of comparing the whole list, so pauses of another length
    // between tries do not matter. One per write means each try waited the normal time.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), YaesuCAT::DEFAULT_DELAY),
              static_cast<long>(writes.size()));
}

TEST_F(LinkTest, HookChangesTakeEffectFromTheNextExchange) {
    cat.query("FA");
    // A null callback switches the hook off, so the FB exchange is missing from the recorded calls
    // below.
    cat.set_cat_log_callback(nullptr);
    cat.query("FB");
    int second = 0;
    cat.set_cat_log_callback([&](const std::string&, const std::string&) { ++second; });
    cat.write_only("PS0");
    EXPECT_EQ(hook_calls(), (std::vector<Exchange>{{"FA;", ""}}));
    EXPECT_EQ(second, 1);
}

// --- write errors ---------------------------------------------------------------------

TEST_F(LinkTest, PermissionDeniedIsRetriedOnceAfterDiscardingBothSides) {
    // Just the first write fails. The link then empties both buffers, pauses 0.15 seconds and
    // writes again, after which the exchange goes on as usual.
    script->permission_denied_writes = 1;
    script->reply("FA;", "FA014230000;");
    EXPECT_EQ(cat.query("FA"), "FA014230000;");
    EXPECT_EQ(script->events_snapshot(),
              (Events{"discard_input", "write FA;", "discard_output", "discard_input",
                      sleep_event(0.15), "write FA;", sleep_event(0.06), "read"}));
    EXPECT_EQ(clock->sleeps(), (std::vector<double>{0.15, 0.06}));
    // The events list both attempts, whereas this list holds the single write that went through.
    EXPECT_EQ(script->writes_snapshot(), Events{"FA;"});
    EXPECT_EQ(hook_calls(), (std::vector<Exchange>{{"FA;", "FA014230000;"}}));
}

TEST_F(LinkTest, PermissionDeniedTwiceReachesTheCallerWithoutAHook) {
    // One failure more than the single retry can absorb. The second error goes straight to the
    // caller with no further discards or pauses, and the hook stays quiet because nothing was
    // sent.
    script->permission_denied_writes = 2;
    EXPECT_THROW(cat.write_only("PS0"), PermissionDeniedError);
    EXPECT_EQ(script->events_snapshot(),
              (Events{"discard_input", "write PS0;", "discard_output", "discard_input",
                      sleep_event(0.15), "write PS0;"}));
    EXPECT_TRUE(hook_calls().empty());
    EXPECT_TRUE(cat.is_connected());
}

TEST_F(LinkTest, OtherWriteErrorsAreNotRetriedAndLeaveTheLinkConnected) {
    // A time-out gets no recovery: the events end at the failed write, with no discards, pause or
    // second attempt.
    script->failing_writes = 1;
    try {
        cat.query("FA");
        ADD_FAILURE() << "query succeeded";
    } catch (const PermissionDeniedError&) {
        ADD_FAILURE() << "a time-out is not a permission error";
    } catch (const SerialError& e) {
        EXPECT_STREQ(e.what(), "Write timeout");
    }
    EXPECT_EQ(script->events_snapshot(), (Events{"discard_input", "write FA;"}));
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_TRUE(hook_calls().empty());

    // The next command goes out over the same port.
    script->reply("FA;", "FA014230000;");
    EXPECT_EQ(cat.query("FA"), "FA014230000;");
    EXPECT_EQ(script->closes, 0);
}

TEST_F(LinkTest, HungUpPortFailsEachExchangeButStaysOpenUntilDisconnect) {
    // The flag stays set, so both queries fail. A failing exchange does not close the port; that
    // is left to disconnect.
    script->hung_up = true;
    EXPECT_THROW(cat.query("FA"), SerialError);
    EXPECT_THROW(cat.query("FA"), SerialError);
    EXPECT_TRUE(cat.is_connected());
    EXPECT_EQ(script->closes, 0);
    EXPECT_TRUE(hook_calls().empty());
    cat.disconnect();
    EXPECT_EQ(script->closes, 1);
}

// --- parse_int_suffix -----------------------------------------------------------------

TEST(ParseIntSuffix, ReadsTheSignedNumberBetweenPrefixAndTerminator) {
    // The prefix may itself end in a digit: "AG0128;" without "AG0" and ";" leaves "128". Leading
    // zeros do not mean octal, blanks around the number are allowed, and the largest 64-bit value
    // still fits.
    const struct {
        std::string reply;
        std::string prefix;
        std::int64_t value;
    } cases[] = {
        {"FA014230000;", "FA", 14'230'000},
        {"FA1000000000;", "FA", 1'000'000'000},
        {"AG0128;", "AG0", 128},
        {"RT-0123;", "RT", -123},
        {"RT+0050;", "RT", 50},
        {"PC 050 ;", "PC", 50},
        {"PC\t-7\r;", "PC", -7},
        {"SM0000;", "SM0", 0},
        {"X9223372036854775807;", "X", 9'223'372'036'854'775'807},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YaesuCAT::parse_int_suffix(c.reply, c.prefix), c.value) << c.reply;
    }
}

TEST(ParseIntSuffix, WrongFormIsAnUnexpectedReply) {
    const struct {
        std::string reply;
        std::string prefix;
        std::string message;
    } cases[] = {
        {"", "FA", "Unexpected reply for FA: ''"},
        {"FB014230000;", "FA", "Unexpected reply for FA: 'FB014230000;'"},
        {"FA014230000", "FA", "Unexpected reply for FA: 'FA014230000'"},
        {"FA1;\r", "FA", "Unexpected reply for FA: 'FA1;\\r'"},
        {"F", "FA", "Unexpected reply for FA: 'F'"},
        {"AG1;", "AG0", "Unexpected reply for AG0: 'AG1;'"},
    };
    // A reply must start with the prefix and end with the terminator. In "FA1;\r" the last
    // character is the carriage return, so it is refused, and the message shows it escaped.
    for (const auto& c : cases) {
        try {
            YaesuCAT::parse_int_suffix(c.reply, c.prefix);
            ADD_FAILURE() << "accepted " << c.reply;
        } catch (const UnexpectedReplyError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ParseIntSuffix, UnreadableNumberIsANumberFormatError) {
    const struct {
        std::string reply;
        std::string prefix;
    } cases[] = {
        {"FA014230000;FA014230000;", "FA"},  // two answers in one read
        {"FA;", "FA"},                       // the prefix alone
        {"FA;", "FA;"},                      // terminator shared with the prefix
        {"FA   ;", "FA"},
        {"FA+;", "FA"},
        {"FA+-1;", "FA"},
        {"FA- 1;", "FA"},
        {"FA1 2;", "FA"},
        {"FA1_000;", "FA"},
        {"FA0x10;", "FA"},
        {"FA1.5;", "FA"},
        {"FA?;", "FA"},
        {"FA9223372036854775808;", "FA"},  // one past the largest integer
        {"FA-99999999999999999999;", "FA"},
    };
    // These replies pass the check of prefix and terminator, but what lies between is no number.
    // For "FA;" with prefix "FA;" one semicolon serves as both, so the text is shorter than prefix
    // plus terminator and nothing is left to cut out.
    for (const auto& c : cases) {
        try {
            YaesuCAT::parse_int_suffix(c.reply, c.prefix);
            ADD_FAILURE() << "accepted " << c.reply;
        } catch (const NumberFormatError& e) {
            // Pins down just the quoted reply, not the rest of the wording.
            EXPECT_NE(std::string(e.what()).find(quoted_reply(c.reply)), std::string::npos)
                << e.what();
        } catch (const std::exception& e) {
            // Catching every other exception here ties the failure to its case and lets the
            // remaining cases run.
            ADD_FAILURE() << "wrong error for " << c.reply << ": " << e.what();
        }
    }
}

// --- threads --------------------------------------------------------------------------

TEST_F(LinkTest, ConcurrentQueriesEachGetTheirOwnReplyAndOneHookCall) {
    // The radio echoes each command: a reply crossing over to another thread shows up
    // as a mismatch between what the hook saw sent and what it saw come back.
    script->responder = [](const std::string& written) { return written; };
    constexpr int threads = 4;
    constexpr int per_thread = 50;
    std::vector<std::thread> workers;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < threads; ++t) {
        // The thread number is copied because the loop changes it while the threads run.
        // Everything else is captured by reference and outlives them, thanks to the joins below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                // Each command is unique, such as "T2N17", so a reply that belongs to another
                // query cannot pass for the right one.
                const std::string command = "T" + std::to_string(t) + "N" + std::to_string(i);
                if (cat.query(command) != command + ";") ++mismatches;
            }
        });
    }
    for (auto& w : workers) w.join();

    EXPECT_EQ(mismatches.load(), 0);
    const auto calls = hook_calls();
    EXPECT_EQ(calls.size(), std::size_t{threads * per_thread});
    // Compares within each pair and not across the list, because hooks from different threads may
    // come in any order.
    for (const auto& [sent, reply] : calls) EXPECT_EQ(sent, reply);
    // 4 threads times 50 queries is 200 pauses, one each, so no query had to wait a second time.
    EXPECT_EQ(clock->sleeps().size(), std::size_t{threads * per_thread});
}

TEST_F(LinkTest, ConnectAndDisconnectNeverPullThePortFromUnderAnExchange) {
    script->responder = [](const std::string& written) { return written; };
    std::atomic<bool> running{true};
    std::thread user([&] {
        while (running.load()) {
            try {
                const std::string reply = cat.query("FA");
                // An exchange has to end with its own reply, an empty one, or the not-connected
                // error caught below. Any other exception would leave the thread function and end
                // the whole test program.
                EXPECT_TRUE(reply.empty() || reply == "FA;") << reply;
            } catch (const NotConnectedError&) {
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        cat.connect("COM1", 38400);
        cat.disconnect();
    }
    // Has to come before the join, since the loop in the other thread ends on nothing else.
    running.store(false);
    user.join();
    EXPECT_FALSE(cat.is_connected());
}

// A query's hook runs after the link is free again, so a hook that waits for the UI
// thread (which may itself be waiting for the link) does not deadlock them.
TEST_F(LinkTest, QueryHookRunsAfterTheLockIsReleased) {
    // Stands for the UI thread being busy: the poller's hook waits until it is free.
    std::mutex ui_mutex;
    std::condition_variable ui_changed;
    bool ui_busy = true;
    std::promise<void> hook_waiting;
    std::atomic<bool> hook_saw_ui_free{false};
    cat.set_cat_log_callback([&](const std::string& sent, const std::string&) {
        // The FA query below fires this hook too. It must return at once, as it would otherwise
        // wait for the UI thread it runs on, and a promise may be fulfilled just once.
        if (sent != "SM0;") return;
        hook_waiting.set_value();
        std::unique_lock<std::mutex> lock(ui_mutex);
        // Stores whether the UI became free in time. The ten-second limit turns a deadlock into a
        // failed test instead of a hang.
        hook_saw_ui_free.store(
            ui_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !ui_busy; }));
    });

    std::thread poller([&] { cat.query("SM0"); });
    // Makes sure the poller is inside its hook before the next query starts, so the two really
    // overlap.
    hook_waiting.get_future().wait();
    // The poller's hook is still waiting for the UI; the UI's own exchange runs anyway.
    script->reply("FA;", "FA014230000;");
    // If the hook held the link, this query would block until the hook gave up after ten seconds
    // with the UI still busy, and the last check would fail.
    EXPECT_EQ(cat.query("FA"), "FA014230000;");
    {
        // Changed under the mutex so that the waiting hook cannot miss it between testing the
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(ui_mutex);
        ui_busy = false;
    }
    ui_changed.notify_all();
    poller.join();
    EXPECT_TRUE(hook_saw_ui_free.load());
}

// A write-only command's hook runs while the link is still held, so the log shows
// writes in wire order; it therefore must never wait for another user of the link.
TEST_F(LinkTest, WriteOnlyHookRunsWhileTheLockIsHeld) {
    std::thread other;
    // Starts at the failing value, so the test passes only if the hook ran and found no second
    // write.
    bool other_wrote_during_hook = true;
    cat.set_cat_log_callback([&](const std::string& sent, const std::string&) {
        // The FA query calls this hook as well. Without the filter it would assign to a thread
        // object that is still running, which ends the program.
        if (sent != "PS0;") return;
        // Started here but joined after write_only returns. Joining inside the hook would
        // deadlock, because the new thread waits for the link this call still holds.
        other = std::thread([&] { cat.query("FA"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // PS0 is already in the list, so a size above 1 would mean FA got onto the wire while the
        // hook was running.
        other_wrote_during_hook = script->writes_snapshot().size() > 1;
    });
    cat.write_only("PS0");
    other.join();
    EXPECT_FALSE(other_wrote_during_hook);
    // The waiting query was held back, not lost: it goes out once write_only lets go of the link.
    EXPECT_EQ(script->writes_snapshot(), (Events{"PS0;", "FA;"}));
}

}  // namespace
}  // namespace tidewell::testing
