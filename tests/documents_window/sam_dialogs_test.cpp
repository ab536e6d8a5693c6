// The plain picture dialogs: property defaults and limits, and Execute.
#include <gtest/gtest.h>

#include "mDialogs/sam_dialogs.h"
#include "scripted_prompts.h"

namespace {

using namespace zolt;
using namespace zolt::testing_support;

// A new TOpenSamDialog must already carry each of these values before any setter runs; the
// Japanese captions and hints are compared as whole literals, so any change of wording in the
// dialog breaks this test.
TEST(SamDialogs, DefaultsAsPublished)
{
    TOpenSamDialog d;
    EXPECT_EQ(d.filter, default_picture_filter());
    EXPECT_TRUE(d.SaveSamnaile);
    EXPECT_EQ(d.SamnaileCount(), 100);
    EXPECT_EQ(d.SamnaileSize(), 90);
    EXPECT_EQ(d.SamnaileName(), QStringLiteral("ImgList.001"));
    EXPECT_EQ(d.SaveMode, TSaveMode::smJpeg);
    EXPECT_EQ(d.ZoomMode, TZoomMode::ReSampling);
    EXPECT_EQ(d.LBtnCaption, QStringLiteral("新ｻﾑﾈｲﾙ"));
    EXPECT_EQ(d.RBtnCaption, QStringLiteral("旧ｻﾑﾈｲﾙ"));
    EXPECT_TRUE(d.ShowHint);
    EXPECT_EQ(d.LBtnHint, QStringLiteral("サムネイルを新規に作成"));
    EXPECT_EQ(d.RBtnHint, QStringLiteral("前回のムネイルページを表示"));
    EXPECT_TRUE(d.ShowErorr);
    // Only the first ";;"-separated entry of the filter is searched, so every listed extension has
    // to sit in that first entry itself and not in a later one.
    for (const char* ext : {"*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.emf", "*.wmf"})
        EXPECT_TRUE(d.filter.section(QStringLiteral(";;"), 0, 0).contains(QLatin1String(ext))) << ext;
}

TEST(SamDialogs, OutOfRangeValuesAreIgnored)
{
    // Each row passes the same value to both setters on a fresh dialog. Count keeps values from 20
    // to 300 and size keeps values from 70 to 240; anything outside leaves the default, so 241 is
    // stored as a count while the size stays 90, and 301 leaves both at 100 and 90.
    const struct {
        int value;
        int count_after;  // starting from 100
        int size_after;   // starting from 90
    } cases[] = {{19, 100, 90}, {20, 20, 90}, {69, 69, 90}, {70, 70, 70}, {240, 240, 240},
                 {241, 241, 90}, {300, 300, 90}, {301, 100, 90}};
    for (const auto& c : cases) {
        TOpenSamDialog d;
        d.SetSamnaileCount(c.value);
        d.SetSamnaileSize(c.value);
        EXPECT_EQ(d.SamnaileCount(), c.count_after) << c.value;
        EXPECT_EQ(d.SamnaileSize(), c.size_after) << c.value;
    }
}

TEST(SamDialogs, CacheNameGetsItsFirstPageSuffix)
{
    // Per this table, a name that already contains ".001" is kept as set and any other name gains
    // ".001", so "x.002" becomes "x.002.001".
    const struct {
        const char* set;
        const char* becomes;
    } cases[] = {{"Thumbs", "Thumbs.001"}, {"Pages.001.bak", "Pages.001.bak"}, {"ImgList.001", "ImgList.001"},
                 {"x.002", "x.002.001"}};
    for (const auto& c : cases) {
        TOpenSamDialog d;
        d.SetSamnaileName(QString::fromLatin1(c.set));
        EXPECT_EQ(d.SamnaileName(), QString::fromLatin1(c.becomes)) << c.set;
    }
}

// A cancelled Execute returns false and leaves file_name as it was. An accepted one returns true
// and copies the scripted choice into both file_name and selected_files().
TEST(SamDialogs, ExecuteRunsTheCommonDialog)
{
    ScriptedPrompts prompts;
    TOpenSamDialog open;
    open.file_name = QStringLiteral("/old.jpg");
    prompts.expect_cancel(PromptKind::OpenFile);
    EXPECT_FALSE(open.Execute(prompts));
    EXPECT_EQ(open.file_name, QStringLiteral("/old.jpg"));
    EXPECT_EQ(open.title, QStringLiteral("開く"));

    prompts.expect(PromptKind::OpenFile, QStringLiteral("/pics/a.jpg"));
    EXPECT_TRUE(open.Execute(prompts));
    EXPECT_EQ(open.file_name, QStringLiteral("/pics/a.jpg"));
    EXPECT_EQ(open.selected_files(), QStringList{QStringLiteral("/pics/a.jpg")});

    TSaveSamDialog save;
    prompts.expect(PromptKind::SaveFile, QStringLiteral("/pics/b.jpg"));
    EXPECT_TRUE(save.Execute(prompts));
    EXPECT_EQ(save.title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(save.file_name, QStringLiteral("/pics/b.jpg"));

    // A title set by the caller reaches the shown dialog spec, read back from the last entry of
    // prompts.shown even though that dialog was cancelled.
    TOpenSamDialog titled;
    titled.title = QStringLiteral("背景");
    prompts.expect_cancel(PromptKind::OpenFile);
    titled.Execute(prompts);
    EXPECT_EQ(prompts.shown.back().file.title, QStringLiteral("背景"));
}

}  // namespace
