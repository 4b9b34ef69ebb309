/*
 * Exercises ScannerService against a local dev backend, with no widgets. It covers URL verdict
 * parsing, which failures become ScannerException codes and which FunctionException passes through
 * unchanged, and text scans that look up only the first five links. It also covers file scans,
 * which go through the local filter before any online confirmation, and batch hash answers. Faults
 * are queued per function path with a count, and each fault is used up by one call, so a test can
 * count calls by seeing what is left. Every test starts with faults cleared and a new database and
 * scanner built from the source assets.
 */
#include "app/threat/malware_db.h"
#include "app/threat/scanner_exception.h"
#include "app/threat/scanner_service.h"

#include "support/dev_backend.h"
#include "threat/threat_fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace orvo::threat;
using namespace threat_test;

class ScannerServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir appData;
    QTemporaryDir work;
    // This test owns its backend directly; the screen test reaches its backend through the app
    // fixture.
    DevBackend backend;
    std::unique_ptr<orvo::backend::BackendClient> client;
    std::unique_ptr<MalwareDb> db;
    std::unique_ptr<ScannerService> scanner;

    // Rebuilds both objects on the given asset directory, so the scanner always refers to the
    // current database. An empty directory leaves the scanner with no local filter.
    void useAssets(const QString &assets)
    {
        db = std::make_unique<MalwareDb>([this]() -> orvo::backend::BackendClient & { return *client; });
        db->setAssetsDir(assets);
        scanner = std::make_unique<ScannerService>(*db, [this]() -> orvo::backend::BackendClient & { return *client; });
    }

    // Sends no delay. The count is how many calls get this answer before the real backend answers
    // again.
    void fault(const char *function, int status, const QByteArray &body, int count = 1)
    {
        QVERIFY(backend.setFault(QStringLiteral("/functions/v1/") + QLatin1String(function), status, body,
                                 QStringLiteral("application/json"), 0, count));
    }

    // Runs the task to completion. It returns the ScannerException code, "other: " plus the
    // message for any other std::exception, or "no error" if nothing was thrown. ScannerException
    // is caught first, so its code is returned as it is.
    template <typename T>
    QString scannerError(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (const ScannerException &e) {
            return e.error;
        } catch (const std::exception &e) {
            return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
        return QStringLiteral("no error");
    }

private slots:
    void initTestCase()
    {
        isolateAppData(appData);
        QString error;
        QVERIFY2(backend.start(&error), qPrintable(error));
        // The client gets no time-out argument here.
        client = makeClient(backend, work.path());
    }

    void init()
    {
        backend.clearFaults();
        useAssets(sourceAssetsDir());
    }

    void urlVerdicts()
    {
        UrlScanResult bad;
        // On a function failure, the details are printed in the failure message so the failure can
        // be diagnosed.
        try {
            bad = await(scanner->scanUrl(QStringLiteral("http://phishing.orvo-test.example/login")));
        } catch (const orvo::backend::FunctionException &e) {
            QFAIL(qPrintable(e.details.text + QString::fromUtf8(QJsonDocument(e.details.json.toObject()).toJson()) + backend.anonKey()));
        }
        QCOMPARE(bad.verdict, ScanVerdict::malicious);
        QCOMPARE(bad.category, std::optional<QString>(QStringLiteral("phishing")));
        // An upper-case verdict with null fields parses without error and gives unknown, not
        // malicious.
        fault("scan-url", 200, R"({"verdict": "MALICIOUS", "category": null, "host": null})");
        QCOMPARE(await(scanner->scanUrl(QStringLiteral("a.com"))).verdict, ScanVerdict::unknown);
        // A numeric verdict also gives unknown, with no category. The unknown "online" key causes
        // no error.
        fault("scan-url", 200, R"({"verdict": 1, "online": "yes"})");
        const UrlScanResult odd = await(scanner->scanUrl(QStringLiteral("a.com")));
        QCOMPARE(odd.verdict, ScanVerdict::unknown);
        QVERIFY(!odd.category);
    }

    void urlFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // On a 202, a text error becomes the exception code. An empty body or a null error gives
        // "scan_failed", and so does a JSON array on a 200.
        QTest::newRow("202 with error text") << 202 << QByteArray(R"({"error": "rate_limited"})") << "rate_limited";
        QTest::newRow("202 empty") << 202 << QByteArray() << "scan_failed";
        QTest::newRow("202 null error") << 202 << QByteArray(R"({"error": null})") << "scan_failed";
        QTest::newRow("200 array") << 200 << QByteArray("[]") << "scan_failed";
        // A field of the wrong type throws a different exception, so the helper reports it with
        // the "other: " prefix.
        QTest::newRow("category not text") << 200 << QByteArray(R"({"verdict": "clean", "category": 5})")
                                           << "other: \"category\" is not a text";
        QTest::newRow("host not text") << 200 << QByteArray(R"({"verdict": "clean", "host": []})")
                                       << "other: \"host\" is not a text";
    }

    void urlFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        fault("scan-url", status, body);
        // QTEST compares the helper's result with the row's "error" column.
        QTEST(scannerError(scanner->scanUrl(QStringLiteral("a.com"))), "error");
    }

    void urlFunctionErrorPassesThrough()
    {
        // A 500 is not mapped to a ScannerException: the function exception reaches the caller.
        fault("scan-url", 500, R"({"error": "boom"})");
        QVERIFY_THROWS_EXCEPTION(orvo::backend::FunctionException, await(scanner->scanUrl(QStringLiteral("a.com"))));
    }

    void textLooksUpFiveLinksInOrder()
    {
        // Seven links. Only the first five are looked up, so the malware and phishing hosts in
        // sixth and seventh place are never looked up, and no result is malicious.
        const QString text = QStringLiteral(
            "Urgent! a1.example b2.example suspicious.orvo-test.example d4.example e5.example "
            "malware.orvo-test.example phishing.orvo-test.example");
        const ScamScanResult result = await(scanner->scanText(text));
        QCOMPARE(result.urlResults.size(), 5);
        QCOMPARE(result.urlResults[2].verdict, ScanVerdict::suspicious);
        for (int i : {0, 1, 3, 4}) QVERIFY(result.urlResults[i].verdict != ScanVerdict::malicious);
        QCOMPARE(result.verdict, ScanVerdict::malicious); // a suspicious link escalates
        // The reasons come from the rules, in this order. The link reason appears once, however
        // many links there are.
        QCOMPARE(result.reasons, (QStringList{QStringLiteral("Creates urgency or pressure to act fast"),
                                              QStringLiteral("Contains a link")}));

        // Exactly five calls: of six queued answers, one is left for the next call.
        fault("scan-url", 200, R"({"verdict": "clean", "category": "queued"})", 6);
        // This scan uses five of the six queued answers. The sixth answers the next single lookup,
        // and after that the real backend answers again.
        await(scanner->scanText(text));
        QCOMPARE(await(scanner->scanUrl(QStringLiteral("x.example"))).category,
                 std::optional<QString>(QStringLiteral("queued")));
        QVERIFY(await(scanner->scanUrl(QStringLiteral("x.example"))).category != QStringLiteral("queued"));
    }

    void textSurvivesFailedLookups()
    {
        // Both lookups fail. Failed lookups leave no entry in urlResults, and the rules alone
        // decide the verdict: here clean.
        fault("scan-url", 500, R"({"error": "down"})", 2);
        const ScamScanResult result = await(scanner->scanText(QStringLiteral("see a.example and b.example")));
        QVERIFY(result.urlResults.isEmpty());
        QCOMPARE(result.verdict, ScanVerdict::clean);
    }

    void fileThroughFilterAndBackend()
    {
        const QString eicarPath = work.filePath(QStringLiteral("eicar.com"));
        writeFile(eicarPath, eicar());
        // The local filter hits, and the backend confirms the hit with a named signature.
        const FileScanResult found = await(scanner->scanFile(eicarPath));
        QVERIFY(found.found);
        QCOMPARE(found.signature, std::optional<QString>(QStringLiteral("EICAR-Test-File")));

        // A filter miss makes no call: the queued failure is still there afterwards.
        const QString cleanPath = work.filePath(QStringLiteral("notes.txt"));
        writeFile(cleanPath, "hello");
        fault("scan-file", 500, R"({"error": "down"})");
        // A filter miss reports not found without any call, which the still-queued fault then
        // proves by failing the direct lookup.
        QVERIFY(!await(scanner->scanFile(cleanPath)).found);
        QVERIFY_THROWS_EXCEPTION(orvo::backend::FunctionException, await(scanner->_onlineFileLookup(kEicarSha256, {})));

        // A filter hit whose confirmation fails still counts as malware.
        fault("scan-file", 503, R"({"error": "down"})");
        // A failed confirmation still reports found, with the generic "Known malware" signature.
        const FileScanResult unconfirmed = await(scanner->scanFileHash(kEicarSha256, QStringLiteral("eicar.com")));
        QVERIFY(unconfirmed.found);
        QCOMPARE(unconfirmed.signature, std::optional<QString>(QStringLiteral("Known malware")));
        // A filter hit the backend calls not found is not found.
        fault("scan-file", 200, R"({"found": false, "verdict": "clean"})");
        // An explicit not-found from the backend overrides the filter hit.
        QVERIFY(!await(scanner->scanFileHash(kEicarSha256, {})).found);
        // A malformed confirmation is a failed one.
        fault("scan-file", 200, R"({"found": true, "signature": 7})");
        // A non-text signature counts as a failed confirmation, so the generic signature is used.
        QCOMPARE(await(scanner->scanFileHash(kEicarSha256, {})).signature,
                 std::optional<QString>(QStringLiteral("Known malware")));

        // A file that cannot be read throws instead of reporting not found.
        QVERIFY_THROWS_EXCEPTION(std::exception, await(scanner->scanFile(work.filePath(QStringLiteral("missing.exe")))));
    }

    void withoutFilterEveryCheckGoesOnline()
    {
        // An empty asset directory means no local filter, so every hash is sent to the backend.
        QTemporaryDir noAssets;
        useAssets(noAssets.path());
        // With no fault, the real backend does not know this hash.
        QVERIFY(!await(scanner->scanFileHash(sha256Hex("hello"), {})).found);
        fault("scan-file", 500, R"({"error": "down"})");
        QVERIFY_THROWS_EXCEPTION(orvo::backend::FunctionException, await(scanner->scanFileHash(sha256Hex("hello"), {})));
        fault("scan-file", 202, R"({"error": "later"})");
        // A 202 with error text becomes a ScannerException carrying that text. A 500 instead
        // passes through as a function exception.
        QCOMPARE(scannerError(scanner->scanFileHash(sha256Hex("hello"), {})), QStringLiteral("later"));
    }

    void batches()
    {
        // The test only requires a non-empty list that contains the EICAR digest. Whether the
        // other hash gets an entry is left open.
        const QList<FileScanResult> named = await(scanner->scanHashes({kEicarSha256, sha256Hex("hello")}));
        QVERIFY(!named.isEmpty());
        bool sawEicar = false;
        for (const FileScanResult &r : named) {
            if (r.sha256 == kEicarSha256) {
                sawEicar = true;
                QVERIFY(r.found);
                QCOMPARE(r.signature, std::optional<QString>(QStringLiteral("EICAR-Test-File")));
            }
        }
        QVERIFY(sawEicar);
    }

    void batchShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        // In the count column, -1 means the call must throw. A null or absent "results" gives an
        // empty list.
        QTest::newRow("results null") << 200 << QByteArray(R"({"results": null})") << 0 << "";
        QTest::newRow("results absent") << 200 << QByteArray("{}") << 0 << "";
        // Any "found" value other than a literal true is read as not found.
        QTest::newRow("one item") << 200 << QByteArray(R"({"results": [{"sha256": "ab", "found": 1}]})") << 1 << "";
        QTest::newRow("item not object") << 200 << QByteArray(R"({"results": [1]})") << -1
                                         << "other: a \"results\" item is not an object";
        QTest::newRow("results not array") << 200 << QByteArray(R"({"results": {}})") << -1
                                           << "other: \"results\" is not an array";
        QTest::newRow("digest not text") << 200 << QByteArray(R"({"results": [{"sha256": 1}]})") << -1
                                         << "other: \"sha256\" is not a text";
        // Unlike a single URL scan, a batch ignores the 202 error text and always reports
        // "scan_failed".
        QTest::newRow("202 ignores error text") << 202 << QByteArray(R"({"error": "x"})") << -1 << "scan_failed";
    }

    void batchShapes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        fault("scan-file", status, body);
        if (count >= 0) {
            const QList<FileScanResult> results = await(scanner->scanHashes({kEicarSha256}));
            QCOMPARE(int(results.size()), count);
            if (count == 1) QVERIFY(!results[0].found); // only the literal true means found
        } else {
            QTEST(scannerError(scanner->scanHashes({kEicarSha256})), "error");
        }
    }

    // Only the backend needs stopping here. The client, database and scanner go with the test
    // object.
    void cleanupTestCase() { backend.stop(); }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(ScannerServiceTest)
#include "scanner_service_test.moc"
