// scripts/install-link-handler.sh: the .desktop file it writes must start the program it was
// given, with the options it was given, whatever characters their paths hold. The written Exec
// line is read back twice: by the desktop-entry rules a launcher follows, and by sh (whose
// double-quoted form those rules are), and both readings must give the same arguments.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"

extern char** environ;

namespace lumen {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string out;
};

/// Runs `argv` with `extraEnv` added to this process's environment; its exit status and output.
Ran Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> envText = extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv) {
            replaced = replaced || entry.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
        }
        if (!replaced) envText.push_back(entry);
    }
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envText) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    Ran ran;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) ran.out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    return ran;
}

/// The value of a desktop-entry string key with its own escapes (\\, \s, \n, \t, \r) read.
std::optional<std::string> StringValue(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size()) return std::nullopt;
        switch (raw[i]) {
            case '\\': out += '\\'; break;
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;  // a launcher refuses the whole value
        }
    }
    return out;
}

/// The arguments of an Exec value by the desktop-entry quoting rules, with %% read as % and the
/// %u field code (only as a whole unquoted argument) replaced by `link`. None when the line
/// breaks a rule: an unknown escape in quotes, a reserved character outside them, a stray %.
std::optional<std::vector<std::string>> ExecArguments(const std::string& value, const std::string& link) {
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    auto percents = [](const std::string& text) -> std::optional<std::string> {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                out += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '%') {
                out += '%';
                ++i;
            } else {
                return std::nullopt;
            }
        }
        return out;
    };
    std::vector<std::string> args;
    size_t i = 0;
    while (i < value.size()) {
        if (value[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        if (value[i] == '"') {
            for (++i;; ++i) {
                if (i >= value.size()) return std::nullopt;  // no closing quote
                if (value[i] == '"') break;
                if (value[i] == '\\') {
                    if (++i >= value.size() || std::string("\"`$\\").find(value[i]) == std::string::npos) {
                        return std::nullopt;
                    }
                }
                arg += value[i];
            }
            ++i;
            if (i < value.size() && value[i] != ' ') return std::nullopt;
            auto read = percents(arg);
            if (!read) return std::nullopt;
            args.push_back(*read);
            continue;
        }
        while (i < value.size() && value[i] != ' ') {
            if (reserved.find(value[i]) != std::string::npos) return std::nullopt;
            arg += value[i++];
        }
        if (arg == "%u") {
            args.push_back(link);
            continue;
        }
        auto read = percents(arg);
        if (!read) return std::nullopt;
        args.push_back(*read);
    }
    return args;
}

std::string ExecValue(const std::string& desktopFile) {
    std::istringstream lines(desktopFile);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) return line.substr(5);
    }
    return {};
}

TEST(LinkHandlerInstall, PathsWithSpacesQuotesDollarsAndPercentsReachTheProgramUnchanged) {
    testing::TempFolder dir;
    // Every character the quoting must take care of, in the program's folder and the data folder.
    const fs::path programFolder = dir.path() / "my games $HOME 100% \"best\" back\\slash `id`";
    const fs::path program = programFolder / "lumen";
    testing::WriteFile(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    const std::string dataFolder = (dir.path() / "data $USER %f 'q'").string();
    const std::string link = "lumen://server?link=https%3A%2F%2Fglobal.example";

    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir.path() / "share").string(),
                                          "XDG_CONFIG_HOME=" + (dir.path() / "config").string()};
    const std::string script = std::string(LUMEN_SOURCE_DIR) + "/scripts/install-link-handler.sh";
    Ran installed = Spawn({"/bin/sh", script, program.string(), "--data-dir", dataFolder}, env);
    ASSERT_EQ(installed.status, 0) << installed.out;

    const std::string desktop = testing::ReadFile(dir.path() / "share/applications/lumen-links.desktop");
    EXPECT_NE(desktop.find("MimeType=x-scheme-handler/lumen;"), std::string::npos) << desktop;
    const std::string raw = ExecValue(desktop);
    ASSERT_FALSE(raw.empty()) << desktop;
    const std::optional<std::string> value = StringValue(raw);
    ASSERT_TRUE(value) << "not a valid desktop-entry string: " << raw;

    const std::vector<std::string> wanted = {program.string(), "--data-dir", dataFolder, "--open-url", link};
    EXPECT_EQ(ExecArguments(*value, link), wanted) << raw;

    // The same line read by sh, the link put in for %u and %% read as %.
    std::string shell = *value;
    ASSERT_EQ(shell.substr(shell.size() - 3), " %u") << shell;
    shell = shell.substr(0, shell.size() - 3);
    for (size_t at = 0; (at = shell.find("%%", at)) != std::string::npos; ++at) shell.erase(at, 1);
    Ran printed = Spawn({"/bin/sh", "-c", "printf '%s\\n' " + shell + " '" + link + "'"});
    ASSERT_EQ(printed.status, 0);
    std::string expectedLines;
    for (const std::string& arg : wanted) expectedLines += arg + "\n";
    EXPECT_EQ(printed.out, expectedLines);

    // A line break cannot be written into the file: refused, nothing replaced.
    const fs::path broken = dir.path() / "two\nlines";
    testing::WriteFile(broken / "lumen", "#!/bin/sh\n");
    fs::permissions(broken / "lumen", fs::perms::owner_all);
    EXPECT_NE(Spawn({"/bin/sh", script, (broken / "lumen").string()}, env).status, 0);
    EXPECT_EQ(testing::ReadFile(dir.path() / "share/applications/lumen-links.desktop"), desktop);
}

}  // namespace
}  // namespace lumen
