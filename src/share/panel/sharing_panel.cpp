/*
 * Ties the section's widgets to the stored settings and the settings to the servers. A switch or
 * port edit changes a bound value, whose listener passes it on to RadioSharing through _apply or
 * _on_allow_ptt. Reports come the other way: the board names a protocol, and _show_report fetches
 * that server's status and rows from it. The constructor corrects stored ports first, then builds
 * widgets and listeners, and puts the settings into effect last.
 */
#include "share/panel/sharing_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "share/net/radio_sharing.h"
#include "share/sharing_board.h"

namespace tidewell {

namespace {

// Shared by the check of stored ports and the spin boxes, so both accept the same range.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;
// Rows the client list shows before it scrolls: a typical station has a digital-mode
// program and a logger, and the limit is 16 a server.
constexpr int kVisibleClientRows = 4;

QLabel* text_label(QWidget* parent, const char* text) {
    return new QLabel(QString::fromUtf8(text), parent);
}

}  // namespace

SharingPanel::SharingPanel(AppContext& app, RadioSharing& sharing, SharingBoard& board)
    : _app(app), _sharing(sharing), _board(board) {
    AppVars& v = _app.vars();
    // The order is fixed: _controls() and the text arrays in _build() take index 0 as rigctld and
    // index 1 as XML-RPC.
    _servers[0].protocol = ShareProtocol::Rigctld;
    _servers[0].enabled = &v.share_rigctld_enabled_var;
    _servers[0].port = &v.share_rigctld_port_var;
    _servers[1].protocol = ShareProtocol::XmlRpc;
    _servers[1].enabled = &v.share_xmlrpc_enabled_var;
    _servers[1].port = &v.share_xmlrpc_port_var;
    // Done before _build(), so the spin boxes are bound to a port they can show, and no port
    // listener exists yet to react to the correction.
    _check_stored_port(_servers[0], 4532);
    _check_stored_port(_servers[1], 12345);
    _build();
    // A weak copy, so the listener does not keep the flag alive: once the panel is gone, lock()
    // gives null and `this` is not touched.
    std::weak_ptr<bool> alive = _alive;
    _board.subscribe([this, alive](ShareProtocol protocol) {
        if (alive.lock()) _show_report(protocol);
    });
    // Fills in what the board already held before this panel subscribed.
    for (const ServerControls& server : _servers) _show_report(server.protocol);

    // What the settings say takes effect now: servers switched on start with the program.
    _sharing.set_allow_ptt(v.share_allow_ptt_var.get());
    // Servers that are off are configured too; RadioSharing then reports "off" without starting
    // its thread. The PTT permission is set beforehand, so it holds from the first client on.
    for (ServerControls& server : _servers) _apply(server);
}

// Replaces the setting itself, not just the number shown, so _apply later reads the same port. A
// stored rigctld port of 70000 becomes 4532 and is logged with both numbers.
void SharingPanel::_check_stored_port(ServerControls& server, long long fallback) {
    // The spin box can only show a real port; a hand-edited one outside it would be shown
    // as one number while the server tried another.
    const long long stored = server.port->get();
    if (stored >= kMinPort && stored <= kMaxPort) return;
    server.port->set(fallback);
    const char* key = server.protocol == ShareProtocol::Rigctld ? "share_rigctld_port"
                                                                : "share_xmlrpc_port";
    _app._log("Settings: " + std::string(key) + " " + std::to_string(stored) + " is outside " +
              std::to_string(kMinPort) + "\u2013" + std::to_string(kMaxPort) + "; using " +
              std::to_string(fallback) + ".");
}

// Grid rows 0 and 1 hold the two servers, row 2 the PTT switch and row 3 the client list. Column 3
// takes the spare width for the status lines.
void SharingPanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "Radio Sharing");
    auto* grid = new QGridLayout(section);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(3, 1);

    const char* switch_texts[] = {"rigctld server (Hamlib NET rigctl)", "XML-RPC server (flrig)"};
    const char* names[] = {"rigctld", "xmlrpc"};
    for (int i = 0; i < 2; ++i) {
        ServerControls& server = _servers[i];
        const QString name = QString::fromLatin1(names[i]);

        server.toggle = new QCheckBox(QString::fromUtf8(switch_texts[i]), section);
        server.toggle->setObjectName(name + "ShareSwitch");
        bind_check(server.toggle, *server.enabled);
        grid->addWidget(server.toggle, i, 0);

        grid->addWidget(text_label(section, "Port:"), i, 1);
        server.port_spin = new QSpinBox(section);
        server.port_spin->setObjectName(name + "SharePort");
        server.port_spin->setAccessibleName(QString::fromLatin1(protocol_name(server.protocol)) +
                                            QStringLiteral(" port"));
        // A QSpinBox starts with the range 0 to 99, so this must come before the port is bound;
        // 4532 set earlier would be cut to 99.
        server.port_spin->setRange(kMinPort, kMaxPort);
        // A port takes effect when typed in full (Enter or leaving the field), never
        // digit by digit: each would move a running server.
        server.port_spin->setKeyboardTracking(false);
        bind_spin(server.port_spin, *server.port);
        grid->addWidget(server.port_spin, i, 2);

        server.status = new ElidedLabel(section);
        server.status->setObjectName(name + "ShareStatus");
        server.status->setAccessibleName(QString::fromLatin1(protocol_name(server.protocol)) +
                                         QStringLiteral(" status"));
        server.status->set_full_text(
            QString::fromLatin1(protocol_name(server.protocol)) + QStringLiteral(": off"));
        grid->addWidget(server.status, i, 3);

        std::weak_ptr<bool> alive = _alive;
        // `server` refers to an element of the _servers member, which stays in place for the
        // panel's life. The flag is therefore tested before the reference is used.
        server.enabled->subscribe([this, alive, &server](const bool&) {
            if (alive.lock()) _apply(server);
        });
        // A port edited while its server is off is just stored; switching the server on reads it
        // then.
        server.port->subscribe([this, alive, &server](const long long&) {
            if (alive.lock() && server.enabled->get()) _apply(server);
        });
    }

    auto* allow_ptt = new QCheckBox(QStringLiteral("Allow PTT from clients"), section);
    allow_ptt->setObjectName("shareAllowPttSwitch");
    bind_check(allow_ptt, v.share_allow_ptt_var);
    std::weak_ptr<bool> alive = _alive;
    v.share_allow_ptt_var.subscribe([this, alive](const bool& allowed) {
        if (alive.lock()) _on_allow_ptt(allowed);
    });
    grid->addWidget(allow_ptt, 2, 0, 1, 4);

    _client_list = new QTreeWidget(section);
    _client_list->setObjectName("shareClientList");
    _client_list->setAccessibleName("Sharing clients");
    _client_list->setRootIsDecorated(false);
    _client_list->setSelectionMode(QAbstractItemView::NoSelection);
    _client_list->setFocusPolicy(Qt::NoFocus);
    // Cutting the middle keeps both ends of an address in view, including the port.
    _client_list->setTextElideMode(Qt::ElideMiddle);
    // The labels also create the four columns, which must exist before the resize modes of columns
    // 1 and 3 can be set.
    _client_list->setHeaderLabels({"Client", "Protocol", "Last command", "PTT"});
    QHeaderView* header = _client_list->header();
    header->setStretchLastSection(false);
    // Applies to all columns, so it has to precede the two exceptions that follow. The client and
    // last command columns share what width is left.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // With a font height of 14 a row counts as 20 pixels, so four rows take 80, plus the header
    // and 4 more. The height is fixed, so the section does not grow as clients connect.
    const int row_height = _client_list->fontMetrics().height() + 6;
    _client_list->setFixedHeight(header->sizeHint().height() + row_height * kVisibleClientRows + 4);
    grid->addWidget(_client_list, 3, 0, 1, 4);

    _app.place_section(Column::Left, 5, section, false);
}

