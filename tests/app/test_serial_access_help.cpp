// A port the system will not open for this user: the group to join is read from the
// device, and the connection messages carry one extra line saying so.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/serial_access_help.h"
#include "app_fixture.h"
#include "radio/errors.h"

namespace tidewell::testing {
namespace {

// A group other than the superuser's and the fallback, that this process may give a file.
std::optional<gid_t> some_other_group() {
    const gid_t own = ::getegid();
    const group* fallback = ::getgrnam("dialout");
    // The fallback and group 0 are ruled out because the cases below expect "dialout" for them:
    // with either as the second group, a name read from the device could not be told from the
    // fallback.
    const auto usable = [&](gid_t gid) { return gid != 0 && (!fallback || gid != fallback->gr_gid); };
    // An ordinary user may give a file only to a group he belongs to, so his effective group is
    // the one candidate tried.
    if (::geteuid() != 0) return usable(own) ? std::optional<gid_t>(own) : std::nullopt;
    for (gid_t gid = 1; gid < 1000; ++gid) {
        // The group must have an entry in the group database, since the test looks up its name.
        if (usable(gid) && ::getgrgid(gid)) return gid;
    }
    return std::nullopt;
}

TEST(SerialAccessHelp, TheGroupToJoinComesFromTheDeviceWhenItGrantsAccess) {
    QTemporaryDir dir;
    const std::string device = dir.filePath("ttyUSB0").toStdString();
    // A plain file plays the device: the temporary QFile creates it and closes it again at the end
    // of the statement.
    ASSERT_TRUE(QFile(QString::fromStdString(device)).open(QIODevice::WriteOnly));
    const std::optional<gid_t> other = some_other_group();
    if (!other) GTEST_SKIP() << "no second group to give the device";
    // An owner of -1 leaves the owner as it is; only the group changes.
    ASSERT_EQ(::chown(device.c_str(), uid_t(-1), *other), 0);
    // Copied at once, because a later group lookup may overwrite the record behind the pointer.
    const std::string other_name = ::getgrgid(*other)->gr_name;

    struct Case {
        const char* name;
        mode_t mode;
        gid_t gid;
        std::string expected;
    };
    // Only read and write together count as access: 0660 yields the device's own group, while 0640
    // lacks the group's write bit and falls back to "dialout".
    const Case cases[] = {
        {"group may read and write", 0660, *other, other_name},
        {"group may only read", 0640, *other, "dialout"},
        {"only the owner may use it", 0600, *other, "dialout"},
        {"the superuser's group", 0660, 0, "dialout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gid == 0 && ::geteuid() != 0) continue;  // only root can give a file to root
        ASSERT_EQ(::chown(device.c_str(), uid_t(-1), c.gid), 0);
        // Set outright in each round, so neither the umask nor the case before decides the mode.
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
        EXPECT_EQ(serial_access_group(device), c.expected);
    }
    EXPECT_EQ(serial_access_group(dir.filePath("not-there").toStdString()), "dialout");
}

TEST(SerialAccessHelp, OneLineNamesTheGroupTheCommandAndTheNewLogin) {
    const std::string user = ::getpwuid(::geteuid())->pw_name;
    // No such device exists, so the group is the fallback and the expected text differs only in
    // the user name.
    EXPECT_EQ(serial_access_help("/dev/tidewell-not-there"),
              "Serial port access: add your user to the group dialout (sudo usermod -aG dialout " +
                  user + "), then log out and in again; the new group counts only after a new login.");

    EXPECT_EQ(connect_failure_help(PortAccessDeniedError("denied"), "/dev/x"),
              serial_access_help("/dev/x"));
    // A busy port or a bad baud rate gets an empty string, as joining a group would cure neither.
    EXPECT_EQ(connect_failure_help(SerialError("could not open port /dev/x: busy"), "/dev/x"), "");
    EXPECT_EQ(connect_failure_help(NumberFormatError("Baud rate is not a whole number"), "/dev/x"),
              "");
}

const std::string DENIED_PORT = "/dev/ttySIM0";
const std::string DENIED_MESSAGE = "could not open port /dev/ttySIM0: Permission denied";

TEST(SerialAccessHelp, AutomaticConnectLogsTheHelpBetweenItsTwoLines) {
    AppHarness h(AppOptions().with_denied_ports({DENIED_PORT}));
    h.start();
    // This is the last of the three lines, so the two before it are already logged.
    ASSERT_TRUE(h.wait_logged("You can connect manually using the Connect button."));
    const auto messages = h.log_messages();
    const auto failure = std::find(messages.begin(), messages.end(),
                                   "Auto-connect failed (radio may be off or port busy): " +
                                       DENIED_MESSAGE);
    ASSERT_NE(failure, messages.end());
    // Two more rows must follow before they are read: a failure at index 4 needs at least 7
    // messages.
    ASSERT_LT(failure + 2, messages.end());
    EXPECT_EQ(*(failure + 1), serial_access_help(DENIED_PORT));
    EXPECT_EQ(*(failure + 2), "You can connect manually using the Connect button.");
    EXPECT_EQ(h.find_row(serial_access_help(DENIED_PORT))->event, "INFO");
    EXPECT_TRUE(h.dialogs().shown().empty());
}

TEST(SerialAccessHelp, ManualConnectAddsTheHelpToTheDialogAndTheLog) {
    AppHarness h(AppOptions().with_denied_ports({DENIED_PORT}));
    h.start_and_settle();
    // Emptied so that the single dialog counted below comes from the click.
    h.dialogs().clear();
    const std::size_t before = h.log_messages().size();

    h.click("connectButton");
    ASSERT_TRUE(h.pump_until([&] { return !h.dialogs().shown().empty(); }));
    const auto dialogs = h.dialogs().shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Connect failed");
    EXPECT_EQ(dialogs[0].text, DENIED_MESSAGE + "\n" + serial_access_help(DENIED_PORT));
    // The whole list is compared, so an extra row or a swapped order fails too; the dialog's two
    // lines are two rows here.
    EXPECT_EQ(h.messages_since(before),
              (std::vector<std::string>{"Connect failed: " + DENIED_MESSAGE,
                                        serial_access_help(DENIED_PORT)}));
    EXPECT_EQ(h.vars().connected_var.get(), "Disconnected");
}

}  // namespace
}  // namespace tidewell::testing
