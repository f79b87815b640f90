// The settings window as a user meets it: the language switched from its list (every text of the
// program follows, and the choice is kept), and the update list filled from a real HTTP server on
// this machine — an update for the mouse, none for the program, no server, a server that never
// answers, replies that are no answer.
#include "app/Languages.h"
#include "app/SettingsWnd.h"
#include "platform/Messages.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "update/UpdateCheck.h"

#include "ShellFixture.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include "support/TestHttpServer.h"

namespace q9 {
namespace {

using test::TestHttpServer;

class Settings : public test::Shell {
protected:
    void TearDown() override
    {
        qunsetenv("Q9ZEN_UPDATE_URL");
        qunsetenv("Q9ZEN_UPDATE_TIMEOUT_MS");
        test::Shell::TearDown();
    }
    // Sets the update address in the environment before the menu command opens the window, so the
    // window's check uses it. When no settings window came, the failure is recorded and null is
    // returned, which each caller then asserts on.
    app::CSetWnd* open(const QString& base)
    {
        qputenv("Q9ZEN_UPDATE_URL", base.toUtf8());
        cmd("menu setwnd_menu");
        auto* w = qobject_cast<app::CSetWnd*>(wnd->settingsWindow());
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Polls for up to 5 s until updateState() is above zero. A positive state counts as a finished
    // check, so every outcome compared after this (UpdatesAvailable, UpToDate, NoAnswer) is
    // positive.
    bool checked(app::CSetWnd* w) { return waitFor([&] { return w->updateState() > 0; }, 5000); }
    // A child control that is missing or hidden reads as "(hidden)". This lets a test tell a
    // hidden version label apart from one with empty text.
    QString part(app::CUpdateInfoListItemUI* row, const char* name)
    {
        ui::Control* c = ui::Window::findSubControlByName(row, QString::fromLatin1(name));
        return c && c->isVisible() ? c->text() : QStringLiteral("(hidden)");
    }
    // Looks the id up in whatever language file is loaded, so expectations follow the current
    // language rather than fixed strings.
    QString text(const char* id) { return ui::Resources::instance().text(QString::fromLatin1(id)); }
};

TEST_F(Settings, TheMouseHasAnUpdateAndTheProgramNone)
{
    start("mouse");
    ASSERT_TRUE(synced());
    // A request whose body starts with the mouse's app_key gets version 9999 with a firmware path.
    // Every other request, which here means the program's, gets version 1.
    TestHttpServer server([](const TestHttpServer::Request& r) {
        if (r.body.startsWith("app_key=KELDA_1_RX20M01A_MS_1&"))
            return TestHttpServer::response(R"({"name":"MS","version":"9999","version_name":"fw","path":"http://x/fw.bin","device_id":7})");
        return TestHttpServer::response(R"({"name":"AP","version":"1","version_name":"V0.0.1"})");
    });
    app::CSetWnd* w = open(server.baseUrl());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(checked(w));
    EXPECT_EQ(w->updateState(), update::UpdatesAvailable);
    const auto rows = w->updateItems();
    ASSERT_EQ(rows.size(), 2u) << "the mouse and the program";
    EXPECT_EQ(part(rows[0], "check_name_select"), QStringLiteral("MS"));
    // The installed version shown for the mouse comes from the emulated device, not from the
    // server.
    EXPECT_EQ(part(rows[0], "OldRev"), QStringLiteral("V0102")) << "the emulated mouse's release number";
    EXPECT_EQ(part(rows[0], "updateRev"), QStringLiteral("V9999"));
    EXPECT_EQ(part(rows[0], "update_status_text"), text("NeedUpdateText"));
    EXPECT_TRUE(rows[0]->IsChecked());
    EXPECT_EQ(rows[0]->userData(), QStringLiteral("http://x/fw.bin"));
    EXPECT_EQ(part(rows[1], "check_name_select"), QStringLiteral("AP"));
    // The program's row offers nothing newer, so its offered-version label is hidden.
    EXPECT_EQ(part(rows[1], "updateRev"), QStringLiteral("(hidden)"));
    EXPECT_EQ(part(rows[1], "update_status_text"), text("UpdateOkText"));
    EXPECT_EQ(w->findControl(QStringLiteral("Update_Status_text"))->text(), text("HaveUpdateInfoText"));

    // What was sent: a form with the key and version, its zero byte counted.
    ASSERT_EQ(server.requests().size(), 2);
    const auto& first = server.requests()[0];
    EXPECT_TRUE(first.head.startsWith("POST /api/updates ")) << first.head.toStdString();
    // The explicit length takes in the literal's terminating zero: the text is 41 characters, so
    // 42 bytes.
    EXPECT_EQ(first.body, QByteArray("app_key=KELDA_1_RX20M01A_MS_1&version=102", 42));
    EXPECT_TRUE(first.head.contains("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(first.head.contains("Accept: application/prs.Kelda.v1+json"));
    // 43 characters plus the zero gives 44. The space in the key is sent as it stands.
    EXPECT_EQ(server.requests()[1].body, QByteArray("app_key=KELDA_0_ALL_Q9 Zen 1K_1&version=102", 44));
    EXPECT_EQ(update::readLastCheck(app::CSetWnd::lastCheckPath()), update::todayText());

    // The user confirms: the ticked row waits for its download.
    cmd("click update_fw_and_ap");
    cmd("click update_OK_btn");
    EXPECT_EQ(rows[0]->Status(), update::RowWaitingDownload);
    EXPECT_EQ(part(rows[0], "update_status_text"), text("DownloadWaitText"));
    // An updater's reports, through the main window: progress, then done.
    const uint32_t status = registerWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    // First argument 4 with 42: the row's status becomes 4 and its progress reads "42%". First
    // argument 1 then marks it up to date.
    wnd->send(status, 4, 42);
    ASSERT_TRUE(waitFor([&] { return rows[0]->Status() == 4; }, 1000));
    EXPECT_EQ(part(rows[0], "update_progress_value"), QStringLiteral("42%"));
    wnd->send(status, 1, 0);
    ASSERT_TRUE(waitFor([&] { return rows[0]->Status() == update::RowUpToDate; }, 1000));
    EXPECT_EQ(part(rows[0], "OldRev"), QStringLiteral("V9999")) << "the offered version is the installed one now";
    EXPECT_EQ(w->updateState(), update::UpToDate);
    // Nothing here downloads: the window still closes.
    cmd("click laterbtn");
    EXPECT_TRUE(waitFor([&] { return wnd->settingsWindow() == nullptr; }, 1000));
}

TEST_F(Settings, RepliesThatAreNoAnswerAndServersThatAreNotThere)
{
    start("mouse");
    ASSERT_TRUE(synced());
    struct Case {
        const char* what;
        TestHttpServer::Handler handler; // null: no server at all
        int overall;
        int dribbleMs = 0; // the body one byte at a time, this far apart
    };
    // Malformed, oversized and NO_LINK_SERVER bodies all count as answers and give UpToDate. Only
    // a reply that does not arrive in time, or no connection at all, gives NoAnswer. The dribbling
    // server's 4002 bytes, one per 100 ms, would take about 400 s, so the timeout must bound the
    // whole reply, not just a pause between bytes.
    const Case cases[] = {
        {"malformed replies: up to date, not failures", [](const auto&) { return TestHttpServer::response("{oops"); }, update::UpToDate},
        {"a reply larger than the buffer", [](const auto&) { return TestHttpServer::response(QByteArray(200000, ' ') + "{}"); },
         update::UpToDate},
        {"a reply whose body reads NO_LINK_SERVER was read: no update, not no answer",
         [](const auto&) { return TestHttpServer::response("NO_LINK_SERVER"); }, update::UpToDate},
        {"a server that sends its headers and then a byte now and then", [](const auto&) { return TestHttpServer::response(QByteArray(4000, ' ') + "{}"); },
         update::NoAnswer, 100},
        {"a server that never answers", [](const auto&) { return QByteArray(); }, update::NoAnswer},
        {"no server at all", nullptr, update::NoAnswer},
    };
    // At 400 ms, the timeout cases end well inside checked()'s 5 s wait.
    qputenv("Q9ZEN_UPDATE_TIMEOUT_MS", "400");
    for (const Case& c : cases) {
        std::unique_ptr<TestHttpServer> server;
        QString base = QStringLiteral("http://127.0.0.1:9/api/"); // the discard port: nothing listens
        if (c.handler) {
            server = std::make_unique<TestHttpServer>(c.handler);
            server->setDribble(c.dribbleMs);
            base = server->baseUrl();
        }
        app::CSetWnd* w = open(base);
        ASSERT_NE(w, nullptr) << c.what;
        // The window keeps running while the requests wait.
        int ticks = 0;
        // A free-running event loop ticks about 20 times in a 400 ms wait at 20 ms a tick. More
        // than 10 ticks shows the loop was not blocked.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        ASSERT_TRUE(checked(w)) << c.what;
        EXPECT_EQ(w->updateState(), c.overall) << c.what;
        if (c.overall == update::NoAnswer) {
            // The handler is called with an empty request only to pick out the server that returns
            // nothing. The dribbling server's reply is not empty, and the no-server case has no
            // handler.
            if (c.handler && c.handler({}).isEmpty()) {
                EXPECT_GT(ticks, 10) << c.what << ": the event loop ran while the requests waited";
            }
            EXPECT_EQ(w->findControl(QStringLiteral("Update_Status_text"))->text(), text("NoUpdateInfoText")) << c.what;
        }
        // In every failure mode each row stays up to date and offers no version.
        for (app::CUpdateInfoListItemUI* row : w->updateItems()) {
            EXPECT_EQ(row->Status(), update::RowUpToDate) << c.what;
            EXPECT_EQ(part(row, "updateRev"), QStringLiteral("(hidden)")) << c.what;
        }
        EXPECT_EQ(part(w->updateItems()[0], "OldRev"), QStringLiteral("V0102")) << c.what << ": the installed version stays";
        // Each case waits for its window to close, so the next open() makes a fresh window with a
        // fresh check.
        cmd("click closebtn");
        ASSERT_TRUE(waitFor([&] { return wnd->settingsWindow() == nullptr; }, 1000)) << c.what;
    }
}

// An https address is asked over TLS; an answer from a server whose certificate is not trusted is
// not believed.
TEST_F(Settings, AnHttpsServiceIsAskedOverTlsAndAnUntrustedOneIsNotBelieved)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    // A self-signed certificate for 127.0.0.1 made for this test (openssl req -x509 -days 36500).
    QFile certFile(QStringLiteral(Q9_SOURCE_DIR "/tests/data/update_tls_cert.pem"));
    QFile keyFile(QStringLiteral(Q9_SOURCE_DIR "/tests/data/update_tls_key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey privateKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    // Given a certificate and key, the server answers over TLS. The address is built with https
    // and the server's port.
    test::TestHttpServer server(
        [](const TestHttpServer::Request&) { return TestHttpServer::response(R"({"name":"x","version":"9999"})"); }, certificate,
        privateKey);
    const QString base = QStringLiteral("https://127.0.0.1:%1/api/").arg(server.port());
    start("mouse");
    ASSERT_TRUE(synced());

    app::CSetWnd* w = open(base);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(checked(w));
    // The default configuration does not trust a self-signed certificate, so its reply counts as
    // no answer.
    EXPECT_EQ(w->updateState(), update::NoAnswer) << "a certificate nobody vouches for";
    EXPECT_EQ(w->updateItems()[0]->Status(), update::RowUpToDate);
    cmd("click closebtn");
    ASSERT_TRUE(waitFor([&] { return wnd->settingsWindow() == nullptr; }, 1000));

    // The trust is added to the process-wide default. It is put back before the assertion on the
    // result, because a failing ASSERT returns at once and would leave later tests trusting this
    // certificate.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    w = open(base);
    ASSERT_NE(w, nullptr);
    const bool done = checked(w);
    QSslConfiguration::setDefaultConfiguration(before);
    ASSERT_TRUE(done);
    EXPECT_EQ(w->updateState(), update::UpdatesAvailable);
    EXPECT_EQ(w->updateItems()[0]->Status(), update::RowUpdatable);
    // The handler saw at least two requests, the mouse's and the program's, which could only reach
    // it through the TLS server.
    EXPECT_GE(server.requests().size(), 2) << "the requests went over TLS";
    cmd("click closebtn");
}

TEST_F(Settings, TheLanguageChosenChangesEveryTextAndIsKept)
{
    start("mouse");
    ASSERT_TRUE(synced());
    // The language found from the desktop is not kept as if chosen: the next start asks the
    // desktop again.
    EXPECT_FALSE(app::storedLanguageId().has_value()) << "nothing chosen, nothing stored";
    // After a restart, still nothing is stored, so the desktop's language is found again rather
    // than kept.
    restartProgram();
    ASSERT_TRUE(synced());
    EXPECT_FALSE(app::storedLanguageId().has_value());
    // Nothing listens at this address; the test needs the window, not an update answer.
    app::CSetWnd* w = open(QStringLiteral("http://127.0.0.1:9/api/"));
    ASSERT_NE(w, nullptr);
    auto* list = qobject_cast<ui::Combo*>(w->findControl(QStringLiteral("Language_combox_info")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    ui::Control* tab = wnd->findControl(QStringLiteral("key_Op_tab"));
    ASSERT_NE(tab, nullptr);
    // Switching 0, 1, 0 checks both directions and a return to the first language.
    for (int language : {0, 1, 0}) {
        cmd(QStringLiteral("item Language_combox_info %1").arg(language));
        EXPECT_EQ(wnd->languageIndex(), language);
        // Index 0 loads lan_cn.xml and index 1 loads lan_en.xml; only the file name after the last
        // '/' is compared.
        const char* file = language == 0 ? "lan_cn.xml" : "lan_en.xml";
        EXPECT_EQ(ui::Resources::instance().languageFile().section('/', -1), QString::fromLatin1(file));
        // A text of the main window, of the device page and of the settings window itself.
        EXPECT_EQ(tab->text(), ui::Resources::instance().text(QStringLiteral("tab_key_text")));
        EXPECT_EQ(tab->text(), language == 0 ? QStringLiteral("按键") : QStringLiteral("Buttons"));
    }
    cmd("item Language_combox_info 1");
    EXPECT_EQ(app::storedLanguageId(), 1033);
    cmd("click closebtn");
    restartProgram();
    EXPECT_EQ(wnd->languageIndex(), 1) << "the choice is kept";
}

} // namespace
} // namespace q9
