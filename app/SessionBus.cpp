// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "SessionBus.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Tekmira {

namespace {

// How long a bus may take to greet us and give us a name. A live daemon
// does it in a few milliseconds, on a busy machine too.
constexpr int BoundMilliseconds = 3000;

// An address no bus has: libdbus refuses its kind at once.
constexpr char OutOfReach[] = "tekmira-kapali:";

constexpr char SessionVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char AccessibilityVariable[] = "AT_SPI_BUS_ADDRESS";

using Clock = std::chrono::steady_clock;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int left(Clock::time_point until)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return ms > 0 ? int(ms) : 0;
}

// Waits for events on fd until the deadline; false when they did not come.
bool await(int fd, short events, Clock::time_point until)
{
    for (;;) {
        pollfd one{fd, events, 0};
        const int n = ::poll(&one, 1, left(until));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point until)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!await(fd, POLLOUT, until))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// What the bus says next, up to the end of a line when line is set, or
// whatever comes first; empty when nothing came in time or it hung up.
std::string receive(int fd, bool line, Clock::time_point until)
{
    std::string got;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            got.append(buffer, std::size_t(n));
            if (!line || got.find("\r\n") != std::string::npos)
                return got;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!await(fd, POLLIN, until))
                return {};
        } else {
            return got;
        }
    }
}

// The bus daemon's Hello, the first call every client makes: a method call
// message, little-endian, with no body.
std::string hello()
{
    std::string m;
    auto pad = [&m](std::size_t to) {
        while (m.size() % to != 0)
            m.push_back('\0');
    };
    auto u32 = [&m](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.push_back(char((v >> (8 * i)) & 0xff));
    };
    m = std::string("l\1\0\1", 4);
    u32(0); // body length
    u32(1); // serial
    const std::size_t lengthAt = m.size();
    u32(0); // the header fields' length, filled in below
    const std::size_t fieldsAt = m.size();
    auto field = [&](char code, char type, const char* value) {
        pad(8);
        m.push_back(code);
        m.push_back('\1');
        m.push_back(type);
        m.push_back('\0');
        u32(std::uint32_t(std::strlen(value)));
        m.append(value);
        m.push_back('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    const auto length = std::uint32_t(m.size() - fieldsAt);
    for (int i = 0; i < 4; ++i)
        m[lengthAt + std::size_t(i)] = char((length >> (8 * i)) & 0xff);
    pad(8);
    return m;
}

std::string unescaped(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out.push_back(char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// One unix address's socket name (a leading NUL for the abstract
// namespace); nothing for an address of another kind.
std::optional<std::string> unixName(const std::string& address)
{
    constexpr char Kind[] = "unix:";
    if (address.rfind(Kind, 0) != 0)
        return std::nullopt;
    std::size_t at = sizeof Kind - 1;
    while (at <= address.size()) {
        std::size_t end = address.find(',', at);
        if (end == std::string::npos)
            end = address.size();
        const std::string pair = address.substr(at, end - at);
        if (pair.rfind("path=", 0) == 0)
            return unescaped(pair.substr(5));
        if (pair.rfind("abstract=", 0) == 0)
            return std::string(1, '\0') + unescaped(pair.substr(9));
        at = end + 1;
    }
    return std::nullopt;
}

// Whether the bus listening at name answers in time; true where nothing
// listens (the connection is refused at once).
bool greets(const std::string& name, Clock::time_point until)
{
    sockaddr_un where{};
    if (name.size() >= sizeof where.sun_path)
        return true;
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, name.data(), name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '\0' ? 0 : 1));
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return true;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        if (errno != EAGAIN && errno != EINPROGRESS)
            return true;
        // A backlog that is full: a daemon that has stopped taking
        // connections.
        int error = 0;
        socklen_t size = sizeof error;
        if (!await(socket.get(), POLLOUT, until))
            return false;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return true;
    }
    std::string uid = std::to_string(::getuid());
    std::string hex;
    for (const char c : uid) {
        constexpr char Digits[] = "0123456789abcdef";
        hex.push_back(Digits[(unsigned char)c >> 4]);
        hex.push_back(Digits[(unsigned char)c & 0xf]);
    }
    if (!sendAll(socket.get(), std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n", until))
        return left(until) > 0;
    const std::string said = receive(socket.get(), true, until);
    if (said.empty())
        return left(until) > 0;
    // Refused: libdbus gives up at once as well.
    if (said.rfind("OK ", 0) != 0)
        return true;
    if (!sendAll(socket.get(), "BEGIN\r\n" + hello(), until))
        return left(until) > 0;
    return !receive(socket.get(), false, until).empty() || left(until) > 0;
}

} // namespace

std::optional<bool> SessionBus::answers(const std::string& addresses, int milliseconds)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
    // libdbus tries each address in turn until one takes the connection.
    std::size_t at = 0;
    while (at <= addresses.size()) {
        std::size_t end = addresses.find(';', at);
        if (end == std::string::npos)
            end = addresses.size();
        const std::string address = addresses.substr(at, end - at);
        at = end + 1;
        if (address.empty())
            continue;
        const std::optional<std::string> name = unixName(address);
        if (!name)
            return std::nullopt;
        sockaddr_un probe{};
        if (name->empty() || name->size() >= sizeof probe.sun_path)
            continue;
        if ((*name)[0] != '\0') {
            struct stat info{};
            if (::stat(name->c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
                continue;
        }
        return greets(*name, until);
    }
    return true;
}

SessionBus::SessionBus()
{
    // Set, it is the only bus Qt's bridge connects to.
    const char* accessibility = std::getenv(AccessibilityVariable);
    if (accessibility && *accessibility) {
        if (answers(accessibility, BoundMilliseconds) == false)
            putOutOfReach(AccessibilityVariable);
        return;
    }
    const char* session = std::getenv(SessionVariable);
    std::string address;
    if (session && *session) {
        address = session;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        // Where libdbus looks when the variable is not set: a socket of
        // this user's there, not a link to one.
        const std::string path = std::string(runtime) + "/bus";
        struct stat info{};
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
            address = "unix:path=" + path;
    }
    if (!address.empty() && answers(address, BoundMilliseconds) == false)
        putOutOfReach(SessionVariable);
}

void SessionBus::putOutOfReach(const char* name)
{
    Saved saved{name, std::nullopt};
    if (const char* value = std::getenv(name))
        saved.value = value;
    saved_.push_back(saved);
    silent_ = true;
    ::setenv(name, OutOfReach, 1);
}

void SessionBus::restore()
{
    for (const Saved& saved : saved_) {
        if (saved.value)
            ::setenv(saved.name, saved.value->c_str(), 1);
        else
            ::unsetenv(saved.name);
    }
    saved_.clear();
}

} // namespace Tekmira
