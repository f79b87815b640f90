// The update check's request and the reading of its reply, the installed version, the date file,
// and which language a first start takes.
#include "app/Languages.h"
#include "update/UpdateCheck.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace q9 {
namespace {

// A firmware row: its version is hexadecimal (0x105 shows as 105 in the body and as V0105 when
// installed), and its last text field is empty, unlike appRow's.
ModelEntry mouseRow(int version, int flag = 1) { return {1, flag, version, L"KELDA", L"RX20M01A", L"MS", L"MS", L""}; }
// An application row: its version is decimal, and its last field V0102 is what installedText shows
// for it before any reply.
ModelEntry appRow(int version) { return {0, 1, version, L"KELDA", L"ALL", L"Q9 Zen 1K", L"AP", L"V0102"}; }

TEST(UpdateRequest, KeyAndBodyAsTheServiceKnowsThem)
{
    // The key joins the row's fourth, first, fifth and sixth fields and then the flag, with
    // underscores: KELDA, 1, RX20M01A, MS, 1.
    EXPECT_EQ(update::makeAppKey(mouseRow(0x105)), QStringLiteral("KELDA_1_RX20M01A_MS_1"));
    // A flag of -1 goes into the key with its sign.
    EXPECT_EQ(update::makeAppKey(mouseRow(0x105, -1)), QStringLiteral("KELDA_1_RX20M01A_MS_-1")) << "through the receiver";
    EXPECT_EQ(update::makeAppKey(appRow(102)), QStringLiteral("KELDA_0_ALL_Q9 Zen 1K_1"));
    // The body is sent with its terminating zero; the application's version is decimal, a
    // firmware's hexadecimal; the space of the key is not encoded.
    EXPECT_EQ(update::requestBody(mouseRow(0x105)), QByteArray("app_key=KELDA_1_RX20M01A_MS_1&version=105", 42));
    // Here the zero is written out: 8 + 23 + 9 + 3 = 43 characters and the explicit zero make 44,
    // so the literal's implicit zero is left out.
    EXPECT_EQ(update::requestBody(appRow(102)), QByteArray("app_key=KELDA_0_ALL_Q9 Zen 1K_1&version=102\0", 44));
    EXPECT_EQ(update::requestBody(mouseRow(0x105)).back(), '\0');
}

TEST(UpdateReply, RowsAsTheRepliesGiveThem)
{
    // Each case pairs a row with a raw reply and gives the status, installed text, latest text and
    // name expected back.
    struct Case {
        const char* what;
        ModelEntry row;
        QByteArray reply;
        int status;
        QString current, latest, name;
    };
    // Firmware rows report latest as V plus the reply's raw version, while application rows take
    // version_name when it is given; 4294967399 is 2^32 + 103, so a 32-bit cut would read it as
    // newer than 102.
    const Case cases[] = {
        {"a newer firmware", mouseRow(0x105), R"({"name":"x","version":"106","version_name":"v","path":"p"})", 1, "V0105", "V106", "x"},
        {"the same firmware", mouseRow(0x105), R"({"name":"x","version":"105"})", 7, "V0105", "V105", "x"},
        {"hexadecimal: 10a is newer than 109", mouseRow(0x109), R"({"name":"x","version":"10a"})", 1, "V0109", "V10a", "x"},
        {"a newer application", appRow(102), R"({"name":"x","version":"103","version_name":"V1.0.3"})", 1, "V102", "V1.0.3", "x"},
        {"no name: unanswered", appRow(102), R"({"version":"999"})", 1, "V102", "", ""},
        {"not JSON", mouseRow(0x105), "<html>", 7, "", "", ""},
        {"a body that reads NO_LINK_SERVER was read: the service was reached", mouseRow(0x105), "NO_LINK_SERVER", 7, "", "", ""},
        {"a version past 32 bits is no update (cut, 4294967399 would be 103)", appRow(102),
         R"({"name":"x","version":"4294967399","version_name":"V?"})", 7, "V102", "V?", "x"},
        {"a firmware version past 32 bits is no update", mouseRow(0x105), R"({"name":"x","version":"100000106"})", 7, "V0105", "V100000106", "x"},
        {"a version far past 64 bits is no update", appRow(102), R"({"name":"x","version":"99999999999999999999999"})", 7, "V102", "", "x"},
    };
    // With the reached flag false the body is not read and the name becomes NO_LINK_SERVER,
    // whereas a reached body with that same text gives an empty name.
    const update::UpdateRow unreached = update::evaluateReply(mouseRow(0x105), "{}", false);
    EXPECT_EQ(unreached.name, QStringLiteral("NO_LINK_SERVER")) << "not reached";
    EXPECT_EQ(unreached.status, 7);
    for (const Case& c : cases) {
        const update::UpdateRow r = update::evaluateReply(c.row, c.reply);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.currentVersion, c.current) << c.what;
        EXPECT_EQ(r.latestVersion, c.latest) << c.what;
        EXPECT_EQ(r.name, c.name) << c.what;
    }
    // The reply's path field is passed on as the download address.
    EXPECT_EQ(update::evaluateReply(mouseRow(0x105), R"({"name":"x","version":"106","path":"http://d/f.bin"})").downloadAddress,
              QStringLiteral("http://d/f.bin"));
    // Before a reply, firmware text comes from the hexadecimal version padded to four digits,
    // while the application's comes from the row's own text, so it reads V0102 where evaluateReply
    // gave V102.
    EXPECT_EQ(update::installedText(mouseRow(0x105)), QStringLiteral("V0105"));
    EXPECT_EQ(update::installedText(appRow(102)), QStringLiteral("V0102")) << "the table's text before the answer";
}

TEST(UpdateVersion, TheInstalledVersionIsTheBuildsNumber)
{
    // Dots are dropped and the digits read as one number: 1.0.2 gives 102 and 2.10.0 gives 2100,
    // while an empty string gives 0.
    EXPECT_EQ(update::installedAppVersion(QStringLiteral("1.0.2")), 102);
    EXPECT_EQ(update::installedAppVersion(QStringLiteral("2.10.0")), 2100);
    EXPECT_EQ(update::installedAppVersion(QStringLiteral("")), 0);
}

TEST(UpdateDate, TheLastCheckIsKeptAsYearMonthDay)
{
    // The file lives in a fresh temporary directory, so it does not exist before the first read,
    // which must give an empty text.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("updatetime.config"));
    EXPECT_TRUE(update::readLastCheck(path).isEmpty()) << "never checked";
    ASSERT_TRUE(update::writeLastCheck(path, QStringLiteral("2024-3-7")));
    EXPECT_EQ(update::readLastCheck(path), QStringLiteral("2024-3-7"));
    const QString today = update::todayText();
    // Today's text has no leading zeros in month or day, the same form as the 2024-3-7 written
    // above.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-[1-9]\\d?-[1-9]\\d?$")).match(today).hasMatch()) << today.toStdString();
}

TEST(Languages, AFirstStartFollowsTheDesktopAndAChoiceIsKept)
{
    // chooseLanguage returns an index into this list, not an id: 0 for the 520 entry, 1 for 1033.
    const std::vector<app::LanguageEntry> list = {{520, "cn", "lan_cn.xml", "lang_cn_text"}, {1033, "en", "lan_en.xml", "lang_en_text"}};
    struct Case {
        const char* what;
        std::optional<int> stored;
        QLocale desktop;
        int want;
    };
    // A stored id that an entry has wins over the desktop; with nothing stored a Chinese desktop,
    // for China or Taiwan, gives index 0 and any other gives 1; an unknown stored id falls back to
    // 0 even on an English desktop.
    const Case cases[] = {
        {"Chinese desktop, nothing chosen", std::nullopt, QLocale(QLocale::Chinese, QLocale::China), 0},
        {"Taiwanese desktop, nothing chosen", std::nullopt, QLocale(QLocale::Chinese, QLocale::Taiwan), 0},
        {"English desktop, nothing chosen", std::nullopt, QLocale(QLocale::English, QLocale::UnitedStates), 1},
        {"German desktop, nothing chosen", std::nullopt, QLocale(QLocale::German, QLocale::Germany), 1},
        {"English chosen on a Chinese desktop", 1033, QLocale(QLocale::Chinese, QLocale::China), 1},
        {"Chinese chosen on an English desktop", 520, QLocale(QLocale::English, QLocale::UnitedStates), 0},
        {"a stored id no entry has", 77, QLocale(QLocale::English, QLocale::UnitedStates), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::chooseLanguage(list, c.stored, c.desktop), c.want) << c.what;
}

} // namespace
} // namespace q9
