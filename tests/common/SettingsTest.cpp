#include "common/Settings.h"
#include "ScriptedMessages.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
    RemoveSetting("Compare", "SourceFolder");
    EXPECT_EQ(ReadSetting("Compare", "SourceFolder", "none"), "none");
    EXPECT_EQ(ReadSetting("Compare", "Extensions", ""), "txt, htm;\"odd\" = [x]");
}

TEST_F(SettingsTest, RemovingAMissingKeyChangesNothing)
{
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
    file.write("[General]\nAppMaximized=1\n[Replace]\nExtensions=txt,htm,xml\n");
    file.close();
    EXPECT_EQ(ReadSetting("Replace", "Extensions", ""), "txt,htm,xml");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 0), "1");
    WriteSetting("General", "AppMaximized", "0");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 1), "0");
    RemoveSetting("General", "AppMaximized");
    EXPECT_EQ(ReadSetting("General", "AppMaximized", 7), "7");
}

TEST_F(SettingsTest, AnUnwritableStoreIsSaidOnceAndDoesNotCrash)
{
    // A file where the store's folder should be: nothing can be written below it.
    const QString folder = QFileInfo(SettingsFilePath()).path();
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
    QFile::remove(folder);
}

TEST(SettingConversionsTest, Table)
{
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
