// The "Memories (Favorites)" section in the real window: start-up load, the list lines,
// Save / Recall / Delete and the list stepping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/qt_path.h"
#include "controls/controls_fixture.h"

namespace tidewell::testing {
namespace {

std::string read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A window with no radio, optionally started over a memory file of its own.
class MemoriesWindow : public ::testing::Test {
  protected:
    void start(const std::string& memory_json = {}) {
        AppOptions options;
        options.ports = {};
        h = std::make_unique<AppHarness>(options);
        if (!memory_json.empty()) {
            QFile file(memory_path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(memory_json.c_str());
        }
        h->start_and_settle();
        list = h->widget<QListWidget>("memory_list");
        ASSERT_NE(list, nullptr);
    }
    QString memory_path() const { return h->data_dir() + "/rig_memories.json"; }
    std::string line(int row) const { return list->item(row)->text().toStdString(); }
    int selected_row() const {
        const auto items = list->selectedItems();
        return items.isEmpty() ? -1 : list->row(items.front());
    }
    void click(const char* name) {
        auto* button = h->widget<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    void type(const char* name, const char* text) {
        auto* edit = h->widget<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(QString::fromUtf8(text));
        emit edit->textEdited(edit->text());  // as typing does
    }
    void choose(const char* name, const char* text) {
        auto* combo = h->widget<QComboBox>(name);
        ASSERT_NE(combo, nullptr) << name;
        combo->setCurrentText(QString::fromUtf8(text));
    }

    std::unique_ptr<AppHarness> h;
    QListWidget* list = nullptr;
};

TEST_F(MemoriesWindow, FirstStartSeedsTheFileFromThePackage) {
    start();
    EXPECT_TRUE(h->logged_prefix("Memories loaded from: the package copy of rig_memories.json  ("));
    const std::string written = read_file(memory_path());
    ASSERT_FALSE(written.empty());
    EXPECT_NE(written.front(), '\n');
    EXPECT_EQ(written.back(), '}');
    ASSERT_EQ(list->count(), 30);
    EXPECT_EQ(line(29).substr(0, 3), "30:");
}

TEST_F(MemoriesWindow, FileBesideTheProgramFillsListAndForm) {
    start(R"({"7": {"name": "FT8", "freq": "14.074000"}, "31": {"name": "x"}})");
    EXPECT_TRUE(
        h->logged("Memories loaded from: " + memory_path().toStdString() + "  (1 named slots)"));
    EXPECT_EQ(line(6), " 7: 14.074000 20m USB/FIL1 \u2014 FT8");
    EXPECT_EQ(line(0), " 1: 14.000000 20m USB/FIL1 \u2014 (empty)");

    // Clicking a line loads that slot into the form.
    list->setCurrentRow(6);
    EXPECT_EQ(h->vars().memory_slot_var.get(), "7");
    EXPECT_EQ(h->widget<QLineEdit>("memoryNameEdit")->text().toStdString(), "FT8");
    EXPECT_EQ(h->widget<QLineEdit>("memoryFreqEdit")->text().toStdString(), "14.074000");
}

// With the mouse, as the operator does it: press and release on the line.
void click_line(QListWidget* list, int row) {
    QWidget* viewport = list->viewport();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

TEST_F(MemoriesWindow, ClickOnTheSelectedLineLoadsItAgain) {
    start(R"({"4": {"name": "Net", "freq": "7.150000", "band": "40m"}, "9": {"name": "DX"}})");
    list->resize(400, 300);
    click_line(list, 3);
    EXPECT_EQ(selected_row(), 3);
    EXPECT_EQ(h->vars().memory_slot_var.get(), "4");
    EXPECT_EQ(h->widget<QLineEdit>("memoryNameEdit")->text().toStdString(), "Net");

    // The Slot box now names slot 9 while the form still shows slot 4 and line 4 stays
    // highlighted; clicking that line makes slot 4 current again.
    choose("memorySlotCombo", "9");
    ASSERT_EQ(h->vars().memory_slot_var.get(), "9");
    click_line(list, 3);
    EXPECT_EQ(h->vars().memory_slot_var.get(), "4");
    type("memoryNameEdit", "Net 2");
    click("memorySaveBtn");
    EXPECT_TRUE(h->logged("Saved memory slot 4"));
    EXPECT_EQ(line(3), " 4: 7.150000 40m USB/FIL1 \u2014 Net 2");
    EXPECT_EQ(line(8), " 9: 14.000000 20m USB/FIL1 \u2014 DX");
}

TEST_F(MemoriesWindow, DamagedFileIsReportedAndTheWindowStillStarts) {
    start("{\"3\": {\"name\": 5}");
    EXPECT_TRUE(h->logged_prefix("Memory load error from " + memory_path().toStdString() + ": "));
    EXPECT_EQ(list->count(), 30);
}

TEST_F(MemoriesWindow, SaveTrimsAndSurvivesARestartDeleteRestoresDefaults) {
    start();
    h->vars().memory_slot_var.set("12");
    type("memoryNameEdit", "  Evening net  ");
    type("memoryFreqEdit", " 3.750000 ");
    choose("memoryBandCombo", "80m");
    choose("memoryModeCombo", "LSB");
    choose("memoryFilterCombo", "FIL3");
    click("memorySaveBtn");
    EXPECT_TRUE(h->logged("Saved memory slot 12"));
    EXPECT_EQ(line(11), "12: 3.750000 80m LSB/FIL3 \u2014 Evening net");
    EXPECT_NE(read_file(memory_path()).find("\"name\": \"Evening net\""), std::string::npos);

    // A name of blanks is stored empty.
    h->vars().memory_slot_var.set("13");
    type("memoryNameEdit", "   ");
    click("memorySaveBtn");
    EXPECT_EQ(line(12).substr(line(12).size() - 7), "(empty)");

    // The next start reads the file beside the program, not the package copy.
    const QString dir = h->data_dir();
    const std::string saved = read_file(memory_path());
    h->close();
    start(saved);
    EXPECT_EQ(line(11), "12: 3.750000 80m LSB/FIL3 \u2014 Evening net");

    h->vars().memory_slot_var.set("12");
    click("memoryDeleteBtn");
    EXPECT_TRUE(h->logged("Deleted memory slot 12"));
    EXPECT_EQ(line(11), "12: 14.000000 20m USB/FIL1 \u2014 (empty)");
    EXPECT_EQ(h->widget<QLineEdit>("memoryFreqEdit")->text().toStdString(), "14.000000");
    EXPECT_EQ(read_file(memory_path()).find("Evening net"), std::string::npos);
}

TEST_F(MemoriesWindow, ArrowsStepWithoutWrapping) {
    start();
    click("memoryNextBtn");  // nothing selected: slot 1
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(h->vars().memory_slot_var.get(), "1");
    click("memoryPrevBtn");  // stays at the top
    EXPECT_EQ(selected_row(), 0);
    click("memoryNextBtn");
    EXPECT_EQ(selected_row(), 1);
    EXPECT_EQ(h->vars().memory_slot_var.get(), "2");

    list->setCurrentRow(29);
    click("memoryNextBtn");  // stays at the bottom
    EXPECT_EQ(selected_row(), 29);
    EXPECT_EQ(h->vars().memory_slot_var.get(), "30");

    click("memorySaveBtn");  // rebuilding the list clears the selection
    EXPECT_EQ(selected_row(), -1);
    click("memoryPrevBtn");  // nothing selected: slot 1 again
    EXPECT_EQ(selected_row(), 0);
}

// The CSV files of these tests live beside the data folder, in the harness's own
// temporary folder.
std::filesystem::path csv_path(AppHarness& h, const char* name) {
    return to_fs_path(h.data_dir()) / name;
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Out to a spreadsheet's file and back in: every slot comes back, names with commas,
// quotes and accents included, and nothing changes before the operator says yes.
TEST_F(MemoriesWindow, ExportAndImportThroughTheButtonsKeepEverySlot) {
    start(R"({"3": {"name": "Net, \"Sunday\" Zürich", "band": "40m", "freq": "7.074000",)"
          R"( "mode": "DATA-U", "filter": "FIL2"}, "30": {"name": "Top", "freq": "28.500000",)"
          R"( "band": "10m"}})");
    const std::string line_3 = line(2);
    const auto file = csv_path(*h, "slots.csv");
    h->dialogs().choose_next(file);
    click("memoryExportBtn");
    EXPECT_TRUE(h->logged("Exported 30 memory slots to " + file.string()));
    const std::string exported = read_bytes(file);
    EXPECT_EQ(exported.rfind("\xEF\xBB\xBFslot,name,frequency_hz,mode,band,filter\r\n", 0), 0u);
    EXPECT_NE(exported.find("3,\"Net, \"\"Sunday\"\" Zürich\",7074000,DATA-U,40m,FIL2\r\n"),
              std::string::npos);

    // The slots are changed in the window, then the file is read back.
    h->vars().memory_slot_var.set("3");
    click("memoryDeleteBtn");
    const std::string file_before = read_file(memory_path());

    // Refused first: nothing changes, not even the file.
    h->dialogs().choose_next(file);
    h->dialogs().answer_next(false);
    click("memoryImportBtn");
    ASSERT_EQ(h->dialogs().shown().back().kind, "question");
    EXPECT_NE(h->dialogs().shown().back().text.find("Import 30 memory slots from "),
              std::string::npos);
    EXPECT_EQ(line(2), " 3: 14.000000 20m USB/FIL1 \u2014 (empty)");
    EXPECT_EQ(read_file(memory_path()), file_before);
    EXPECT_TRUE(h->logged("Memory import from " + file.string() + " cancelled; nothing changed."));

    h->dialogs().choose_next(file);
    h->dialogs().answer_next(true);
    click("memoryImportBtn");
    EXPECT_TRUE(h->logged("Imported 30 memory slots from " + file.string()));
    EXPECT_EQ(line(2), line_3);
    EXPECT_EQ(line(29), "30: 28.500000 10m USB/FIL1 \u2014 Top");
    EXPECT_NE(read_file(memory_path()).find("Sunday"), std::string::npos);
    // The chooser starts where the last file was.
    EXPECT_EQ(h->dialogs().shown().back().kind, "question");
    EXPECT_EQ((h->dialogs().shown().end() - 2)->text, file.parent_path().string());
}

// Rows that cannot be taken are listed with their line and reason; the rest replace only
// their own slots once the operator agrees.
TEST_F(MemoriesWindow, ImportListsTheRefusedRowsAndTakesTheRestOnlyWhenConfirmed) {
    start(R"({"9": {"name": "Keep me", "freq": "3.573000", "band": "80m"}})");
    const auto file = csv_path(*h, "edited.csv");
    write_bytes(file,
                "slot,name,frequency_hz,mode,band,filter\n"
                "5,Five,14074000,usb,,fil1\n"
                "31,Too far,7074000,LSB,40m,FIL1\n"
                "6,Odd mode,7074000,WIDE,40m,FIL1\n");
    h->dialogs().choose_next(file);
    h->dialogs().answer_next(true);
    click("memoryImportBtn");
    const std::string question = h->dialogs().shown().back().text;
    EXPECT_NE(question.find("Replaced: slot 5."), std::string::npos) << question;
    EXPECT_NE(question.find("\nLine 3: "), std::string::npos) << question;
    EXPECT_NE(question.find("\nLine 4: "), std::string::npos) << question;
    EXPECT_TRUE(h->logged_prefix("Memory import: line 3 refused: "));
    EXPECT_TRUE(h->logged("Imported 1 memory slot from " + file.string() +
                          " (2 refused rows left out)"));
    EXPECT_EQ(line(4), " 5: 14.074000 20m USB/FIL1 \u2014 Five");
    EXPECT_EQ(line(5), " 6: 14.000000 20m USB/FIL1 \u2014 (empty)");
    EXPECT_EQ(line(8), " 9: 3.573000 80m USB/FIL1 \u2014 Keep me");
}

// Bad files and a cancelled chooser: a clear message where there is something to say,
// and the slots and their file exactly as they were.
TEST_F(MemoriesWindow, ImportOfABadFileChangesNothing) {
    start(R"({"2": {"name": "Two"}})");
    const auto folder = csv_path(*h, "a folder");
    std::filesystem::create_directory(folder);
    const struct {
        const char* name;
        std::string bytes;  // none: the file is not created
        const char* kind;   // the dialog shown after the chooser, or "" for none
        const char* says;
    } cases[] = {
        {"cancelled", "", "", ""},
        {"empty.csv", "", "error", "The file is empty."},
        {"binary.csv", std::string("PK\x03\x04\0\0\x14", 7), "error", "NUL bytes"},
        {"missing.csv", "-", "error", "cannot be opened"},
        {"a folder", "-", "error", "The file"},
        {"31 slots.csv", "slot,frequency_hz,mode,filter\n31,7074000,LSB,FIL1\n", "warning",
         "Line 2: "},
        {"twice.csv", "slot,frequency_hz,mode,filter\n2,7074000,LSB,FIL1\n2,7000000,CW,FIL1\n",
         "warning", "Line 3: "},
    };
    const std::string file_before = read_file(memory_path());
    const std::string line_2 = line(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->dialogs().clear();
        const auto file = csv_path(*h, c.name);
        if (std::string(c.name) != "cancelled") {
            if (c.bytes != "-") write_bytes(file, c.bytes);
            h->dialogs().choose_next(file);
        }
        click("memoryImportBtn");
        const auto shown = h->dialogs().shown();
        ASSERT_EQ(shown.size(), std::string(c.kind).empty() ? 1u : 2u);
        EXPECT_EQ(shown.front().kind, "open file");
        if (shown.size() == 2) {
            EXPECT_EQ(shown.back().kind, c.kind);
            EXPECT_NE(shown.back().text.find(c.says), std::string::npos) << shown.back().text;
        }
        EXPECT_EQ(line(1), line_2);
        EXPECT_EQ(read_file(memory_path()), file_before);
    }
}

// A memory file that cannot be replaced leaves the window's slots as the file has them.
TEST_F(MemoriesWindow, ImportThatCannotWriteTheMemoryFileKeepsTheSlots) {
    start(R"({"2": {"name": "Two"}})");
    const auto file = csv_path(*h, "one.csv");
    write_bytes(file, "slot,frequency_hz,mode,filter\n2,7074000,LSB,FIL1\n");
    // A folder where the file should be cannot be replaced by a file, even by root.
    const auto memory = to_fs_path(memory_path());
    std::filesystem::remove(memory);
    std::filesystem::create_directory(memory);
    h->dialogs().choose_next(file);
    h->dialogs().answer_next(true);
    click("memoryImportBtn");
    EXPECT_TRUE(h->logged_prefix("Error: memories not imported: "));
    EXPECT_EQ(h->dialogs().shown().back().title, "Import failed");
    EXPECT_EQ(line(1), " 2: 14.000000 20m USB/FIL1 \u2014 Two");
}

TEST_F(MemoriesWindow, ExportToAFolderThatDoesNotExistSaysSo) {
    start();
    h->dialogs().choose_next(csv_path(*h, "no such folder") / "slots.csv");
    click("memoryExportBtn");
    EXPECT_TRUE(h->logged_prefix("Error: memories not exported: "));
    EXPECT_EQ(h->dialogs().shown().back().title, "Export failed");
}

TEST_F(MemoriesWindow, RecallWhileDisconnectedOnlyFillsTheTarget) {
    start(R"({"4": {"name": "CW", "band": "30m", "freq": "10.110000", "mode": "CW-U"}})");
    h->vars().memory_slot_var.set("4");
    type("memoryFreqEdit", "1.000000");  // the form is reloaded from the slot first
    click("memoryRecallBtn");
    EXPECT_EQ(h->vars().target_band_var.get(), "30m");
    EXPECT_EQ(h->vars().target_freq_var.get(), "10.110000");
    EXPECT_EQ(h->vars().target_mode_var.get(), "CW-U");
    EXPECT_TRUE(h->logged("Recalled memory slot 4"));
    EXPECT_TRUE(h->dialogs().shown().empty());
}

class MemoriesConnected : public ConnectedTest {};

TEST_F(MemoriesConnected, RecallSendsBandFrequencyAndModeThroughSetAll) {
    h.vars().active_vfo_var.get();
    h.vars().memory_slot_var.set("9");
    auto* freq = h.widget<QLineEdit>("memoryFreqEdit");
    freq->setText("21.074000");
    emit freq->textEdited(freq->text());
    h.widget<QComboBox>("memoryBandCombo")->setCurrentText("15m");
    h.widget<QComboBox>("memoryModeCombo")->setCurrentText("DATA-U");
    click("memorySaveBtn");
    traffic.clear();
    const std::size_t mark = log_mark();
    click("memoryRecallBtn");
    // The VFO is read before and after the band select, to see the band recall land.
    EXPECT_EQ(traffic.first(5),
              (std::vector<std::string>{"FA;", "BS07;", "FA;", "FA021074000;", "MD0C;"}));
    const auto lines = logged_since(mark);
    const auto at = [&](const std::string& m) {
        return std::find(lines.begin(), lines.end(), m) - lines.begin();
    };
    ASSERT_LT(at("Applied target band/frequency/mode"), static_cast<long>(lines.size()));
    EXPECT_LT(at("Applied target band/frequency/mode"), at("Recalled memory slot 9"));
}

}  // namespace
}  // namespace tidewell::testing
