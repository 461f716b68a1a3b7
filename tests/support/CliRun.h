#pragma once
// Runs the built parvane-cli as a program and keeps what it printed. The test's CMake gives
// PARVANE_CLI_PATH.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

namespace parvane::test {

struct CliRun {
    int status = -1; // the exit status; -1 when it crashed or did not end
    std::string out; // standard output, whole
    std::vector<std::string> lines; // standard output by line
    std::string err;
};

// program {args} in exactly the given environment, in workingFolder when one is given.
inline CliRun RunProgram(const QString& program, const QStringList& args,
    const QProcessEnvironment& environment, const QString& workingFolder = {})
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    process.start(program, args);
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    size_t start = 0;
    while (start < run.out.size()) {
        const size_t end = run.out.find('\n', start);
        run.lines.push_back(run.out.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    run.err = process.readAllStandardError().toStdString();
    // A crash or a sanitizer's report: its words are on standard error (a child a test kills
    // on purpose says nothing).
    if (run.status == -1 && !run.err.empty())
        std::fprintf(stderr, "%s crashed; its standard error:\n%s\n",
            program.toLocal8Bit().constData(), run.err.c_str());
    return run;
}

// parvane-cli {args}, with the variables of extraEnvironment set on top of the test's own, in
// workingFolder when one is given.
inline CliRun RunCli(const QString& program, const QStringList& args,
    const QProcessEnvironment& extraEnvironment = {}, const QString& workingFolder = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extraEnvironment);
    return RunProgram(program, args, environment, workingFolder);
}

} // namespace parvane::test
