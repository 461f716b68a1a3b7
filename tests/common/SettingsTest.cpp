/*
 * Writes, reads and removes settings through the real store, an INI file below XDG_CONFIG_HOME,
 * then checks the helpers that turn a stored text into a flag or a check state. Values come back
 * as text whatever the type of the default, and a read gives the default when the store has no
 * such key or cannot be used. The store is one file shared by the tests, so the fixture clears it
 * before and after each of its tests. Where a test puts something unusable in the store's place,
 * it also takes that away again.
 */
#include "common/Settings.h"
#include "ScriptedMessages.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { test::ClearSettings(); }
    void TearDown() override { test::ClearSettings(); }
};

TEST_F(SettingsTest, DefaultsWriteReadRemove)
{
    EXPECT_EQ(ReadSetting("Compare", "SourceFolder", QString()), "");
    EXPECT_EQ(ReadSetting("Compare", "SaveFolders", 1), "1");
    EXPECT_EQ(ReadSetting("DirectoryDisplay", "TextDelimiter", "\t"), "\t");

    WriteSetting("General", "AppMaximized", "1");
    // Commas, semicolons, quotes, equals signs and brackets can all mean something in INI syntax,
    // so this value comes back unchanged only if it is quoted or escaped on the way out.
    WriteSetting("Compare", "Extensions", "txt, htm;\"odd\" = [x]");
    WriteSetting("Compare", "SourceFolder", "/home/u/R\u00e9sum\u00e9s/");
    WriteSetting("Compare", "Prefix", "");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "1");
    EXPECT_EQ(ReadSetting("Compare", "Extensions", ""), "txt, htm;\"odd\" = [x]");
    EXPECT_EQ(ReadSetting("Compare", "SourceFolder", ""), "/home/u/R\u00e9sum\u00e9s/");
    EXPECT_EQ(ReadSetting("Compare", "Prefix", "default"), ""); // stored empty is not missing
    EXPECT_EQ(SettingsFilePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Parvane/Parvane.ini");

    WriteSetting("General", "AppMaximized", "0");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 1), "0");
    // Removal takes out one key: Extensions, in the same section, has to survive it.
    RemoveSetting("Compare", "SourceFolder");
    EXPECT_EQ(ReadSetting("Compare", "SourceFolder", "none"), "none");
    EXPECT_EQ(ReadSetting("Compare", "Extensions", ""), "txt, htm;\"odd\" = [x]");
}

TEST_F(SettingsTest, RemovingAMissingKeyChangesNothing)
{
    // Nothing has been written yet, so the removal must not create the file either.
    RemoveSetting("Compare", "TargetFolder");
    EXPECT_FALSE(QFileInfo::exists(SettingsFilePath()));
    WriteSetting("Compare", "SourceFolder", "/x");
    RemoveSetting("Compare", "TargetFolder");
    EXPECT_EQ(ReadSetting("Compare", "SourceFolder", ""), "/x");
}

TEST_F(SettingsTest, HandEditedListsReadAsText)
{
    QDir().mkpath(QFileInfo(SettingsFilePath()).path());
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Unquoted commas make Qt's own INI reader return a list. The value has to come back as the
    // one text that was typed, commas included.
    file.write("[General]\nAppMaximized=1\n[Replace]\nExtensions=txt,htm,xml\n");
    file.close();
    EXPECT_EQ(ReadSetting("Replace", "Extensions", ""), "txt,htm,xml");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "1");
    WriteSetting("General", "AppMaximized", "0");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 1), "0");
    RemoveSetting("General", "AppMaximized");
    // The default 7 differs from both values the key has held, so getting it back proves that the
    // key is gone.
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 7), "7");
}

