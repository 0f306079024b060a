// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "BlockingFiles.h"

#include <fontconfig/fontconfig.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tekmira::BlockingFiles {

namespace {

bool plainFile(const std::string& path)
{
    struct stat about{};
    return ::stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode);
}

bool exists(const std::string& path)
{
    struct stat about{};
    return ::stat(path.c_str(), &about) == 0;
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The compose file xkbcommon takes before the locale's: XCOMPOSEFILE, then
// XDG_CONFIG_HOME's XCompose, then ~/.XCompose; the first that is there.
std::string usersComposeFile()
{
    if (const std::string named = variable("XCOMPOSEFILE"); !named.empty())
        return named;
    std::string config = variable("XDG_CONFIG_HOME");
    const std::string home = variable("HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty() && exists(config + "/XCompose"))
        return config + "/XCompose";
    if (!home.empty() && exists(home + "/.XCompose"))
        return home + "/.XCompose";
    return {};
}

// The second word of the first line of an X locale table whose first word
// is key (locale.alias), or the first word of the first line whose second
// is key (compose.dir); "" when none is.
std::string lookUp(const std::string& table, const std::string& key, bool byFirst)
{
    FILE* file = plainFile(table) ? std::fopen(table.c_str(), "re") : nullptr;
    if (!file)
        return {};
    std::string found;
    char line[512];
    while (found.empty() && std::fgets(line, sizeof line, file)) {
        if (line[0] == '#')
            continue;
        char first[256];
        char second[256];
        if (std::sscanf(line, "%255s %255s", first, second) != 2)
            continue;
        std::string left = first;
        if (!left.empty() && left.back() == ':')
            left.pop_back();
        if (byFirst && left == key)
            found = second;
        else if (!byFirst && key == second)
            found = left;
    }
    std::fclose(file);
    return found;
}

// The locale's own compose file, found as xkbcommon finds it: the locale
// Qt hands it, through the X locale aliases, in the X locale folder's list.
std::string localesComposeFile()
{
    std::string locale = variable("LC_ALL");
    if (locale.empty())
        locale = variable("LC_CTYPE");
    if (locale.empty())
        locale = variable("LANG");
    if (locale.empty())
        locale = "C";
    std::string folder = variable("XLOCALEDIR");
    if (folder.empty())
        folder = "/usr/share/X11/locale";
    if (const std::string alias = lookUp(folder + "/locale.alias", locale, true); !alias.empty())
        locale = alias;
    const std::string relative = lookUp(folder + "/compose.dir", locale, false);
    if (relative.empty())
        return {};
    return relative.front() == '/' ? relative : folder + "/" + relative;
}

// How deep under a font folder fontconfig's scan is followed here; deeper
// than any font collection goes.
constexpr int MostDepth = 16;

// Every FIFO under folder, as fontconfig's scan would meet it: names
// starting with a dot are left out, links are followed.
void findFifos(const std::string& folder, int depth, std::set<std::pair<dev_t, ino_t>>& seen,
               std::vector<std::string>& fifos)
{
    DIR* listing = depth <= MostDepth ? ::opendir(folder.c_str()) : nullptr;
    if (!listing)
        return;
    struct stat here{};
    if (::fstat(::dirfd(listing), &here) != 0 || !seen.insert({here.st_dev, here.st_ino}).second) {
        ::closedir(listing);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_REG)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat about{};
        if (::stat(path.c_str(), &about) != 0)
            continue;
        if (S_ISDIR(about.st_mode))
            findFifos(path, depth + 1, seen, fifos);
        else if (S_ISFIFO(about.st_mode))
            fifos.push_back(path);
    }
    ::closedir(listing);
}

void interrupted(int)
{
}

// While it lives, a wait of this thread's in open() or read() of a FIFO
// ends within Period with EINTR (the handler has no SA_RESTART): FreeType
// then takes the file for no font. A read of a plain file is not cut.
class Interrupter {
public:
    static constexpr long Period = 200'000'000; // nanoseconds

    Interrupter() noexcept
    {
        const int number = SIGRTMIN + 3;
        struct sigaction action{};
        action.sa_handler = &interrupted;
        sigemptyset(&action.sa_mask);
        // The handler stays: a signal still on its way as the timer goes
        // must not end the program.
        ::sigaction(number, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = number;
        // glibc names the thread's field only from 2.35 on.
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return;
        armed_ = true;
        const itimerspec every{{0, Period}, {0, Period}};
        ::timer_settime(timer_, 0, &every, nullptr);
    }
    ~Interrupter()
    {
        if (armed_)
            ::timer_delete(timer_);
    }
    Interrupter(const Interrupter&) = delete;
    Interrupter& operator=(const Interrupter&) = delete;

private:
    timer_t timer_{};
    bool armed_ = false;
};

} // namespace

void keepComposeTableReadable()
{
    const std::string users = usersComposeFile();
    if (users.empty() || plainFile(users))
        return;
    // A FIFO here would hold the first key for good, a folder or a device
    // would give no table at all. The locale's table is what the user has
    // without a file of their own; without one, an empty table.
    std::string locales = localesComposeFile();
    if (locales.empty() || !plainFile(locales))
        locales = "/dev/null";
    std::fprintf(stderr, "%s düz bir dosya değil, yerine %s okunuyor. / %s is not a plain file, %s is read instead.\n",
                 users.c_str(), locales.c_str(), users.c_str(), locales.c_str());
    ::setenv("XCOMPOSEFILE", locales.c_str(), 1);
}

void loadFonts()
{
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return;
    std::vector<std::string> fifos;
    std::set<std::pair<dev_t, ino_t>> seen;
    if (FcStrList* folders = FcConfigGetFontDirs(config)) {
        while (const FcChar8* folder = FcStrListNext(folders))
            findFifos(reinterpret_cast<const char*>(folder), 0, seen, fifos);
        FcStrListDone(folders);
    }
    // With a writer there, opening for reading does not wait; a FIFO is
    // never written to, so it stays empty, and FreeType takes no empty file
    // for a font.
    std::vector<int> held;
    bool unheld = false;
    for (const std::string& fifo : fifos) {
        const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            held.push_back(writer);
        else
            unheld = true;
    }
    // One that may not be written to (its mode, another's FIFO) is cut
    // short instead, a fifth of a second each.
    std::optional<Interrupter> interrupter;
    if (unheld)
        interrupter.emplace();
    // Builds the fonts and makes this the configuration every later call
    // of fontconfig's, Qt's included, uses.
    FcConfigSetCurrent(config);
    interrupter.reset();
    FcConfigDestroy(config);
    for (const int writer : held)
        ::close(writer);
}

} // namespace Tekmira::BlockingFiles
