// What the double refuses as the engine does: a backup restored with a password that is not the
// profile's, a source added from an address that is not a web address.
#include "maintenance_store.h"
#include "signed_in_double.h"
#include "sources_store.h"

#include <QtTest>

using namespace tsy::enginedouble;

class TestRefusalsDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A restore takes the open profile's password, unless a test set another one.
    void restoreChecksTheProfilePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("setByTest"); // "-": none
        QTest::addColumn<int>("status");
        QTest::newRow("the profile's") << "pw-123456" << "-" << 200;
        QTest::newRow("another") << "anything" << "-" << 401;
        QTest::newRow("empty") << "" << "-" << 401;
        QTest::newRow("the test's") << "right" << "right" << 200;
        QTest::newRow("the profile's, when the test set another") << "pw-123456" << "right" << 401;
    }
    void restoreChecksTheProfilePassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, setByTest);
        QFETCH(int, status);
        SignedInDouble d;
        auto &maintenance = d.server.data<MaintenanceDouble>();
        if (setByTest != QLatin1String("-"))
            maintenance.restorePassword = setByTest;
        const std::string body = boost::json::serialize(boost::json::object{{"password", password.toStdString()}, {"confirmation", "RESTORE"}});
        const auto reply = d.call("POST", QStringLiteral("/backups/bk-3/restore"), QByteArray::fromStdString(body));
        QCOMPARE(reply.status, status);
        QCOMPARE(maintenance.restores, status == 200 ? 1 : 0);
        if (status == 401)
            QCOMPARE(text(reply.object()["code"]), QStringLiteral("invalid_password"));
    }

    // A source is added from an http or https address only; anything else is the engine's
    // validation refusal, naming the field.
    void sourceAddressMustBeWeb_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::newRow("https") << "https://feeds.example/jobs" << 201;
        QTest::newRow("http, upper case") << "HTTP://feeds.example" << 201;
        QTest::newRow("ftp") << "ftp://feeds.example/jobs" << 422;
        QTest::newRow("file") << "file:///etc/passwd" << 422;
        QTest::newRow("script") << "javascript:alert(1)" << 422;
        QTest::newRow("no scheme") << "feeds.example/jobs" << 422;
        QTest::newRow("no host") << "https://" << 422;
        QTest::newRow("words") << "my favourite site" << 422;
        QTest::newRow("blank") << "" << 422;
    }
    void sourceAddressMustBeWeb()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        SignedInDouble d;
        const auto before = d.server.data<SourcesDouble>().items().size();
        const std::string body = boost::json::serialize(boost::json::object{{"url", url.toStdString()}});
        auto reply = d.call("POST", QStringLiteral("/sources"), QByteArray::fromStdString(body));
        QCOMPARE(reply.status, status);
        QCOMPARE(d.server.data<SourcesDouble>().items().size(), before + (status == 201 ? 1 : 0));
        if (status == 422) {
            auto refusal = reply.object();
            QCOMPARE(text(refusal["code"]), QStringLiteral("validation_failed"));
            QVERIFY(!text(refusal["detail"]).isEmpty());
            QCOMPARE(refusal["errors"].as_array().at(0).as_object().at("loc"), boost::json::value(boost::json::array{"body", "url"}));
        }
    }

};

QTEST_MAIN(TestRefusalsDouble)
#include "tst_refusals_double.moc"