TEST_F(SettingsTest, AnUnwritableStoreIsSaidOnceAndDoesNotCrash)
{
    // A file where the store's folder should be: nothing can be written below it.
    const QString folder = QFileInfo(SettingsFilePath()).path();
    // The folder has to go first, since a plain file cannot be created under a name that a folder
    // still holds.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    test::ScopedScriptedMessages messages;
    WriteSetting("General", "AppMaximized", "1");
    WriteSetting("Compare", "Extensions", "txt");
    RemoveSetting("General", "AppMaximized");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "0");
    // Said once, not once per write.
    ASSERT_EQ(messages->asked.size(), size_t(1));
    EXPECT_EQ(messages->asked[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(messages->asked[0].text.contains(SettingsFilePath()));
    // The blocking file would keep every later test from creating the store's folder.
    QFile::remove(folder);
}

// A pipe, a folder or random bytes where the settings file belongs: the defaults are used,
// nothing hangs, nothing is written over it, and the problem is there for the window to show.
TEST_F(SettingsTest, AStoreThatIsNotTextGivesTheDefaults)
{
    ::alarm(30); // a read that blocks on the pipe fails the run instead of hanging it
    const QString path = SettingsFilePath();
    const std::string file = QFile::encodeName(path).toStdString();
    QDir().mkpath(QFileInfo(path).path());
    // The length is passed because the text holds NUL bytes; without it the string would end at
    // the first one.
    const std::string noise("\x89PNG\r\n\x1a\n\0\0\xff\xfe[General]\nAppMaximized=1\n", 32);
    const struct {
        const char* what;
        // Called inside the loop, not while the table is built, because all three obstacles use
        // the same path and each must be gone before the next is made.
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
            "it is not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, "it is a folder"},
        {"random bytes",
            [&] {
                std::ofstream out(file, std::ios::binary);
                out << noise;
            },
            "it does not hold text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        test::ScopedScriptedMessages messages;
        EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "0");
        EXPECT_EQ(ReadSetting("Compare", "SaveFolders", 1), "1");
        // With an unusable store, the write and the removal must leave no trace: the read after
        // them still gives its default "0", and the file is compared byte by byte further down.
        WriteSetting("General", "AppMaximized", "1");
        RemoveSetting("Compare", "SaveFolders");
        EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "0");
        const QString problem = SettingsProblem();
        EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.why))) << problem.toStdString();
        EXPECT_TRUE(messages->asked.empty()) << "the window shows it, once";
        // Only this case has content to compare. Opening the pipe for reading would block, and a
        // folder has no bytes to read.
        if (std::string(c.what) == "random bytes") {
            std::ifstream in(file, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), noise);
        }
        std::filesystem::remove_all(file);
    }
    ::alarm(0);
    // Once the path is free the problem is forgotten and the store works again within the same
    // process.
    EXPECT_TRUE(SettingsProblem().isEmpty());
    WriteSetting("General", "AppMaximized", "1");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "1");
}

TEST(SettingConversionsTest, Table)
{
    // The first flag compares as a number, so "1.0" and " 1 " equal one. The second accepts any
    // finite number but zero, so "2", "-1" and "0.5" are true. The check state is 1 just where the
    // first flag is true. Text that is not a number as a whole, such as "1x", counts as zero, and
    // so do "nan" and "inf".
    const struct {
        const char* text;
        bool equalsOne, trueFalse;
        int checkState;
    } cases[] = {
        {"1", true, true, 1},
        {"1.0", true, true, 1},
        {" 1 ", true, true, 1},
        {"0", false, false, 0},
        {"2", false, true, 0},
        {"-1", false, true, 0},
        {"0.5", false, true, 0},
        {"", false, false, 0},
        {"yes", false, false, 0},
        {"1x", false, false, 0},
        {"nan", false, false, 0},
        {"inf", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingEqualsOne(c.text), c.equalsOne);
        EXPECT_EQ(SettingTrueFalse(c.text), c.trueFalse);
        EXPECT_EQ(SettingCheckState(c.text), c.checkState);
    }
}

} // namespace
} // namespace parvane
