// The "Radio Sharing" section: a switch and a port for each sharing server, whether
// clients may key the radio, each server's status line and the list of connected
// clients. Servers switched on in the settings start when the section is built.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/panel.h"
#include "share/share_types.h"

class QCheckBox;
class QSpinBox;
class QTreeWidget;

namespace tidewell {

class ElidedLabel;
class RadioSharing;
class SharingBoard;

class SharingPanel : public Panel {
  public:
    // Shows what `board` holds, and every report from now on.
    SharingPanel(AppContext& app, RadioSharing& sharing, SharingBoard& board);

  private:
    struct ServerControls {
        ShareProtocol protocol = ShareProtocol::Rigctld;
        Bound<bool>* enabled = nullptr;
        Bound<long long>* port = nullptr;
        QCheckBox* toggle = nullptr;
        QSpinBox* port_spin = nullptr;
        ElidedLabel* status = nullptr;
        std::vector<SharingClientRow> rows;
    };

    void _build();
    void _check_stored_port(ServerControls& server, long long fallback);
    // Switches the server on at its port, or off, as the switch now says.
    void _apply(ServerControls& server);
    void _on_allow_ptt(bool allowed);
    void _show_report(ShareProtocol protocol);
    void _refill_client_list();
    ServerControls& _controls(ShareProtocol protocol);

    AppContext& _app;
    RadioSharing& _sharing;
    SharingBoard& _board;
    std::array<ServerControls, 2> _servers;
    QTreeWidget* _client_list = nullptr;
    // The bound values and the board outlive the section; their listeners check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tidewell
