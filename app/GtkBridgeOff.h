// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace Tekmira {

// Keeps GTK's accessibility bridge out while Qt loads its platform theme.
// Under GNOME Qt's GTK theme starts GTK, and GTK would put a second, empty
// application of our name on the accessibility bus beside Qt's own, which
// screen readers list. Qt's bridge does not read the variable; the programs
// we start (the browser of a link) get the environment back as it was.
class GtkBridgeOff {
public:
    GtkBridgeOff()
    {
        if (const char* value = std::getenv(Name))
            saved_ = value;
        ::setenv(Name, "1", 1);
    }
    ~GtkBridgeOff()
    {
        if (saved_)
            ::setenv(Name, saved_->c_str(), 1);
        else
            ::unsetenv(Name);
    }
    GtkBridgeOff(const GtkBridgeOff&) = delete;
    GtkBridgeOff& operator=(const GtkBridgeOff&) = delete;

    static constexpr char Name[] = "NO_AT_BRIDGE";

private:
    std::optional<std::string> saved_;
};

} // namespace Tekmira
