// What the link does with a radio that is not perfect: replies late, "?;" to a read it
// would normally answer, levels refused in the present mode, lines of other commands in
// the reply, a band recall that takes its time.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"

namespace tidewell::testing {
namespace {

// A port whose radio answers each written command with bytes that arrive `delay` seconds
// of the clock later, so late replies can be placed exactly.
struct TimedRadio {
    struct Answer {
        double delay = 0.0;
        std::string bytes;
    };
    // By command without its ";"; called for every write.
    std::function<std::vector<Answer>(const std::string& command)> answer;
    std::vector<std::string> written;
    std::vector<std::pair<double, std::string>> on_the_way;  // (due, bytes)
    bool hung_up = false;
};

class TimedPort : public SerialPort {
  public:
    TimedPort(std::shared_ptr<TimedRadio> radio, std::shared_ptr<Clock> clock)
        : _radio(std::move(radio)), _clock(std::move(clock)) {}
    bool is_open() const override { return true; }
    void set_rts(bool) override {}
    void discard_input() override { _take(); }
    void discard_output() override {}
    void write_and_drain(std::string_view bytes) override {
        if (_radio->hung_up) throw SerialError("write failed: the device has hung up");
        std::string command(bytes);
        if (command.ends_with(';')) command.pop_back();
        _radio->written.push_back(command);
        if (!_radio->answer) return;
        for (const auto& a : _radio->answer(command)) {
            _radio->on_the_way.emplace_back(_clock->now() + a.delay, a.bytes);
        }
    }
    std::string read_available() override { return _take(); }
    void close() noexcept override {}

  private:
    std::string _take() {
        std::string out;
        auto& pending = _radio->on_the_way;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first <= _clock->now() + 1e-9) {
                out += it->second;
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    std::shared_ptr<TimedRadio> _radio;
    std::shared_ptr<Clock> _clock;
};

class Tolerance : public ::testing::Test {
  protected:
    Tolerance()
        : cat([this](const std::string&, int) { return std::make_unique<TimedPort>(radio, clock); },
              clock) {
        cat.connect("COM3", 38400);
        clock->clear_sleeps();
    }

    // Answers each command from a fixed table at once; commands not in it stay silent.
    void answer_from(std::map<std::string, std::vector<std::string>> script) {
        radio->answer = [script = std::move(script), count = std::map<std::string, std::size_t>()](
                            const std::string& command) mutable -> std::vector<TimedRadio::Answer> {
            const auto it = script.find(command);
            if (it == script.end() || it->second.empty()) return {};
            // One answer per try, the last one repeated.
            const std::size_t n = count[command]++;
            const auto& answers = it->second;
            return {{0.0, answers[std::min(n, answers.size() - 1)]}};
        };
    }

    std::vector<std::string> written() const { return radio->written; }

    std::shared_ptr<TimedRadio> radio = std::make_shared<TimedRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    YaesuCAT cat;
};

double total(const std::vector<double>& sleeps) {
    double sum = 0;
    for (double s : sleeps) sum += s;
    return sum;
}

TEST_F(Tolerance, AReplyStillOnItsWayAfterTheDelayIsAwaitedUpToTheReadTimeOut) {
    const struct {
        double late_s;
        bool answered;
    } cases[] = {{0.0, true}, {0.1, true}, {0.3, true}, {0.32, false}};
    for (const auto& c : cases) {
        radio->answer = [&](const std::string&) -> std::vector<TimedRadio::Answer> {
            return {{c.late_s, "FA007074000;"}};
        };
        clock->clear_sleeps();
        const YaesuCAT::Reply reply = cat.exchange("FA");
        EXPECT_EQ(reply.status == ReplyScan::Status::Answered, c.answered) << c.late_s;
        EXPECT_EQ(reply.late, c.answered && c.late_s > YaesuCAT::DEFAULT_DELAY) << c.late_s;
        // The delay always paces the exchange; the wait ends as soon as the reply is in.
        const auto sleeps = clock->sleeps();
        ASSERT_FALSE(sleeps.empty());
        EXPECT_DOUBLE_EQ(sleeps.front(), YaesuCAT::DEFAULT_DELAY);
        const double waited = total(sleeps);
        if (c.answered) {
            EXPECT_NEAR(waited, std::max(c.late_s, YaesuCAT::DEFAULT_DELAY), 0.011) << c.late_s;
        } else {
            EXPECT_NEAR(waited, YaesuCAT::DEFAULT_DELAY + YaesuCAT::READ_TIMEOUT_S, 0.011);
        }
    }
}

TEST_F(Tolerance, ASecondTryTakesTheAnswerTheFirstOneMissed) {
    // Answered past the first try's wait; the radio says nothing to the second command.
    int writes = 0;
    radio->answer = [&](const std::string&) -> std::vector<TimedRadio::Answer> {
        if (++writes > 1) return {};
        return {{0.4, "SQ0010;"}};
    };
    EXPECT_EQ(cat.get_sql(), 10);
    EXPECT_EQ(written(), (std::vector<std::string>{"SQ0", "SQ0"}));
}

TEST_F(Tolerance, AReadIsTriedAgainAfterARefusalOrSilenceAndSucceedsWhenTheRadioAnswers) {
    const struct {
        std::vector<std::string> answers;  // per try, the last repeated
        int tries;
    } cases[] = {
        {{"SQ0010;"}, 1},
        {{"?;", "SQ0010;"}, 2},
        {{"?;", "?;", "SQ0010;"}, 3},
        {{"", "", "SQ0010;"}, 3},
        {{"SQ0x1;", "SQ0010;"}, 2},  // a mangled reply of its own
        {{"SM0068;", "SQ0010;"}, 2},  // only another command's line came
    };
    for (const auto& c : cases) {
        radio->written.clear();
        answer_from({{"SQ0", c.answers}});
        clock->clear_sleeps();
        const auto before = cat.stats();
        EXPECT_EQ(cat.get_sql(), 10);
        EXPECT_EQ(written(), std::vector<std::string>(c.tries, "SQ0"));
        EXPECT_EQ(cat.stats().retries - before.retries, static_cast<std::uint64_t>(c.tries - 1));
        const auto sleeps = clock->sleeps();
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), YaesuCAT::RETRY_PAUSE_S), c.tries - 1);
    }
}

