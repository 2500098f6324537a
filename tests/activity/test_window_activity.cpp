// The band activity section in the real window against the simulated radio: what a scan of
// 40 m keeps and draws, hovering, click-to-tune, readings by hand, and a band picked during a
// run.
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <algorithm>

#include "activity/activity_fixture.h"
#include "app/elided_widgets.h"
#include "sim/sim_receiver.h"

namespace tidewell::testing {
namespace {

constexpr std::int64_t FT8 = 7'074'000;  // the simulator's 40 m stations
constexpr std::int64_t NET = 7'150'000;

// Height in pixels of the bar drawn in column x of the plot: from its top (a green or red
// pixel of the latest sweep, or a paler one of the sweep before it) down to the base line.
// The dashed level lines cross the bars, so pixels are not counted one by one.
int bar_height(const QImage& image, const QRect& plot, int x) {
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        if (pixel == ActivityView::BAR_GREEN || pixel == ActivityView::BAR_RED ||
            pixel == ActivityView::BAR_EARLIER_GREEN || pixel == ActivityView::BAR_EARLIER_RED)
            return plot.bottom() - y + 1;
    }
    return 0;
}

// The middle of the tallest bar among the columns that `keep` allows.
double tallest_bar(const QImage& image, const QRect& plot, const std::function<bool(int)>& keep) {
    int best = -1;
    std::vector<int> columns;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        if (!keep(x)) continue;
        const int height = bar_height(image, plot, x);
        if (height > best) columns.clear();
        if (height >= best) {
            best = height;
            columns.push_back(x);
        }
    }
    // A bar spans the columns of its step; they stand side by side.
    return columns.empty() ? -1.0 : (columns.front() + columns.back()) / 2.0;
}

void save_picture(QWidget& widget, const char* name) {
    const QString path = QCoreApplication::applicationDirPath() + "/" + name;
    EXPECT_TRUE(widget.grab().save(path, "PNG")) << path.toStdString();
}

TEST_F(ActivityTest, AFortyMetreScanPeaksAtTheStationsInTheStoreAndThePicture) {
    // The window as the operator has it, with the receiver's usual noise and fading.
    h.app().showNormal();
    h.app().resize(1600, 980);
    h.radio().set_jitter(true);
    // 2 kHz steps land on both stations with half the steps of the usual 1 kHz.
    scan_sweeps("7.000000", "7.300000", "2000", 3);

    // Every step of a sweep is kept, in order; the strongest readings are the stations'.
    const BandActivity* band = store().band("40m");
    ASSERT_NE(band, nullptr);
    ASSERT_GE(band->sweeps.size(), 4u);
    const Sweep& sweep = band->sweeps[band->sweeps.size() - 2];  // the last complete one
    ASSERT_EQ(sweep.readings.size(), 151u);
    EXPECT_EQ(sweep.readings.front().hz, 7'000'000);
    EXPECT_EQ(sweep.readings.back().hz, 7'300'000);
    std::vector<ActivityReading> by_strength = sweep.readings;
    std::sort(by_strength.begin(), by_strength.end(),
              [](const auto& a, const auto& b) { return a.raw > b.raw; });
    const int net_raw = by_strength[0].raw;
    const int ft8_raw = by_strength[1].raw;
    EXPECT_EQ(by_strength[0].hz, NET);
    EXPECT_NEAR(net_raw, 150, Receiver::STATION_JITTER);
    EXPECT_EQ(by_strength[1].hz, FT8);
    EXPECT_NEAR(ft8_raw, 95, Receiver::STATION_JITTER);
    EXPECT_LE(by_strength[2].raw, Receiver::NOISE_FLOOR_RAW + Receiver::NOISE_JITTER)
        << "everything else is the floor";
    EXPECT_EQ(store().mode_name(sweep.readings[0].mode), "LSB");

    // The picture: the two tallest bars stand where the stations are, as high as their
    // readings on the meter's scale. The newest sweep has only begun, so these are the
    // paler bars of the sweep before it.
    const QImage image = view().grab().toImage();
    const QRect plot = view().spectrum_rect();
    ASSERT_GT(plot.width(), 500);
    const double tallest = tallest_bar(image, plot, [](int) { return true; });
    EXPECT_NEAR(tallest, expected_x(NET), 1.5);
    const double second =
        tallest_bar(image, plot, [&](int x) { return std::abs(x - tallest) > 8; });
    EXPECT_NEAR(second, expected_x(FT8), 1.5);
    EXPECT_NEAR(bar_height(image, plot, expected_x(NET)), net_raw * plot.height() / 255.0, 2);
    EXPECT_NEAR(bar_height(image, plot, expected_x(FT8)), ft8_raw * plot.height() / 255.0, 2);

    // The waterfall's second row (that same sweep) has the stations' colours at the same x.
    const QRect fall = view().waterfall_rect();
    const int row = fall.top() + view().row_height() + view().row_height() / 2;
    EXPECT_EQ(image.pixel(expected_x(NET), row) & 0xffffff, activity_colour(net_raw));
    EXPECT_EQ(image.pixel(expected_x(FT8), row) & 0xffffff, activity_colour(ft8_raw));
    EXPECT_LE(image.pixel(expected_x(7'250'000), row) & 0xffffff,
              activity_colour(Receiver::NOISE_FLOOR_RAW + Receiver::NOISE_JITTER));
    EXPECT_TRUE(h.dialogs().shown().empty());

    // Both columns stay whole at this size, the section included; pictures for a person.
    QWidget* section = h.widget<QWidget>("bandActivitySection");
    ASSERT_NE(section, nullptr);
    EXPECT_LE(section->mapTo(&h.app(), QPoint(section->width(), 0)).x(), h.app().width());
    h.widget<QScrollArea>("mainScroll")->ensureWidgetVisible(section);
    h.pump_for(200);
    save_picture(h.app(), "band_activity_window.png");
    save_picture(*section, "band_activity_section.png");
}

