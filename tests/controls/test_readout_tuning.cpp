// Tuning on the VFO frequency readouts against the simulated radio: the wheel over each
// digit, the keyboard, a burst of notches, refused values and what a screen reader reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <future>

#include "app/frequency_readout.h"
#include "controls/live_panel.h"
#include "radio/frequency_steps.h"
#include "radio/radio_tables.h"
#include "quiet_window.h"

namespace tidewell::testing {
namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Keeps the radio's worker on one exchange of the operator's until it goes out of scope,
// so whatever the window asks for meanwhile waits behind it.
class RadioBusy {
  public:
    explicit RadioBusy(AppHarness& h) {
        h.app()._submit_operator_unit([gate = _release.get_future().share()](YaesuCAT&) {
            gate.wait();
        }, [] {});
    }
    ~RadioBusy() { _release.set_value(); }

  private:
    std::promise<void> _release;
};

class ReadoutTuningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w.h.show_active();
        w.h.app()._refresh_all();
        ASSERT_TRUE(w.h.settle_actions());
        selected = w.h.widget<FrequencyReadout>("selectedFrequency");
        unselected = w.h.widget<FrequencyReadout>("unselectedFrequency");
        ASSERT_TRUE(selected && unselected);
        ASSERT_EQ(selected->full_text().toStdString(), "7.200000");
        w.h.radio().clear_received();
    }

    // One notch (or `delta`) of the wheel over the digit of `exponent`, delivered to the
    // window as the system delivers it.
    void turn(FrequencyReadout* readout, int exponent, int delta = 120) {
        TidewellApp& app = w.h.app();
        const QRect digit = readout->digit_rect(exponent);
        ASSERT_FALSE(digit.isEmpty()) << "digit " << exponent << " is not shown";
        const QPoint at = readout->mapTo(&app, digit.center());
        QWheelEvent wheel(at, app.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(app.windowHandle(), &wheel);
    }
    void press(int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(selected, &event);
    }
    void type(const char* typed) {
        for (const char* c = typed; *c; ++c) press(0, QString(QChar(*c)));
    }
    // The frequency writes the radio received, in order.
    std::vector<std::string> frequency_writes() {
        std::vector<std::string> out;
        for (const auto& c : w.h.radio().received()) {
            if ((starts_with(c, "FA") || starts_with(c, "FB")) && c.size() > 3) out.push_back(c);
        }
        return out;
    }
    bool radio_at(int vfo, std::int64_t hz) {
        return w.h.pump_until([&] { return w.h.radio().state().hz[vfo] == hz; }, 4000);
    }
    std::string shown() const { return selected->full_text().toStdString(); }

    QuietWindow w;
    FrequencyReadout* selected = nullptr;
    FrequencyReadout* unselected = nullptr;
};

TEST_F(ReadoutTuningTest, TheWheelOverEachDigitStepsByThatDigit) {
    // From 7.200000 up by each digit in turn, then down by the tens of megahertz.
    std::int64_t hz = 7'200'000;
    for (int exponent = 0; exponent <= 6; ++exponent) {
        SCOPED_TRACE(exponent);
        turn(selected, exponent);
        EXPECT_EQ(selected->step_exponent(), exponent);
        EXPECT_EQ(selected->marked_exponent(), exponent) << "the digit under the pointer";
        hz = stepped_frequency(hz, exponent, 1);
        ASSERT_TRUE(radio_at(VFO_A, hz));
        EXPECT_EQ(shown(), hz_to_mhz_string(hz));
    }
    turn(selected, 6, 3 * 120);  // three notches at once: 11.311111
    ASSERT_TRUE(radio_at(VFO_A, 11'311'111));
    turn(selected, 7, -120);
    ASSERT_TRUE(radio_at(VFO_A, 1'311'111));
    EXPECT_EQ(frequency_writes(),
              (std::vector<std::string>{"FA007200001;", "FA007200011;", "FA007200111;",
                                        "FA007201111;", "FA007211111;", "FA007311111;",
                                        "FA008311111;", "FA011311111;", "FA001311111;"}));
    EXPECT_TRUE(w.h.dialogs().shown().empty());
}

