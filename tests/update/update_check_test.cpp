// The update check against the dev backend's web site, and its verdict over a table of manifests.

#include "app/backend/brain.h"
#include "app/update/update_service.h"
#include "platform/support/recording_platform.h"
#include "support/dev_backend.h"
#include "vpn/task_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo::update;
using namespace orvo::platform;
using namespace orvo::vpn::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(orvo::update::UpdateKind)

namespace {
// The fallback download page passed to evaluate in the table tests; every row whose manifest
// yields no usable url expects exactly this string back.
const QString kDefault = u"https://orvo.example/#download"_s;
}

// One backend and one client serve the whole case, while init and cleanup build and destroy a
// fresh RecordingPlatform for each test function, so its launched list and version settings start
// over every time.
class UpdateCheckTest : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and stopped last in cleanupTestCase; init clears its faults and
    // deletes any published manifest, so each test begins with the backend's own answer.
    DevBackend backend;
    QTemporaryDir prefs;
    // Built only after the backend has started and exported its environment, and reset before the
    // backend stops.
    std::unique_ptr<orvo::backend::BackendClient> client;
    std::unique_ptr<RecordingPlatform> platform;

    // Writes the manifest to site/version.json under the backend's data directory, truncating any
    // earlier one, so the next check reads exactly these bytes. A failing QVERIFY here returns
    // only from this helper, not from the calling test.
    void publishManifest(const QByteArray &json)
    {
        const QString dir = backend.dataDir() + u"/site"_s;
        QVERIFY(QDir().mkpath(dir));
        QFile file(dir + u"/version.json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // Starts the service's check coroutine and turns the event loop for up to 15 s. A timeout or a
    // thrown error ends the whole run with qFatal, because this helper must return a status and
    // cannot report a failure the way QVERIFY does.
    UpdateStatus check(UpdateService &service)
    {
        auto outcome = start(service.check());
        if (!finish(outcome, 15000)) qFatal("the update check did not finish");
        if (outcome->error) qFatal("the update check failed");
        return *outcome->value;
    }

    QString defaultPage() const { return backend.baseUrl().toString(QUrl::StripTrailingSlash) + u"/#download"_s; }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start(&error), qPrintable(error));
        // The environment is exported before configFromBuild is called, so the config is built
        // afterwards.
        backend.exportEnvironment();
        auto config = orvo::backend::Brain::configFromBuild();
        // Settings go into the temporary directory, which is removed together with the test
        // object.
        config.settingsFile = prefs.filePath(u"prefs.ini"_s);
        client = std::make_unique<orvo::backend::BackendClient>(config);
    }

    void init()
    {
        platform = std::make_unique<RecordingPlatform>();
        backend.clearFaults();
        // Without this, a manifest published by an earlier test would decide the next test's
        // verdict.
        QFile::remove(backend.dataDir() + u"/site/version.json"_s);
    }

    void cleanup() { platform.reset(); }

    void cleanupTestCase()
    {
        client.reset();
        backend.stop();
    }

    // Each row feeds raw manifest bytes and this build's number to evaluate. min_build above the
    // build gives mandatory, latest_build above it gives available, and anything malformed
    // anywhere gives none with the default url.
    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<UpdateKind>("kind");
        QTest::addColumn<QString>("url");
        // latest 12 equals build 12 and min 10 is not above it, so there is no update.
        QTest::newRow("up to date") << R"({"linux":{"min_build":10,"latest_build":12}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        QTest::newRow("optional") << R"({"linux":{"min_build":10,"latest_build":13}})"_ba << qint64(12) << UpdateKind::available << kDefault;
        // min 13 > build 12 decides the case even though latest 5 is below the build.
        QTest::newRow("required whatever latest says")
            << R"({"linux":{"min_build":13,"latest_build":5}})"_ba << qint64(12) << UpdateKind::mandatory << kDefault;
        // 12.7 is cut to 12, which equals the build, so none; in the next row 13.2 becomes 13 >
        // 12, so available.
        QTest::newRow("fraction is cut") << R"({"linux":{"latest_build":12.7}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        QTest::newRow("fraction is cut, optional") << R"({"linux":{"latest_build":13.2}})"_ba << qint64(12) << UpdateKind::available << kDefault;
        // With build 0, min_build 1 is above it, so the update is required.
        QTest::newRow("unparsable own build is 0")
            << R"({"linux":{"min_build":1,"latest_build":1}})"_ba << qint64(0) << UpdateKind::mandatory << kDefault;
        QTest::newRow("members absent") << R"({"linux":{}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        QTest::newRow("only the other platform") << R"({"windows":{"min_build":99,"latest_build":99}})"_ba << qint64(12)
                                                 << UpdateKind::none << kDefault;
        QTest::newRow("platform null") << R"({"linux":null})"_ba << qint64(12) << UpdateKind::none << kDefault;
        // Surrounding spaces survive; only a url that is empty after trimming is replaced by the
        // default, as the next row shows.
        QTest::newRow("url kept untrimmed")
            << R"({"linux":{"latest_build":13,"url":" https:\/\/dl.example/x "}})"_ba << qint64(12) << UpdateKind::available
            << u" https://dl.example/x "_s;
        QTest::newRow("blank url gives the default")
            << R"({"linux":{"latest_build":13,"url":"   "}})"_ba << qint64(12) << UpdateKind::available << kDefault;
        QTest::newRow("not JSON") << "<html>oops</html>"_ba << qint64(12) << UpdateKind::none << kDefault;
        QTest::newRow("not an object") << "[1,2]"_ba << qint64(12) << UpdateKind::none << kDefault;
        QTest::newRow("platform not an object") << R"({"linux":"13"})"_ba << qint64(12) << UpdateKind::none << kDefault;
        // A single mistyped member discards the whole manifest: min 99 would otherwise make this
        // mandatory.
        QTest::newRow("build of the wrong type") << R"({"linux":{"min_build":"99"}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        // latest 13 > 12 would give available, but the numeric name voids the manifest.
        QTest::newRow("name of the wrong type")
            << R"({"linux":{"latest_build":13,"latest_name":2}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        QTest::newRow("url of the wrong type") << R"({"linux":{"min_build":99,"url":[]}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        // 1e300 is outside the accepted range, so the manifest counts as unusable rather than
        // mandatory.
        QTest::newRow("build out of range") << R"({"linux":{"min_build":1e300}})"_ba << qint64(12) << UpdateKind::none << kDefault;
        // Values beyond 32 bits are kept whole: build 3000000001 is not below min 3000000000, and
        // latest 3000000002 is above it, so the update is optional.
        QTest::newRow("builds past 2^31, optional")
            << R"({"linux":{"min_build":3000000000,"latest_build":3000000002}})"_ba << qint64(3000000001)
            << UpdateKind::available << kDefault;
        QTest::newRow("builds past 2^31, required")
            << R"({"linux":{"min_build":3000000000}})"_ba << qint64(12) << UpdateKind::mandatory << kDefault;
        // min -5 and latest -1 are both below build 0, so neither rule fires.
        QTest::newRow("negative builds") << R"({"linux":{"min_build":-5,"latest_build":-1}})"_ba << qint64(0) << UpdateKind::none << kDefault;
    }

    // evaluate is static and needs no network. Every "none" verdict must also drop the name and
    // notes.
    void verdicts()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(qint64, build);
        const UpdateStatus status = UpdateService::evaluate(manifest, build, u"linux"_s, kDefault);
        QTEST(status.kind, "kind");
        QTEST(status.url, "url");
        if (status.kind == UpdateKind::none) {
            QVERIFY(!status.latestName);
            QVERIFY(!status.notes);
        }
    }

    // An empty latest_name stays an engaged optional holding an empty string rather than being
    // dropped; notes that are missing stay nullopt.
    void nameAndNotesTravelWithThePrompt()
    {
        const auto optional = UpdateService::evaluate(
            R"({"linux":{"latest_build":30,"latest_name":"","notes":"Faster connects"}})"_ba, 26, u"linux"_s, kDefault);
        QCOMPARE(optional.kind, UpdateKind::available);
        QCOMPARE(optional.latestName, std::optional<QString>(QString()));
        QCOMPARE(optional.notes, std::optional<QString>(u"Faster connects"_s));

        const auto required = UpdateService::evaluate(
            R"({"linux":{"min_build":27,"latest_name":"2.0","url":"https:\/\/dl.example/"}})"_ba, 26, u"linux"_s, kDefault);
        QCOMPARE(required, (UpdateStatus{UpdateKind::mandatory, u"https://dl.example/"_s, u"2.0"_s, std::nullopt}));
    }

    // The steps depend on order: each check reads whatever manifest was published last and the
    // platform's current build number.
    void checkAgainstTheSite()
    {
        UpdateService service(client.get());

        // The stand-in's own manifest says build 26 is the newest.
        QCOMPARE(check(service), UpdateStatus::noUpdate(defaultPage()));

        // From here on the published file replaces the backend's own manifest.
        publishManifest(R"({"linux":{"min_build":20,"latest_build":27,"latest_name":"1.2.0","url":"https:\/\/dl.example/orvo"}})");
        QCOMPARE(check(service), (UpdateStatus{UpdateKind::available, u"https://dl.example/orvo"_s, u"1.2.0"_s, std::nullopt}));

        // The build number comes from the platform's version information.
        platform->version.buildNumber = u"19"_s;
        // Build 19 < min 20 gives mandatory, 27 equals latest gives none, and "build-x" gives
        // mandatory like the row that treats an unparsable build as 0.
        QCOMPARE(check(service).kind, UpdateKind::mandatory);
        platform->version.buildNumber = u"27"_s;
        QCOMPARE(check(service).kind, UpdateKind::none);
        platform->version.buildNumber = u"build-x"_s;
        QCOMPARE(check(service).kind, UpdateKind::mandatory);
    }

    // Every body that could be misread as a manifest carries min_build 99, so accepting it by
    // mistake would show up as mandatory instead of none.
    void siteFaultsGiveNoUpdate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << R"({"error":"not_found"})"_ba;
        QTest::newRow("server error") << 500 << ""_ba;
        // A 2xx status other than 200 is refused even though the body is a valid manifest.
        QTest::newRow("other 2xx") << 203 << R"({"linux":{"min_build":99}})"_ba;
        QTest::newRow("malformed") << 200 << "{\"linux\":{\"min_build\":99"_ba;
        // 200 KiB of leading spaces still parse as JSON; the body is refused for its size alone.
        QTest::newRow("too large") << 200 << QByteArray(200 * 1024, ' ') + R"({"linux":{"min_build":99}})"_ba;
    }

    void siteFaultsGiveNoUpdate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QVERIFY(backend.setFault(u"/version.json"_s, status, body));
        UpdateService service(client.get());
        QCOMPARE(check(service), UpdateStatus::noUpdate(defaultPage()));
    }

    // The published manifest would force mandatory if the late answer were used. The fault holds
    // the reply back, and the check must give up on its own in under 8.5 s.
    void aSlowSiteTimesOut()
    {
        publishManifest(R"({"linux":{"min_build":99}})");
        QVERIFY(backend.setFault(u"/version.json"_s, 0, {}, u"application/json"_s, 9000));
        UpdateService service(client.get());
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(check(service), UpdateStatus::noUpdate(defaultPage()));
        QVERIFY2(waited.elapsed() < 8500, "the check waited for the late answer");
    }

    void plainHttpSiteIsRefused()
    {
        auto config = orvo::backend::Brain::configFromBuild();
        config.settingsFile = prefs.filePath(u"other.ini"_s);
        config.websiteUrl = QUrl(u"http://orvo-site.invalid"_s);
        orvo::backend::BackendClient insecure(config);
        UpdateService service(&insecure);
        QCOMPARE(check(service), UpdateStatus::noUpdate(u"http://orvo-site.invalid/#download"_s));
    }

    void openDownload_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://dl.example/orvo?x=1"_s << true;
        QTest::newRow("https upper case scheme") << u"HTTPS://dl.example/"_s << true;
        QTest::newRow("loopback http") << u"http://127.0.0.1:54321/#download"_s << true;
        QTest::newRow("localhost http") << u"http://localhost:8080/"_s << true;
        QTest::newRow("ipv6 loopback http") << u"http://[::1]:8080/"_s << true;
        QTest::newRow("remote http") << u"http://dl.example/orvo"_s << false;
        QTest::newRow("loopback look-alike") << u"http://127.0.0.1.evil.example/"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("no scheme") << u"dl.example/orvo"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("malformed") << u"https://exa mple.com/"_s << false;
    }

    void openDownload()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        auto outcome = start(UpdateService::_openDownload(url));
        QVERIFY(finish(outcome));
        QCOMPARE(*outcome->value, opened);
        QCOMPARE(platform->launched.size(), opened ? 1 : 0);

        // A release build opens only https.
        const bool loopbackHttp = url.startsWith(u"http://"_s) && opened;
        QCOMPARE(UpdateService::isOpenableDownload(QUrl(url, QUrl::StrictMode), false), opened && !loopbackHttp);
    }
};

// Uses a core application without widgets, since only the service and network are exercised.
QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