TEST_F(ActivityTest, HoverReadsAndClickTunesTheActiveVfoLikeSetFreq) {
    scan_sweeps("7.140000", "7.160000", "1000", 1);
    auto* readout = h.widget<ElidedLabel>("activityReadout");
    ASSERT_NE(readout, nullptr);
    const QPoint on_net(expected_x(NET), view().spectrum_rect().bottom() - 2);
    move_to(on_net);
    EXPECT_TRUE(readout->full_text().startsWith(QString::fromUtf8("7.150000 MHz  S9+10dB  (")))
        << readout->full_text().toStdString();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view(), &leave);
    EXPECT_FALSE(readout->full_text().startsWith("7.150000"));

    // The operator switches to VFO B (on 40 m too) and clicks the station: B goes there,
    // as Set Freq would send it, and the target fields follow the radio again.
    h.app().cat().write_only("FB007100000");
    h.app().cat().write_only("VS1");
    ASSERT_TRUE(wait_for([&] { return h.vars().active_vfo_var.get() == "B"; }));
    EXPECT_TRUE(wait_for([&] { return view().vfo_hz() == 7'100'000; })) << "the mark follows the radio";
    h.vars().target_locked = true;
    const std::int64_t vfo_a = h.radio().state().hz[VFO_A];
    const auto mark = log_mark();
    traffic.clear();
    press(on_net);
    EXPECT_EQ(h.radio().state().hz[VFO_B], NET);
    EXPECT_EQ(h.radio().state().hz[VFO_A], vfo_a);
    const auto sent = traffic.commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "FB007150000;");
    const auto lines = logged_since(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Set VFO B to 7.150000 MHz"), lines.end());
    EXPECT_FALSE(h.vars().target_locked);
    EXPECT_EQ(h.vars().target_freq_var.get(), "7.150000");

    // Where nothing was read, the click takes the frequency under the pointer, to 10 Hz.
    press(QPoint(expected_x(7'145'500), view().spectrum_rect().top() + 5));
    const std::int64_t tuned = h.radio().state().hz[VFO_B];
    EXPECT_GE(tuned, 7'145'000);
    EXPECT_LE(tuned, 7'146'000);
    EXPECT_EQ(tuned % 10, 0);
    EXPECT_TRUE(wait_for([&] { return view().vfo_hz() == tuned; }));
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(ActivityTest, ClickDuringARunTunesNothing) {
    start_scan("7.140000", "7.160000");
    ASSERT_TRUE(wait_for([&] { return sweeps("40m") >= 1; }));
    traffic.clear();
    press(QPoint(expected_x(7'145'000), view().spectrum_rect().center().y()));
    EXPECT_TRUE(traffic.commands().empty()) << traffic.commands().front();
    EXPECT_TRUE(h.logged("Band activity: stop the scanner to tune from the picture."));
    stop_scan();
}

TEST_F(ActivityTest, TuningByHandAddsReadingsMarkedAsSuch) {
    // Set Freq onto the net, a while there, then onto the FT8 station: one reading by hand
    // at each, at the station's strength, in the active VFO's mode.
    auto heard = [&](std::int64_t hz) {
        const BandActivity* band = store().band("40m");
        if (!band) return false;
        return std::any_of(band->manual.begin(), band->manual.end(),
                           [hz](const auto& reading) { return reading.hz == hz; });
    };
    h.vars().target_freq_var.set("7.150000");
    click("setFreq");
    ASSERT_TRUE(wait_for([&] { return heard(NET); }));
    h.vars().target_freq_var.set("7.074000");
    click("setFreq");
    ASSERT_TRUE(wait_for([&] { return heard(FT8); }));
    const BandActivity* band = store().band("40m");
    EXPECT_TRUE(band->sweeps.empty());
    // Each reading is the strength at its own frequency, though snapshots begun before a
    // tune arrive after it with the old frequency and the new signal.
    for (const auto& reading : band->manual) {
        SCOPED_TRACE(reading.hz);
        EXPECT_EQ(reading.source, ReadingSource::Manual);
        EXPECT_EQ(store().mode_name(reading.mode), "LSB");
        if (reading.hz == NET || reading.hz == FT8) {
            EXPECT_EQ(reading.raw, reading.hz == NET ? 150 : 95);
        } else {  // the floor (read with jitter before the test turned it off)
            EXPECT_LE(reading.raw, Receiver::NOISE_FLOOR_RAW + Receiver::NOISE_JITTER);
        }
    }
    // Sitting on a frequency adds nothing more.
    const std::size_t count = band->manual.size();
    h.pump_clock(3.0);
    EXPECT_EQ(store().band("40m")->manual.size(), count);
}

TEST_F(ActivityTest, ABandPickedDuringARunKeepsTheReadingsWithTheRunsBand) {
    start_scan("7.140000", "7.160000");
    ASSERT_TRUE(wait_for([&] { return store().band("40m") != nullptr; }));

    auto* band_combo = h.widget<QComboBox>("scanBandCombo");
    ASSERT_NE(band_combo, nullptr);
    band_combo->setCurrentText("20m");
    emit band_combo->activated(band_combo->currentIndex());
    EXPECT_EQ(view().band(), "20m");
    EXPECT_EQ(view().axis().lo_hz(), 14'000'000) << "an empty band shows its scan range";
    const std::size_t readings = store().band("40m")->scan_readings;
    ASSERT_TRUE(wait_for([&] { return store().band("40m")->scan_readings >= readings + 3; }));
    EXPECT_EQ(store().band("20m"), nullptr);
    auto* summary = h.widget<ElidedLabel>("activitySummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->full_text(), "20m: no readings");

    stop_scan();
    // Picking 40 m again shows the run's readings, on the run's range.
    band_combo->setCurrentText("40m");
    emit band_combo->activated(band_combo->currentIndex());
    EXPECT_EQ(view().band(), "40m");
    EXPECT_EQ(view().axis().lo_hz(), 7'140'000);
    EXPECT_TRUE(QRegularExpression("^40m: [0-9]+ sweeps?, [0-9]+ scan readings(, [0-9]+ by hand)?$")
                    .match(summary->full_text())
                    .hasMatch())
        << summary->full_text().toStdString();
}

}  // namespace
}  // namespace tidewell::testing
