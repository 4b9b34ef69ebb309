// Parsing of the backend's answers into records: the strict and lenient rules, and numbers that must
// not silently wrap.

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"
#include "app/backend/client/session.h"
#include "app/backend/dwm_summary.h"
#include "app/backend/password_check_result.h"
#include "app/backend/vpn_config.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

using namespace orvo::backend;

namespace {

// Parses JSON text into an object. Text that is not a JSON object gives an empty object rather
// than an error, which is why the callers that need real input check `isEmpty` or `contains`
// afterwards.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A hit with just `id`, `asset_id` and `breach_name`. The malformed rows show that a hit lacking
// `breach_name` fails, so these three are the base that `hitRules` adds optional members to.
const char *kHit = R"({"id": 7, "asset_id": 3, "breach_name": "Adobe"})";

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    void truncatedIntegers_data();
    void truncatedIntegers();
    void summaryDefaults();
    void summaryFull();
    void malformedSummariesFail_data();
    void malformedSummariesFail();
    void hitRules();
    void passwordCheck_data();
    void passwordCheck();
    void vpnConfig_data();
    void vpnConfig();
    void sessionExpiry_data();
    void sessionExpiry();
};

// Each row is one number literal. When `ok` is true, `value` is the result of truncating toward
// zero. When it is false, the literal must throw `FormatException` instead of wrapping: 1e300 and
// 2^63 lie just past the qint64 range. 9007199254740992 is 2^53 and must come through exact.
void RecordsTest::truncatedIntegers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("fraction toward zero") << "2.9" << true << qint64(2);
    QTest::newRow("negative toward zero") << "-2.9" << true << qint64(-2);
    QTest::newRow("large but in range") << "9007199254740992" << true << qint64(9007199254740992);
    QTest::newRow("1e300") << "1e300" << false << qint64(0);
    QTest::newRow("-1e300") << "-1e300" << false << qint64(0);
    QTest::newRow("2^63") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("text") << "\"5\"" << false << qint64(0);
    QTest::newRow("boolean") << "true" << false << qint64(0);
}

void RecordsTest::truncatedIntegers()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    // The literal is wrapped as member `n` of an object. A literal that breaks the JSON would
    // leave the object empty, and the `contains` check stops such a row from passing by accident.
    const QJsonObject holder = QJsonDocument::fromJson("{\"n\": " + json.toUtf8() + "}").object();
    QVERIFY(holder.contains(u"n"_qs));
    if (ok) {
        // `QTEST` compares the result with this row's `value` column. For example, "-2.9" must
        // give -2, not -3.
        QTEST(json::requiredInteger(holder, QStringLiteral("n")), "value");
    } else {
        QVERIFY_THROWS_EXCEPTION(FormatException, json::requiredInteger(holder, QStringLiteral("n")));
    }
    // A non-finite number can only be made in code, never parsed, but must fail the same way.
    QVERIFY_THROWS_EXCEPTION(FormatException, json::truncatedInteger(QJsonValue(qQNaN()), QStringLiteral("n")));
    // Infinity takes the same path as NaN: a number that is not finite is refused instead of being
    // turned into some extreme integer.
    QVERIFY_THROWS_EXCEPTION(FormatException, json::truncatedInteger(QJsonValue(qInf()), QStringLiteral("n")));
}

// An empty object is a valid summary. Every flag is false, every count is 0, both lists are empty
// and each optional member stays unset.
void RecordsTest::summaryDefaults()
{
    const DwmSummary summary = DwmSummary::fromJson(QJsonObject{});
    QCOMPARE(summary.enabled, false);
    QCOMPARE(summary.emailAlertsEnabled, false);
    QCOMPARE(summary.totalHits, 0);
    QVERIFY(summary.assets.isEmpty());
    QVERIFY(summary.hits.isEmpty());
    QVERIFY(!summary.lastScanAt && !summary.overallStatus && !summary.unreadHits && !summary.attribution);

    // Only the literal true enables; null counts are zero.
    for (const char *enabled : {R"("true")", "1", "null"}) {
        // The loop tries the string "true", the number 1 and null for `enabled`. Each must leave
        // it false while `total_hits: null` still reads as 0, so neither member treats these
        // values as malformed.
        const QByteArray json = QByteArray(R"({"enabled": )") + enabled + R"(, "total_hits": null})";
        const DwmSummary other = DwmSummary::fromJson(object(json.constData()));
        QCOMPARE(other.enabled, false);
        QCOMPARE(other.totalHits, 0);
    }
}

