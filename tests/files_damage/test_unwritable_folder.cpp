// The window on a data folder that takes no writes: mounted read-only, full, or beyond
// the process's file-size limit. Everything still works on screen, each failed save says
// why, and the settings, memories and log on disk are exactly as they were (a log may
// only have gained whole rows), with no temporary file left behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <ostream>

#include "files/csv.h"
#include "files/log_time.h"
#include "files_damage/damage_fixture.h"

namespace tidewell::testing {
namespace {

// Makes a folder refuse writes once its files are in place, and undoes that.
class Blocker {
  public:
    virtual ~Blocker() = default;
    // Before the files are written. Returns why the case cannot run here, or "".
    virtual std::string prepare(const QString&) { return {}; }
    virtual std::string block() = 0;
    // Writes work again (the files are then read back).
    virtual void unblock() {}
    // The system's words for the failure, as the messages carry them.
    virtual std::string reason() const = 0;
};

// A small tmpfs over the folder, so the block stays inside this test's own folder.
class TmpfsBlocker : public Blocker {
  public:
    ~TmpfsBlocker() override {
        if (!_dir.empty()) ::umount2(_dir.c_str(), MNT_DETACH);
    }
    std::string prepare(const QString& dir) override {
        const std::string path = dir.toStdString();
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
            return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        _dir = path;
        return {};
    }

  protected:
    std::string _dir;
};

class ReadOnlyMount : public TmpfsBlocker {
  public:
    std::string block() override {
        if (::mount(nullptr, _dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("cannot remount read-only: ") + std::strerror(errno);
        return {};
    }
    std::string reason() const override { return "Read-only file system"; }
};

class FullDisk : public TmpfsBlocker {
  public:
    std::string block() override {
        // Fill every free block; what is left is too little for any new file's data.
        const std::string filler = _dir + "/filler.bin";
        FILE* out = std::fopen(filler.c_str(), "wb");
        if (!out) return "cannot create the filler";
        const std::string chunk(4096, 'x');
        while (std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size()) {
        }
        std::fclose(out);
        return {};
    }
    std::string reason() const override { return "No space left on device"; }
};

// No mount needed: every write past 16 bytes fails with EFBIG instead of a signal.
class FileSizeLimit : public Blocker {
  public:
    ~FileSizeLimit() override { unblock(); }
    std::string block() override {
        if (::getrlimit(RLIMIT_FSIZE, &_old) != 0) return "cannot read the file-size limit";
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = _old;
        small.rlim_cur = 16;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return "cannot set the file-size limit";
        _active = true;
        return {};
    }
    void unblock() override {
        if (!_active) return;
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _old_handler);
        _active = false;
    }
    std::string reason() const override { return "File too large"; }

  private:
    rlimit _old{};
    void (*_old_handler)(int) = SIG_DFL;
    bool _active = false;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<Blocker>()> make;
};
void PrintTo(const Kind& value, std::ostream* out) {
    *out << value.name;
}

const Kind kKinds[] = {
    {"ReadOnly", [] { return std::make_unique<ReadOnlyMount>(); }},
    {"Full", [] { return std::make_unique<FullDisk>(); }},
    {"FileSizeLimit", [] { return std::make_unique<FileSizeLimit>(); }},
};

// Every row in `text` is a whole row of three fields with a time stamp.
::testing::AssertionResult whole_rows(const std::string& text) {
    std::size_t at = 0;
    CsvReader reader([&](char* buffer, std::size_t capacity, std::error_code&) {
        const std::size_t n = std::min(capacity, text.size() - at);
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    });
    for (;;) {
        const auto status = reader.next();
        if (status == CsvReader::Status::End) break;
        if (status == CsvReader::Status::Error)
            return ::testing::AssertionFailure() << reader.failure_text();
        const auto fields = reader.fields();
        if (fields.size() != 3 || !parse_log_timestamp(fields[0]))
            return ::testing::AssertionFailure() << "a broken row in: " << text;
    }
    if (!text.empty() && !text.ends_with("\r\n"))
        return ::testing::AssertionFailure() << "a row cut short: " << text;
    return ::testing::AssertionSuccess();
}

class UnwritableFolder : public ::testing::TestWithParam<Kind> {};

TEST_P(UnwritableFolder, EveryFailedSaveSaysWhyAndNothingOnDiskChanges) {
    AppHarness h;  // the simulated radio is listed, so the window connects at start
    const std::unique_ptr<Blocker> blocker = GetParam().make();
    if (const std::string why = blocker->prepare(h.data_dir()); !why.empty()) GTEST_SKIP() << why;

    const std::string settings = good_settings_text();
    const std::string memories = good_memories_text();
    const std::string old_row = "2000-01-01 00:00:00,INFO,ancient\r\n";
    const std::string log = "timestamp_local,event,details\r\n" + old_row +
                            format_local_timestamp(std::time(nullptr)) + ",INFO,recent\r\n";
    const QString memory_path = h.data_dir() + "/rig_memories.json";
    ASSERT_TRUE(write_bytes(h.settings_path(), settings));
    ASSERT_TRUE(write_bytes(memory_path, memories));
    ASSERT_TRUE(write_bytes(h.log_path(), log));
    if (const std::string why = blocker->block(); !why.empty()) GTEST_SKIP() << why;
    const std::string reason = blocker->reason();

    h.start_and_settle();
    // The settings loaded, and the log area shows what the file could not take.
    EXPECT_EQ(h.vars().volume_var.get(), 61);
    EXPECT_TRUE(on_screen(h, "Log file: "));
    // Connecting saves the settings; the failure ends the attempt with the system's words.
    EXPECT_TRUE(on_screen(h, "Auto-connect failed (radio may be off or port busy): "));
    EXPECT_NE(screen_messages(h).size(), 0u);
    bool reason_shown = false;
    for (const auto& message : screen_messages(h))
        reason_shown |= message.find(reason) != std::string::npos;
    EXPECT_TRUE(reason_shown) << "no message names \"" << reason << "\"";
    EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");

    h.click("setDefaultsButton");
    EXPECT_TRUE(on_screen(h, "Error: settings not saved: "));
    h.vars().memory_slot_var.set("4");
    auto* name = h.widget<QLineEdit>("memoryNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("Renamed");
    emit name->textEdited(name->text());
    h.click("memorySaveBtn");
    EXPECT_TRUE(on_screen(h, "Error: memories not saved: "));
    for (const auto& message : screen_messages(h)) {
        EXPECT_NE(message.rfind("Defaults saved", 0), 0u);
        EXPECT_NE(message, "Saved memory slot 4");
    }
    EXPECT_TRUE(h.dialogs().shown().empty()) << "automatic paths and these saves ask nothing";

    h.vars().volume_var.set(12);
    QElapsedTimer timer;
    timer.start();
    h.close();
    EXPECT_LT(timer.elapsed(), 3000);
    blocker->unblock();

    EXPECT_EQ(read_bytes(h.settings_path()), settings);
    EXPECT_EQ(read_bytes(memory_path), memories);
    const std::string log_now = read_bytes(h.log_path());
    ASSERT_GE(log_now.size(), log.size());
    EXPECT_EQ(log_now.substr(0, log.size()), log) << "the old rows were not pruned away";
    EXPECT_TRUE(whole_rows(log_now.substr(log.size())));
    EXPECT_TRUE(stray_files(h.data_dir()).empty());
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewell::testing
