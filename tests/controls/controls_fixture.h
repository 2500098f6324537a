// Helpers for driving the operator-control sections of the real window: what the UI
// thread itself sent to the radio (the pollers' traffic left out) with clock times, and
// the connected or disconnected window to start from.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QVariant>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"

namespace tidewell::testing {

// Every exchange the operator's actions make from attach() on (on the calling UI thread,
// or as the operator's work on the station), with the clock time at which it finished.
// The station's polls and other workers' exchanges are not recorded.
class UiTraffic {
  public:
    struct Entry {
        double at;
        std::string command;
    };

    void attach(TidewellApp& app, Clock& clock) {
        auto state = _state;
        const auto ui_thread = std::this_thread::get_id();
        app.cat().set_cat_log_callback(
            [state, ui_thread, &clock](const std::string& sent, const std::string&) {
                const bool operator_work =
                    LinkStation::current_work_class() == WorkClass::Operator;
                if (std::this_thread::get_id() != ui_thread && !operator_work) return;
                std::lock_guard lock(state->mutex);
                state->entries.push_back({clock.now(), sent});
            });
    }

    std::vector<Entry> entries() const {
        std::lock_guard lock(_state->mutex);
        return _state->entries;
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& entry : entries()) out.push_back(entry.command);
        return out;
    }
    // The first `n` commands (fewer if fewer were sent).
    std::vector<std::string> first(std::size_t n) const {
        auto all = commands();
        if (all.size() > n) all.resize(n);
        return all;
    }
    // Clock seconds between the i-th and the (i+1)-th exchange.
    double gap_after(std::size_t i) const {
        const auto all = entries();
        return i + 1 < all.size() ? all[i + 1].at - all[i].at : -1.0;
    }
    void clear() {
        std::lock_guard lock(_state->mutex);
        _state->entries.clear();
    }

  private:
    struct State {
        std::mutex mutex;
        std::vector<Entry> entries;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// A window connected to the simulated radio, pollers running, first snapshot applied.
class ConnectedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.start_and_settle();
        ASSERT_TRUE(h.app().cat().is_connected());
        ASSERT_TRUE(h.pump_until([&] { return h.vars().selected_freq_var.get() != "-"; }));
        // The initial readouts force the target fields; let them pass first.
        ASSERT_TRUE(h.wait_initial_readouts());
        h.dialogs().clear();
        traffic.attach(h.app(), h.clock());
    }

    template <typename W = QPushButton>
    W* find(const char* name) {
        W* widget = h.widget<W>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // What the operator's click would do: the button's own action, and its outcome.
    void click(const char* name) {
        if (auto* button = find(name)) button->click();
        h.settle_actions();
    }
    // Lets the pollers apply snapshots until `condition` holds.
    bool wait_for(const std::function<bool()>& condition) { return h.pump_until(condition, 8000); }
    // Messages logged from `mark` on (mark = log_messages().size() taken earlier).
    std::vector<std::string> logged_since(std::size_t mark) const { return h.messages_since(mark); }
    std::size_t log_mark() const { return h.log_messages().size(); }

    AppHarness h;
    UiTraffic traffic;
};

// A window with no port to connect to.
class DisconnectedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppOptions options;
        options.ports = {};
        h = std::make_unique<AppHarness>(options);
        h->start_and_settle();
        ASSERT_FALSE(h->app().cat().is_connected());
        h->dialogs().clear();
    }

    template <typename W = QPushButton>
    W* find(const char* name) {
        W* widget = h->widget<W>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* name) {
        if (auto* button = find(name)) button->click();
    }

    std::unique_ptr<AppHarness> h;
};

inline std::string variant_of(const QWidget* widget) {
    return widget ? widget->property("variant").toString().toStdString() : std::string("<none>");
}

}  // namespace tidewell::testing