// A full answer is lenient about numbers: `total_hits` 2.9 becomes 2 and asset `id` 4.5 becomes 4.
// It is also lenient about missing optional members, while still reading dates that carry
// milliseconds and a +02:00 offset.
void RecordsTest::summaryFull()
{
    const DwmSummary summary = DwmSummary::fromJson(object(R"({
        "enabled": true, "email_alerts_enabled": true, "last_scan_at": "2026-03-01T10:00:00Z",
        "overall_status": "leaked", "total_hits": 2.9, "unread_hits": 1, "attribution": "data set",
        "assets": [{"id": 3, "kind": "email", "value": "a@example.com"},
                   {"id": 4.5, "kind": "email", "value": "b@example.com", "status": "clean", "label": "work",
                    "last_scanned_at": "2026-03-01T10:00:00.250+02:00"}],
        "hits": [{"id": 7, "asset_id": 3, "breach_name": "Adobe", "breach_title": "Adobe 2013",
                  "breach_date": "2013-10-04", "data_classes": ["Email addresses", "Passwords"],
                  "pwn_count": 152445165, "is_sensitive": true}]})"));
    QCOMPARE(summary.enabled, true);
    QCOMPARE(summary.totalHits, 2);
    QCOMPARE(summary.unreadHits, qint64(1));
    // The value is converted to UTC before comparing because the stamp was sent with a trailing Z.
    // The comparison checks the instant, not the time zone the parser chose.
    QCOMPARE(summary.lastScanAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    QCOMPARE(summary.assets.size(), 2);
    QCOMPARE(summary.assets[0].status, u"unknown"_qs); // no status: still being watched
    QCOMPARE(summary.assets[1].id, 4);
    QCOMPARE(summary.assets[1].label, u"work"_qs);
    QVERIFY(summary.assets[1].lastScannedAt.has_value());
    QCOMPARE(summary.hits.size(), 1);
    const DwmHit &hit = summary.hits[0];
    // `breach_title` is present here, so `displayTitle` uses it. `hitRules` shows the fallback to
    // `breach_name` when there is no title.
    QCOMPARE(hit.displayTitle(), u"Adobe 2013"_qs);
    QCOMPARE(hit.breachDate, QDate(2013, 10, 4));
    QCOMPARE(hit.dataClasses, (QStringList{u"Email addresses"_qs, u"Passwords"_qs}));
    QCOMPARE(hit.pwnCount, qint64(152445165));
    QCOMPARE(hit.isSensitive, true);
}

// Each row breaks exactly one rule that must fail the whole summary. These are a missing or text
// id, a non-object entry or non-array list, a missing `breach_name`, an unparseable
// `seen_by_user_at` or `last_scan_at`, a wrongly typed member, or an out-of-range or text count. A
// `breach_date` given as a number fails, while unparseable `breach_date` text is tolerated.
void RecordsTest::malformedSummariesFail_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("asset without id") << R"({"assets": [{"kind": "email", "value": "a@example.com"}]})";
    QTest::newRow("asset id as text") << R"({"assets": [{"id": "3", "kind": "email", "value": "a"}]})";
    QTest::newRow("asset not an object") << R"({"assets": ["a@example.com"]})";
    QTest::newRow("assets not an array") << R"({"assets": {}})";
    QTest::newRow("hit without breach_name") << R"({"hits": [{"id": 1, "asset_id": 3}]})";
    QTest::newRow("hit seen_by_user_at not a date")
        << R"({"hits": [{"id": 1, "asset_id": 3, "breach_name": "x", "seen_by_user_at": "yesterday"}]})";
    QTest::newRow("breach_date a number") << R"({"hits": [{"id": 1, "asset_id": 3, "breach_name": "x", "breach_date": 2013}]})";
    QTest::newRow("data_classes with a number") << R"({"hits": [{"id": 1, "asset_id": 3, "breach_name": "x", "data_classes": [1]}]})";
    QTest::newRow("last_scan_at not a date") << R"({"last_scan_at": "soon"})";
    QTest::newRow("overall_status a number") << R"({"overall_status": 3})";
    QTest::newRow("total_hits 1e300") << R"({"total_hits": 1e300})";
    QTest::newRow("total_hits text") << R"({"total_hits": "2"})";
}

void RecordsTest::malformedSummariesFail()
{
    QFETCH(QString, json);
    // The `isEmpty` check proves each row really parsed as an object. Without it, a typo in a row
    // would yield an empty summary and the test would be checking nothing.
    const QJsonObject parsed = object(json.toUtf8().constData());
    QVERIFY(!parsed.isEmpty());
    QVERIFY_THROWS_EXCEPTION(FormatException, DwmSummary::fromJson(parsed));
}

// Hit parsing is forgiving in a few places. An unparseable or null `breach_date` gives no date,
// missing `data_classes` gives an empty list, and `is_sensitive` counts only when it is the JSON
// boolean true.
void RecordsTest::hitRules()
{
    // A breach date that is no date leaves the hit undated instead of failing the listing.
    QJsonObject hit = object(kHit);
    hit.insert(u"breach_date"_qs, u"not a date"_qs);
    const DwmHit undated = DwmHit::fromJson(hit);
    QVERIFY(!undated.breachDate);
    QCOMPARE(undated.displayTitle(), u"Adobe"_qs);
    QVERIFY(undated.dataClasses.isEmpty());
    QCOMPARE(undated.isSensitive, false);

    // The same object is changed in place, so `breach_name` and the ids from `kHit` still hold and
    // only these two members differ.
    hit.insert(u"breach_date"_qs, QJsonValue::Null);
    hit.insert(u"is_sensitive"_qs, u"true"_qs);
    QVERIFY(!DwmHit::fromJson(hit).breachDate);
    QCOMPARE(DwmHit::fromJson(hit).isSensitive, false);
}

