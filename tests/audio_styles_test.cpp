// The user's audio styles in "AudioFile.json": the first start takes the default file, a copy
// without "Device" is replaced, a save keeps what else the file holds, and what the companion is
// sent for a style.
#include "profile/AudioStyles.h"
#include "profile/JsonFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace q9 {
namespace {

struct AudioStyleFiles : testing::Test {
    QTemporaryDir dir;
    std::wstring user() const { return (dir.path() + QStringLiteral("/AudioFile.json")).toStdWString(); }
    std::wstring def() const { return (dir.path() + QStringLiteral("/default.json")).toStdWString(); }
    void SetUp() override
    {
        Json::Value d;
        d["Device"]["AudioLightInfo"]["nAudioStyle"] = 2;
        d["Device"]["AudioLightInfo"]["nStyleName3"] = "第三组";
        d["Device"]["AudioLightInfo"]["nStyleG2"] = 0;
        d["Device"]["AudioLightInfo"]["nStyleR2"] = 300; // its low byte: 44
        ASSERT_EQ(WriteJsonFile(def(), d), 0);
    }
};

// The default fills in what the user's copy lacks: a missing file is the default's content; a copy
// without "Device" gets the default's and keeps its other members; a copy that does not parse is
// kept beside as "AudioFile.json.bad" before it is replaced, as every damaged file is.
TEST_F(AudioStyleFiles, TheFirstStartTakesTheDefaultAndACopyWithoutDeviceIsReplaced)
{
    const QString bad = QString::fromStdWString(user()) + QStringLiteral(".bad");
    const struct {
        const char* existing;
        bool otherKept;
        bool badKept;
    } cases[] = {{"", false, false}, {R"({"Other": 1})", true, false}, {"not json", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        QFile::remove(bad);
        if (*c.existing) {
            QFile f(QString::fromStdWString(user()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.existing);
        } else {
            QFile::remove(QString::fromStdWString(user()));
        }
        AudioStyleFile file(user(), def());
        file.Load();
        const AudioStyleRecord r = file.record();
        EXPECT_EQ(r.style, 2);
        EXPECT_EQ(r.names[2], L"第三组");
        EXPECT_EQ(r.levels[2][0], 44);
        const Json::Value now = ReadJsonFile(user());
        EXPECT_EQ(now["Device"], ReadJsonFile(def())["Device"]) << "the default's styles";
        EXPECT_EQ(now.isMember("Other"), c.otherKept);
        QFile kept(bad);
        EXPECT_EQ(kept.exists(), c.badKept);
        if (c.badKept && kept.open(QIODevice::ReadOnly))
            EXPECT_EQ(kept.readAll(), QByteArray(c.existing));
    }
}

// A hand-edited file may hold any number: beyond int64 (the read used to throw at every start),
// negative, real, or out of every integer range. Each reads as its low byte or 0, never an abort.
TEST_F(AudioStyleFiles, ANumberOfAnySizeReadsAsItsLowByte)
{
    const struct {
        const char* text;
        int want;
    } cases[] = {
        {"9223372036854775808", 0x00}, {"18446744073709551615", 0xFF}, {"-9223372036854775808", 0x00},
        {"-1", 0xFF},                  {"300", 44},                     {"2.0", 2},
        {"1e30", 0},                   {"-1e30", 0},                    {"\"7\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QFile f(QString::fromStdWString(user()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral(R"({"Device": {"AudioLightInfo": {"nAudioStyle": 1, "nStyleR1": %1}}})").arg(QString::fromLatin1(c.text)).toUtf8());
        f.close();
        AudioStyleFile file(user(), def());
        file.Load();
        EXPECT_EQ(file.record().levels[1][0], c.want);
        EXPECT_EQ(file.record().style, 1);
    }
}

TEST_F(AudioStyleFiles, ASaveReplacesOnlyDeviceAndKeepsTheRestOfTheFile)
{
    Json::Value mine;
    mine["Device"]["AudioLightInfo"]["nAudioStyle"] = 1;
    mine["Device"]["Extra"] = "kept while loaded";
    mine["Elsewhere"] = 7;
    ASSERT_EQ(WriteJsonFile(user(), mine), 0);
    AudioStyleFile file(user(), def());
    file.Load();
    AudioStyleRecord r = file.record();
    EXPECT_EQ(r.style, 1);
    r.style = 3;
    r.names[3] = L"Night";
    r.levels[3] = {1, 2, 3};
    file.store(r);
    file.Save();
    const Json::Value saved = ReadJsonFile(user());
    EXPECT_EQ(saved["Elsewhere"].asInt(), 7);
    EXPECT_EQ(saved["Device"]["Extra"].asString(), "kept while loaded");
    AudioStyleFile again(user(), def());
    again.Load();
    EXPECT_EQ(again.record(), r);

    again.Reset();
    EXPECT_EQ(again.record().style, 2) << "a reset takes the default styles";
    EXPECT_EQ(ReadJsonFile(user())["Device"], ReadJsonFile(def())["Device"]);
    EXPECT_EQ(ReadJsonFile(user())["Elsewhere"].asInt(), 7) << "and keeps what else the file holds";
}

TEST(AudioStyleLevels, GreenZeroIsSentAsOneAndAStyleBeyondTheFourSendsNothing)
{
    AudioStyleRecord r;
    r.style = 1;
    r.levels[1] = {9, 0, 4};
    std::array<int32_t, 3> rgb{};
    ASSERT_TRUE(StyleLevels(r, rgb));
    EXPECT_EQ(rgb, (std::array<int32_t, 3>{9, 1, 4}));
    EXPECT_EQ(r.levels[1][1], 0) << "the record keeps 0";
    r.style = 4;
    EXPECT_FALSE(StyleLevels(r, rgb));
}

} // namespace
} // namespace q9