TEST_F(Tolerance, ARadioThatKeepsRefusingFailsTheReadAsRefusedAndIsThenAskedOnceUntilItAnswers) {
    answer_from({{"MG", {"?;"}}});
    try {
        cat.get_mic_gain();
        ADD_FAILURE() << "read a refused level";
    } catch (const RadioRefusedError& e) {
        EXPECT_STREQ(e.what(), "Unexpected reply for MG: ''");  // the read's usual message
    }
    EXPECT_EQ(written().size(), 3u);

    // Refused in the radio's present mode: trying again only costs time.
    radio->written.clear();
    EXPECT_THROW(cat.get_mic_gain(), RadioRefusedError);
    EXPECT_EQ(written().size(), 1u);

    // Once it answers, a later refusal gets every try again.
    answer_from({{"MG", {"MG040;"}}});
    EXPECT_EQ(cat.get_mic_gain(), 40);
    answer_from({{"MG", {"?;"}}});
    radio->written.clear();
    EXPECT_THROW(cat.get_mic_gain(), RadioRefusedError);
    EXPECT_EQ(written().size(), 3u);

    // A new link starts trusting every read again.
    cat.connect("COM3", 38400);
    radio->written.clear();
    EXPECT_THROW(cat.get_mic_gain(), RadioRefusedError);
    EXPECT_EQ(written().size(), 3u);
}

TEST_F(Tolerance, SilenceFailsWithTheUsualMessageAfterEveryTryAndLinkErrorsAreNotRetried) {
    try {
        cat.get_vfo_a();
        ADD_FAILURE() << "read from a silent radio";
    } catch (const RadioRefusedError&) {
        ADD_FAILURE() << "silence is not a refusal";
    } catch (const UnexpectedReplyError& e) {
        EXPECT_STREQ(e.what(), "Unexpected reply for FA: ''");
    }
    EXPECT_EQ(written().size(), 3u);
    EXPECT_EQ(cat.stats().unanswered, 3u);

    radio->written.clear();
    radio->hung_up = true;
    EXPECT_THROW(cat.get_vfo_a(), SerialError);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(cat.stats().retries, 2u);  // only the silent read's
}

