#pragma once
// What the window benchmarks share: their options, and a run kept out of the user's profile.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstring>

namespace parvane::bench {

struct WindowBenchOptions {
    bool flag = false; // the benchmark's own switch ("--sample", "--fabricated")
    const char* screenshot = nullptr; // --screenshot FILE: the window is saved there at the end
};

inline WindowBenchOptions ReadWindowBenchOptions(int argc, char** argv, const char* flag)
{
    WindowBenchOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            options.flag = true;
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            options.screenshot = argv[++i];
    }
    return options;
}

// Settings and the temporary folder inside work, the offscreen platform unless one is chosen.
// Call before the application is made.
inline void KeepOutOfTheUsersProfile(const QTemporaryDir& work)
{
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toUtf8());
    qputenv("TMPDIR", work.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace parvane::bench