void RecordsTest::passwordCheck_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("leaked");
    QTest::newRow("leaked only") << R"({"leaked": true})" << qint64(0) << true;
    QTest::newRow("count only") << R"({"count": 5})" << qint64(5) << false;
    QTest::newRow("null count, text leaked") << R"({"count": null, "leaked": "true"})" << qint64(0) << false;
    QTest::newRow("fractional count") << R"({"count": 3.7, "leaked": true})" << qint64(3) << true;
}

void RecordsTest::passwordCheck()
{
    QFETCH(QString, json);
    const PasswordCheckResult result = PasswordCheckResult::fromJson(object(json.toUtf8().constData()));
    QTEST(result.count, "count");
    QTEST(result.leaked, "leaked");
}

// A VPN config is strict. `clientid` is required, and `endpoint` and `wg_quick_config` must be
// strings. A number or null in any of these throws instead of defaulting.
void RecordsTest::vpnConfig_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("complete") << R"({"country_code": "de", "endpoint": "1.2.3.4:51820", "wg_quick_config": "[Interface]\n", "clientid": "c1"})" << true;
    QTest::newRow("no clientid") << R"({"country_code": "de", "endpoint": "1.2.3.4:51820", "wg_quick_config": "[Interface]\n"})" << false;
    QTest::newRow("endpoint a number") << R"({"country_code": "de", "endpoint": 5, "wg_quick_config": "x", "clientid": "c1"})" << false;
    QTest::newRow("null config") << R"({"country_code": "de", "endpoint": "e", "wg_quick_config": null, "clientid": "c1"})" << false;
}

void RecordsTest::vpnConfig()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    const QJsonObject parsed = object(json.toUtf8().constData());
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(FormatException, VpnConfig::fromJson(parsed));
        return;
    }
    // Only the "complete" row gets here. The escaped newline in the config must come through as a
    // real newline character.
    const VpnConfig config = VpnConfig::fromJson(parsed);
    QCOMPARE(config.endpoint, u"1.2.3.4:51820"_qs);
    QCOMPARE(config.wgQuickConfig, u"[Interface]\n"_qs);
}

// Stamps at the ends of the 64-bit range, from an answer or a damaged store, must not wrap around.
void RecordsTest::sessionExpiry_data()
{
    // 9223372036854774784 is 2^63 − 1024, the largest double below 2^63. It therefore passes the
    // integer range check itself, so any failure must come from the arithmetic done with it.
    // `expires_in` at the top must throw because `now` plus it overflows. The other extremes are
    // accepted and must land on the right side of `now`.
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("expiresSoon");
    QTest::newRow("an hour from now") << R"("expires_in": 3600)" << true << false;
    QTest::newRow("expires_in at the top of the range") << R"("expires_in": 9223372036854774784)" << false << false;
    QTest::newRow("expires_in at the bottom of the range") << R"("expires_in": -9223372036854774784)" << true << true;
    QTest::newRow("expires_at far in the past") << R"("expires_at": -9223372036854774784)" << true << true;
    QTest::newRow("expires_at far in the future") << R"("expires_at": 9223372036854774784)" << true << false;
}

void RecordsTest::sessionExpiry()
{
    QFETCH(QString, expiry);
    QFETCH(bool, ok);
    QFETCH(bool, expiresSoon);
    // The answer has only the members a session needs (`access_token`, `refresh_token`, `user.id`)
    // plus the one expiry member of the row.
    const QByteArray json = R"({"access_token": "a", "refresh_token": "r", "user": {"id": "u"}, )" + expiry.toUtf8() + "}";
    // A fixed `now` keeps the results independent of the clock. "An hour from now" means `now` +
    // 3600.
    constexpr qint64 now = 1765800000;
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(FormatException, Session::fromJson(object(json.constData()), now));
        return;
    }
    const Session session = Session::fromJson(object(json.constData()), now);
    // The check uses a 60-second margin. An hour ahead is not soon, while a stamp far in the past
    // must count as soon instead of wrapping into the far future.
    QCOMPARE(session.expiresWithin(now, 60), expiresSoon);
    // The stored public and secret halves are read back through `fromStored`. They must give the
    // same answer, so the stamp survives storage without wrapping either.
    QCOMPARE(Session::fromStored(session.publicJson(), session.secretJson()).expiresWithin(now, 60), expiresSoon);
}

QTEST_GUILESS_MAIN(RecordsTest)
#include "records_test.moc"