TEST_F(Tolerance, ARefusedLevelKeepsItsLastValueInTheSnapshotWhileOtherRefusalsStillFailIt) {
    std::map<std::string, std::vector<std::string>> radio_answers = {
        {"TX", {"TX0;"}},   {"MX", {"MX0;"}},     {"VS", {"VS0;"}},     {"FA", {"FA007030000;"}},
        {"FB", {"FB014074000;"}}, {"MD0", {"MD03;"}}, {"MD1", {"MD12;"}}, {"ID", {"ID0761;"}},
        {"ST", {"ST0;"}},   {"AG0", {"AG0128;"}}, {"SQ0", {"SQ0010;"}}, {"RG0", {"RG0255;"}},
        {"PC", {"PC050;"}}, {"MG", {"MG040;"}},   {"FN", {"FN0;"}},     {"BY", {"BY0;"}},
        {"SM0", {"SM0042;"}}, {"NB0", {"NB00;"}}, {"NR0", {"NR00;"}},   {"CO00", {"CO000000;"}},
        {"PA0", {"PA01;"}},
    };
    // Before anything was read, a refused level has nothing to keep: 0.
    auto refusing = radio_answers;
    refusing["MG"] = {"?;"};
    answer_from(refusing);
    Snapshot snap = cat.status_snapshot();
    EXPECT_TRUE(snap.refused.mic_gain);
    EXPECT_EQ(snap.mic_gain, 0);

    answer_from(radio_answers);
    snap = cat.status_snapshot();
    EXPECT_FALSE(snap.refused.any());
    EXPECT_EQ(snap.mic_gain, 40);

    answer_from(refusing);
    snap = cat.status_snapshot();
    EXPECT_TRUE(snap.refused.mic_gain);
    EXPECT_EQ(snap.refused, (RefusedLevels{.mic_gain = true}));
    EXPECT_EQ(snap.mic_gain, 40);
    const Snapshot paced = cat.status_snapshot_slow();
    EXPECT_TRUE(paced.refused.mic_gain);
    EXPECT_EQ(paced.mic_gain, 40);

    // The VFO is not a level: a radio that keeps refusing it fails the snapshot.
    refusing["VS"] = {"?;"};
    answer_from(refusing);
    try {
        cat.status_snapshot();
        ADD_FAILURE() << "a snapshot without the active VFO";
    } catch (const UnexpectedReplyError& e) {
        EXPECT_STREQ(e.what(), "Unexpected VS reply: ''");
    }
}

TEST_F(Tolerance, ASettingTheRadioRefusesFailsOnceWithWhatWasSentAndAnAcceptedOneWaitsOnlyTheDelay) {
    answer_from({{"MG050", {"?;"}}, {"PC100", {"?;"}}});
    try {
        cat.set_mic_gain(50);
        ADD_FAILURE() << "a refused setting went unnoticed";
    } catch (const RadioRefusedError& e) {
        EXPECT_STREQ(e.what(), "The radio refused MG050; in its present mode.");
    }
    EXPECT_THROW(cat.set_power(100), RadioRefusedError);
    EXPECT_EQ(written(), (std::vector<std::string>{"MG050", "PC100"}));  // never tried again
    EXPECT_EQ(cat.stats().refused_sets, 2u);

    clock->clear_sleeps();
    EXPECT_NO_THROW(cat.set_power(25));
    EXPECT_EQ(clock->sleeps(), std::vector<double>{YaesuCAT::DEFAULT_DELAY});
}

TEST_F(Tolerance, ABandSelectWaitsForTheRecallToMoveTheVfoButNoLongerThanTheLimit) {
    const struct {
        double recall_s;  // after the "BS"; negative: the VFO never moves
        bool seen;
        int reads;
    } cases[] = {{0.0, true, 1}, {0.5, true, 4}, {-1, false, 4}};
    for (const auto& c : cases) {
        double sent_at = -1;
        radio->written.clear();
        radio->answer = [&](const std::string& command) -> std::vector<TimedRadio::Answer> {
            if (command.starts_with("BS")) sent_at = clock->now();
            if (command != "FB") return {};
            const bool moved = sent_at >= 0 && c.recall_s >= 0 && clock->now() >= sent_at + c.recall_s;
            return {{0.0, moved ? "FB014074000;" : "FB007074000;"}};
        };
        const auto recall = cat.set_band_and_await_recall("20m", "B", 0.15);
        EXPECT_EQ(recall.after_s.has_value(), c.seen) << c.recall_s;
        EXPECT_EQ(recall.reads, c.reads) << c.recall_s;
        if (recall.after_s) {
            EXPECT_GE(*recall.after_s, std::max(0.15, c.recall_s));
            EXPECT_LE(*recall.after_s, YaesuCAT::BAND_RECALL_LIMIT_S + YaesuCAT::DEFAULT_DELAY);
        }
        // One read before the select, then the reads that looked for the recall.
        const auto w = written();
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w[0], "FB");
        EXPECT_EQ(w[1], "BS05");
        EXPECT_EQ(w.size(), 2u + c.reads);
        EXPECT_LE(clock->now() - sent_at, YaesuCAT::BAND_RECALL_LIMIT_S + YaesuCAT::DEFAULT_DELAY + 1e-9);
    }
}

}  // namespace
}  // namespace tidewell::testing