TEST_F(ReadoutTuningTest, TheUnselectedReadoutTunesItsOwnVfo) {
    const std::int64_t start = w.h.radio().state().hz[VFO_B];
    turn(unselected, 3);
    ASSERT_TRUE(radio_at(VFO_B, start + 1'000));
    EXPECT_EQ(w.h.radio().state().hz[VFO_A], 7'200'000);
    const auto writes = frequency_writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(starts_with(writes[0], "FB"));
}

TEST_F(ReadoutTuningTest, TheKeyboardStepsMovesTheMarkAndTypesAFrequency) {
    selected->setFocus();
    EXPECT_EQ(selected->marked_exponent(), 3) << "1 kHz until another digit is picked";
    press(Qt::Key_Up);
    ASSERT_TRUE(radio_at(VFO_A, 7'201'000));
    press(Qt::Key_Left);
    press(Qt::Key_Down);
    ASSERT_TRUE(radio_at(VFO_A, 7'191'000));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(selected->step_exponent(), 2);

    type("14.074");
    EXPECT_TRUE(selected->typing());
    EXPECT_EQ(selected->typed_text().toStdString(), "14.074");
    press(Qt::Key_Backspace);
    type("5");
    press(Qt::Key_Return);
    EXPECT_FALSE(selected->typing());
    ASSERT_TRUE(radio_at(VFO_A, 14'075'000));

    // Escape drops what was typed and sends nothing; a second one leaves the readout.
    const auto before = frequency_writes();
    type("21");
    press(Qt::Key_Escape);
    EXPECT_FALSE(selected->typing());
    EXPECT_TRUE(selected->hasFocus());
    press(Qt::Key_Escape);
    EXPECT_FALSE(selected->hasFocus());
    w.h.pump_for(100);
    EXPECT_EQ(frequency_writes(), before);
    EXPECT_EQ(shown(), "14.075000");
}

// Notches come faster than the radio takes frequencies: the latest value wins, none is
// written after it, and the readout shows it from the first notch to the radio's answer.
TEST_F(ReadoutTuningTest, ABurstOfNotchesSendsTheLatestValueAndTheReadoutHoldsIt) {
    LivePanel* live = w.h.app().panel<LivePanel>();
    ASSERT_TRUE(live);
    {
        // The radio's worker is busy with an earlier exchange for the whole burst, as
        // it is when notches outrun the link; without that, a fast worker could take
        // every notch on its own and the test would depend on the machine's speed.
        RadioBusy busy(w.h);
        for (int i = 0; i < 40; ++i) turn(selected, 2);  // no event handled in between
    }
    EXPECT_EQ(shown(), "7.204000");
    EXPECT_TRUE(live->selected_tuner().holding());
    // A reading from before the burst must not take the readout back.
    live->selected_tuner().show_radio(7'200'000, false);
    EXPECT_EQ(shown(), "7.204000");

    ASSERT_TRUE(radio_at(VFO_A, 7'204'000));
    ASSERT_TRUE(w.h.pump_until([&] { return !live->selected_tuner().holding(); }, 4000));
    EXPECT_EQ(shown(), "7.204000");
    w.h.pump_for(300);
    EXPECT_EQ(frequency_writes(), std::vector<std::string>{"FA007204000;"});

    // The radio's next reading confirms it.
    w.h.app()._refresh_all();
    ASSERT_TRUE(w.h.settle_actions());
    EXPECT_EQ(shown(), "7.204000");
}

TEST_F(ReadoutTuningTest, AFailedWriteIsLoggedAndTheReadoutShowsTheRadioAgain) {
    w.h.radio().refuse_writes(2);  // the write and its one retry
    turn(selected, 3);
    ASSERT_TRUE(w.h.wait_logged_prefix("Tune error: "));
    w.h.pump_until([&] { return shown() == "7.200000"; }, 2000);
    EXPECT_EQ(shown(), "7.200000");
    EXPECT_EQ(w.h.radio().state().hz[VFO_A], 7'200'000);
    EXPECT_TRUE(w.h.dialogs().shown().empty()) << "a wheel turn never raises a dialog";
}

TEST_F(ReadoutTuningTest, ValuesOutsideTheRadioAreRefusedAndNothingIsSent) {
    const struct {
        const char* what;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"typed above the range", [&] { selected->setFocus(); type("80"); press(Qt::Key_Enter); },
         "Frequency out of range: 80.000000 MHz"},
        {"typed below the range", [&] { selected->setFocus(); type("0.02"); press(Qt::Key_Enter); },
         "Frequency out of range: 0.020000 MHz"},
        {"typed nonsense", [&] { selected->setFocus(); type("1.2.3"); press(Qt::Key_Enter); },
         "Frequency not understood: \"1.2.3\""},
        {"spun below the range", [&] { turn(selected, 6, -8 * 120); },
         "Frequency out of range: -0.800000 MHz"},
        {"spun above the range", [&] { turn(selected, 6, 68 * 120); },
         "Frequency out of range: 75.200000 MHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t mark = w.h.log_messages().size();
        c.act();
        w.h.pump_for(100);
        bool told = false;
        for (const auto& line : w.h.messages_since(mark)) told = told || starts_with(line, c.message);
        EXPECT_TRUE(told) << "expected a line starting " << c.message;
        EXPECT_EQ(shown(), "7.200000");
    }
    EXPECT_TRUE(frequency_writes().empty());
    EXPECT_TRUE(w.h.dialogs().shown().empty());
}

TEST_F(ReadoutTuningTest, AScreenReaderReadsTheFrequencyAsTheRadioChangesIt) {
    QAccessibleInterface* readout = QAccessible::queryAccessibleInterface(selected);
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->text(QAccessible::Name).toStdString(), "Selected VFO frequency");
    EXPECT_EQ(readout->text(QAccessible::Value).toStdString(), "7.200000 MHz");
    QAccessibleValueInterface* value = readout->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toLongLong(), 7'200'000);

    w.radio_does("FA014074000;");  // the operator turns the radio's own knob
    w.h.app()._refresh_all();
    ASSERT_TRUE(w.h.settle_actions());
    EXPECT_EQ(readout->text(QAccessible::Value).toStdString(), "14.074000 MHz");
    EXPECT_EQ(value->currentValue().toLongLong(), 14'074'000);

    // Setting the value tunes the radio, as typing it would.
    value->setCurrentValue(qlonglong(14'075'000));
    ASSERT_TRUE(radio_at(VFO_A, 14'075'000));
}

}  // namespace
}  // namespace tidewell::testing