// Reads switch and port afresh, so either listener can call it. Repeating it for a server already
// on that port leaves its clients connected.
void SharingPanel::_apply(ServerControls& server) {
    _sharing.configure(server.protocol, server.enabled->get(), static_cast<int>(server.port->get()));
}

// Runs when the setting changes; the constructor calls set_allow_ptt directly, so the stored value
// is applied at startup without this log line.
void SharingPanel::_on_allow_ptt(bool allowed) {
    _sharing.set_allow_ptt(allowed);
    _app._log(allowed ? "Radio sharing: PTT from clients allowed"
                      : "Radio sharing: PTT from clients not allowed");
}

SharingPanel::ServerControls& SharingPanel::_controls(ShareProtocol protocol) {
    return protocol == ShareProtocol::Rigctld ? _servers[0] : _servers[1];
}

void SharingPanel::_show_report(ShareProtocol protocol) {
    ServerControls& server = _controls(protocol);
    if (server.status) server.status->set_full_text(QString::fromStdString(_board.status(protocol)));
    // The list is rebuilt when this server's rows differ, so a report that changes just the status
    // leaves it alone. The rows are kept per server because the list shows both.
    if (server.rows != _board.clients(protocol)) {
        server.rows = _board.clients(protocol);
        _refill_client_list();
    }
}

// Rebuilds from the stored rows of both servers, rigctld first, since a report covers just one of
// them.
void SharingPanel::_refill_client_list() {
    if (!_client_list) return;
    _client_list->clear();
    for (const ServerControls& server : _servers) {
        for (const SharingClientRow& row : server.rows) {
            // Giving the tree as parent appends the item and hands over ownership; clear() deletes
            // it at the next refill.
            auto* item = new QTreeWidgetItem(_client_list);
            item->setText(0, QString::fromStdString(row.address));
            item->setText(1, QString::fromLatin1(protocol_name(row.protocol)));
            item->setText(2, QString::fromStdString(row.last_command));
            item->setText(3, row.holds_ptt ? QStringLiteral("holds PTT") : QString());
            for (int column = 0; column < 4; ++column) {
                // The tooltip carries the full text of a cell that may be shown shortened.
                item->setToolTip(column, item->text(column));
            }
        }
    }
}

}  // namespace tidewell
