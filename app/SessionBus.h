// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tekmira {

// Keeps Qt's accessibility bridge from a bus that never answers. The bridge
// connects to the session bus (or to AT_SPI_BUS_ADDRESS) on the window's
// thread, and libdbus waits without end for a daemon that was stopped or a
// socket that takes the connection and says nothing: no window would ever
// appear. Before the bridge starts, the bus is asked for its greeting and
// name within a bound of its own; a bus that says nothing by then is put
// out of Qt's reach (the variable naming it points at an address that
// fails at once) for as long as the bridge connects, and accessibility is
// off for the run. Whatever the bus did, the variables are put back for
// the programs started later (the browser of a link).
class SessionBus {
public:
    // Asks the buses; at most a few seconds, nothing where they answer or
    // cannot be reached at all (libdbus fails at once there too).
    SessionBus();
    ~SessionBus() { restore(); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Whether a bus was found silent and put out of reach.
    bool silent() const { return silent_; }

    // Puts back the variables as they were.
    void restore();

    // Whether the bus at a D-Bus address answers a client within
    // milliseconds: true where it answers or cannot be reached, false
    // where it takes the connection and says nothing in time. Nothing
    // where the address is of a kind this cannot ask (tcp, launchd, ...).
    static std::optional<bool> answers(const std::string& address, int milliseconds);

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    void putOutOfReach(const char* name);

    std::vector<Saved> saved_;
    bool silent_ = false;
};

} // namespace Tekmira
