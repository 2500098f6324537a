// A meter panel on its own, offscreen: a small AppContext that hosts the panel's section
// in a plain widget and lets the test set the wall clock. No radio is involved; the
// display steps are called the way snapshot application and the S-meter poller call them.
#pragma once

#include <QApplication>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/style.h"
#include "cat/clock.h"
#include "cat/yaesu_cat.h"

namespace tidewell::testing {

// One QApplication for the whole test program, offscreen, with the window's style as main()
// sets it. Never destroyed, like the window tests' own.
inline QApplication& meter_test_app() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tidewell_meters_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    apply_tidewell_style(*app);
    return *app;
}

class NoDialogs : public Dialogs {
  public:
    void warning(const std::string&, const std::string&) override {}
    void error(const std::string&, const std::string&) override {}
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
};

class FakeAppContext : public AppContext {
  public:
    FakeAppContext() : _clock(std::make_shared<VirtualClock>()), _cat(nullptr, _clock) {
        meter_test_app();
        host = std::make_unique<QWidget>();
        host->resize(700, 400);
        _column = new QVBoxLayout(host.get());
    }

    double now = 1'700'000'000.0;  // wall-clock seconds the panel sees
    std::unique_ptr<QWidget> host;
    std::vector<std::string> log_lines;

    YaesuCAT& cat() override { return _cat; }
    AppVars& vars() override { return _vars; }
    Dialogs& dialogs() override { return _dialogs; }
    Clock& clock() override { return *_clock; }
    double wall_time() override { return now; }
    void _log(const std::string& message, const std::string& = "INFO") override {
        log_lines.push_back(message);
    }
    bool _require_connection() override { return false; }
    void _refresh_all(bool = false) override {}
    bool _act(ActionWork, Refresh, ActionFinish, RecordPatch) override { return false; }
    void _submit_operator_unit(ActionWork, std::function<void()> done) override {
        if (done) done();
    }
    std::uint64_t _lay_write(const RecordPatch&) override { return 0; }
    void _run_job_step(ActionWork) override {}
    TargetActions& target_actions() override { return target; }
    NoTargetSection target;
    ScanBoard& scan_board() override { return board; }
    ScanBoard board;
    RecordFeed& record_feed() override { return feed; }
    RecordFeed feed;
    void _show_refresh(const Snapshot&, bool = false) override {}
    void _unkey(std::string) override {}
    DisplayFeeds& display_feeds() override { return feeds; }
    DisplayFeeds feeds;
    void post(std::function<void()> closure) override { closure(); }
    AfterId after(int, std::function<void()>) override { return 0; }
    void cancel_after(AfterId) override {}
    QGroupBox* _section(QWidget* parent, const QString& title) override {
        return new QGroupBox(title, parent);
    }
    void place_section(Column, int, QWidget* section, bool) override {
        _column->addWidget(section);
    }
    QWidget* canvas_frame() const override { return host.get(); }

  private:
    std::shared_ptr<VirtualClock> _clock;
    YaesuCAT _cat;
    AppVars _vars;
    NoDialogs _dialogs;
    QVBoxLayout* _column = nullptr;
};

}  // namespace tidewell::testing
