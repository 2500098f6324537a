// Where the files go: beside a copy that runs from a folder of its own, in the user's data
// folder for an installed copy or one whose folder takes no files, and what the start-up
// lines then say.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "app/data_folder.h"
#include "app_fixture.h"

namespace tidewell::testing {
namespace {

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

bool make_file(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

TEST(DataFolder, AWritableFolderOfItsOwnKeepsTheFilesAndAnInstallationDoesNot) {
    QTemporaryDir root;
    const QString user = root.filePath("home/.local/share/Tidewell");

    const QString portable = root.filePath("Tidewell");
    ASSERT_TRUE(QDir().mkpath(portable));
    const DataFolder beside = choose_data_folder(portable, user);
    EXPECT_EQ(beside.path, portable);
    EXPECT_EQ(beside.startup_line, "");
    EXPECT_TRUE(QDir(portable).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "the write test left a file behind";

    // Installed into a prefix (here one the user may write, as ~/.local is): the desktop
    // entry beside bin/ tells it apart from a portable copy.
    const QString bin = root.filePath("prefix/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(make_file(root.filePath("prefix/") + INSTALLED_DESKTOP_ENTRY));
    const DataFolder installed = choose_data_folder(bin, user);
    EXPECT_EQ(installed.path, user);
    EXPECT_EQ(installed.startup_line, "Data folder: " + native(user) +
                                          " (Tidewell is installed in " + native(bin) +
                                          ", so your files are kept in your own data folder)");

    // Some other program's desktop entry does not make an installation.
    const QString other_bin = root.filePath("other/bin");
    ASSERT_TRUE(QDir().mkpath(other_bin));
    ASSERT_TRUE(make_file(root.filePath("other/share/applications/rigctl.desktop")));
    EXPECT_EQ(choose_data_folder(other_bin, user).path, other_bin);
}

// A copy on a read-only medium or in a folder owned by someone else. The superuser can
// write anywhere but on a read-only file system, so that is what the test makes.
TEST(DataFolder, AFolderThatTakesNoFilesSendsThemToTheUserFolder) {
    QTemporaryDir root;
    const QString program = root.filePath("readonly");
    ASSERT_TRUE(QDir().mkpath(program));
    bool mounted = false;
    if (::geteuid() == 0) {
        if (::mount("tmpfs", program.toLocal8Bit().constData(), "tmpfs", MS_RDONLY, "size=16k") != 0)
            GTEST_SKIP() << "cannot mount a read-only folder here: " << std::strerror(errno);
        mounted = true;
    } else {
        ASSERT_EQ(::chmod(program.toLocal8Bit().constData(), 0555), 0);
    }
    const QString user = root.filePath("home/.local/share/Tidewell");

    EXPECT_FALSE(folder_takes_new_files(program));
    const DataFolder folder = choose_data_folder(program, user);
    EXPECT_EQ(folder.path, user);
    EXPECT_EQ(folder.startup_line, "Data folder: " + native(user) + " (the program's folder " +
                                       native(program) + " is not writable)");

    if (mounted) ::umount2(program.toLocal8Bit().constData(), MNT_DETACH);
    ::chmod(program.toLocal8Bit().constData(), 0755);
}

// Sets or clears environment variables for one scope.
class EnvironmentScope {
  public:
    ~EnvironmentScope() {
        for (const auto& [name, value] : _saved) {
            if (value) qputenv(name.c_str(), *value);
            else qunsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::optional<QByteArray>& value) {
        if (!_saved.count(name))
            _saved[name] = qEnvironmentVariableIsSet(name.c_str())
                               ? std::optional<QByteArray>(qgetenv(name.c_str()))
                               : std::nullopt;
        if (value) qputenv(name.c_str(), *value);
        else qunsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<QByteArray>> _saved;
};

TEST(DataFolder, TheUserFolderFollowsTheXdgDataHomeWhenItIsAnAbsolutePath) {
    QTemporaryDir home;
    EnvironmentScope env;
    env.set("HOME", home.path().toLocal8Bit());
    const QString standard = home.filePath(".local/share/Tidewell");
    struct Case {
        const char* name;
        std::optional<QByteArray> xdg_data_home;
        QString expected;
    };
    const Case cases[] = {
        {"not set", std::nullopt, standard},
        {"empty", QByteArray(""), standard},
        {"an absolute folder", home.filePath("data").toLocal8Bit(), home.filePath("data/Tidewell")},
        {"a relative folder, which the XDG rules ignore", QByteArray("data"), standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("XDG_DATA_HOME", c.xdg_data_home);
        EXPECT_EQ(user_data_folder(), c.expected);
    }
}

// The first start of an installed copy: the user's data folder does not exist yet. It is
// made, the built-in seed copies of the settings and memories land there as they would
// beside a portable copy, and the start-up lines say where the files are and why.
TEST(DataFolder, FirstStartInTheUserFolderSeedsItAndSaysSo) {
    const std::string note = "Data folder: (the user's data folder, for this test)";
    AppHarness h(AppOptions().with_ports({}).with_data_folder(".local/share/Tidewell", note));
    ASSERT_FALSE(QDir(h.data_dir()).exists());
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_logged("No saved COM port — select a port and click Connect."));

    for (const char* name : {"Tidewell_Settings.json", "rig_memories.json", "rig_log.csv"}) {
        EXPECT_TRUE(QFile::exists(QDir(h.data_dir()).filePath(name))) << name;
    }
    const auto messages = h.log_messages();
    const auto line = std::find(messages.begin(), messages.end(), note);
    ASSERT_NE(line, messages.end());
    ASSERT_LT(line + 1, messages.end());
    EXPECT_EQ(*(line + 1), "Log file: " + app.log_file_path().toStdString());
    EXPECT_EQ(app.log_file_path(), QDir(h.data_dir()).filePath("rig_log.csv"));
}

}  // namespace
}  // namespace tidewell::testing
