// What the sharing servers last reported, as the window keeps it on its UI thread: each
// server's status line and its connected clients. The window hands every report over
// here; the sharing section (and anyone else) subscribes instead of being called by name.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "share/share_types.h"

namespace tidewell {

class SharingBoard {
  public:
    // Called after the status line or the client list of `protocol` changed.
    using Listener = std::function<void(ShareProtocol protocol)>;

    SharingBoard() : _status{"rigctld: off", "XML-RPC: off"} {}

    const std::string& status(ShareProtocol protocol) const { return _status[index(protocol)]; }
    const std::vector<SharingClientRow>& clients(ShareProtocol protocol) const {
        return _clients[index(protocol)];
    }
    // Listeners live as long as the window's sections, which the board outlives.
    void subscribe(Listener listener) { _listeners.push_back(std::move(listener)); }

    // The window's side.
    void set_status(ShareProtocol protocol, std::string status) {
        _status[index(protocol)] = std::move(status);
        _tell(protocol);
    }
    void set_clients(ShareProtocol protocol, std::vector<SharingClientRow> rows) {
        _clients[index(protocol)] = std::move(rows);
        _tell(protocol);
    }

  private:
    static std::size_t index(ShareProtocol protocol) {
        return protocol == ShareProtocol::Rigctld ? 0 : 1;
    }
    void _tell(ShareProtocol protocol) const {
        for (const Listener& listener : _listeners) listener(protocol);
    }

    std::array<std::string, 2> _status;
    std::array<std::vector<SharingClientRow>, 2> _clients;
    std::vector<Listener> _listeners;
};

}  // namespace tidewell
