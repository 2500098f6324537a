// "Save CSV" and "Save PNG": new time-stamped files in the data folder, written whole or
// not at all, each with a log line naming the file or saying why not.
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include "activity/activity_fixture.h"
#include "files/csv.h"
#include "files/file_fixture.h"
#include "files/file_size_limit.h"

namespace tidewell::testing {
namespace {

QStringList activity_files(const QString& dir) {
    return QDir(dir).entryList({"band_activity_*"}, QDir::Files, QDir::Name);
}

// The file named by the newest log line that starts with `prefix`.
QString saved_path(AppHarness& h, const std::string& prefix) {
    const auto messages = h.log_messages();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->starts_with(prefix)) return QString::fromStdString(it->substr(prefix.size()));
    }
    return {};
}

TEST_F(ActivityTest, SavesTheBandAsCsvAndThePictureAsPng) {
    // Nothing heard on 40 m yet by the scanner or by hand: nothing to write.
    const QString dir = h.data_dir();
    ASSERT_TRUE(wait_for([&] { return h.vars().scan_band_var.get() == "40m"; }));
    h.vars().scan_band_var.set("80m");
    click("activitySaveCsvButton");
    EXPECT_TRUE(h.logged("Band activity: no readings on 80m to save yet."));
    EXPECT_TRUE(activity_files(dir).isEmpty());
    h.vars().scan_band_var.set("40m");

    scan_sweeps("7.140000", "7.160000", "1000", 1);
    click("activitySaveCsvButton");
    const QString csv = saved_path(h, "Band activity CSV saved: ");
    ASSERT_FALSE(csv.isEmpty());
    EXPECT_EQ(QFileInfo(csv).absolutePath(), QDir(dir).absolutePath());
    EXPECT_TRUE(QRegularExpression("^band_activity_40m_[0-9]{8}_[0-9]{6}\\.csv$")
                    .match(QFileInfo(csv).fileName())
                    .hasMatch())
        << csv.toStdString();
    const auto rows = read_csv_rows(csv);
    const BandActivity* band = store().band("40m");
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(rows.size(), 1 + band->scan_readings + band->manual.size());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "frequency_hz", "mode", "raw", "s_units",
                                                 "source"}));
    int station_rows = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 6u);
        if (rows[i][1] == "7150000" && rows[i][5] == "scan") {
            EXPECT_EQ(rows[i][2], "LSB");
            EXPECT_EQ(rows[i][3], "150");
            ++station_rows;
        }
    }
    EXPECT_GE(station_rows, 1);

    click("activitySavePngButton");
    const QString png = saved_path(h, "Band activity PNG saved: ");
    ASSERT_FALSE(png.isEmpty());
    const QImage picture(png);
    EXPECT_EQ(picture.size(), view().size());

    // Saved again within the same second: a second file, the first one kept.
    click("activitySaveCsvButton");
    EXPECT_NE(saved_path(h, "Band activity CSV saved: "), csv);
    EXPECT_TRUE(QFileInfo::exists(csv));
    EXPECT_EQ(activity_files(dir).size(), 3);
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST_F(ActivityTest, AFullDiskLeavesNoFileAndSaysWhy) {
    scan_sweeps("7.140000", "7.160000", "1000", 1);
    const auto before = names_in(h.data_dir().toStdString());
    {
        // Every write past 16 bytes fails, as on a full disk (the log file cannot take its
        // rows either; the lines still reach the screen).
        FileSizeLimit full(16);
        click("activitySaveCsvButton");
        click("activitySavePngButton");
        h.pump_for(300);
    }
    EXPECT_EQ(names_in(h.data_dir().toStdString()), before) << "no partial or temporary file";
    int errors = 0;
    for (const auto& line : h.screen_lines()) {
        for (const char* what : {"CSV", "PNG"}) {
            const std::string start = std::string("Error: band activity ") + what + " not saved: ";
            const auto at = line.find(start);
            if (at == std::string::npos) continue;
            ++errors;
            EXPECT_NE(line.find("File too large", at), std::string::npos) << line;
        }
    }
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(h.dialogs().shown().empty());
}

}  // namespace
}  // namespace tidewell::testing
