/*
 * Fetches this platform's entry from the web site's version manifest and turns it into an
 * UpdateStatus. check builds the manifest address with a varying query, downloads it through the
 * backend client under a timeout and size cap, and passes the body to evaluate along with this
 * build's number and platform name. evaluate parses defensively: any surprise in the JSON gives
 * the no-update status. _openDownload is the path to the browser and checks the address with
 * isOpenableDownload first.
 */
#include "app/update/update_service.h"

#include "app/backend/brain.h"
#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_clock.h"

#include <orvo/build_settings.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cmath>

namespace orvo::update {

using namespace Qt::StringLiterals;
using platform::Platform;

namespace {

// The manifest's shape is not ours to trust; any surprise ends the check with no update.
struct ManifestError
{
};

// Build numbers are 64-bit: a stamp-like build past 2^31 - 1 must still compare right.
qint64 wholeNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return 0;
    // Only JSON numbers pass; a numeric string such as "120" ends the check with no update, while
    // an absent or null key counts as 0.
    if (!value.isDouble()) throw ManifestError{};
    try {
        // The backend reader's format error is mapped to ManifestError so that evaluate needs just
        // one catch.
        return orvo::backend::json::truncatedInteger(value, key);
    } catch (const orvo::backend::FormatException &) {
        throw ManifestError{};
    }
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    // A non-string value, such as a number under "notes", ends the check; absent or null gives
    // nullopt.
    if (!value.isString()) throw ManifestError{};
    return value.toString();
}

qint64 ownBuildNumber()
{
    // Installed builds read the number from the platform, others use the compiled-in constant. An
    // unparsable string gives 0, which is below any positive min_build and so makes such an entry
    // mandatory.
    const QString text = Platform::isInstalled() ? Platform::instance().versionInfo().buildNumber
                                                 : QString::number(orvo::build::kBuildNumber);
    bool ok = false;
    const qint64 build = text.toLongLong(&ok);
    return ok ? build : 0;
}

} // namespace

UpdateService &UpdateService::instance()
{
    // Built on first call with a null client, so client() falls back to Brain's client at each
    // use.
    static UpdateService service;
    return service;
}

UpdateService::UpdateService(orvo::backend::BackendClient *client) : _client(client) {}

orvo::backend::BackendClient &UpdateService::client() const
{
    // Resolved per call rather than stored, so the singleton may exist before Brain is initialised
    // as long as no check runs before then.
    return _client ? *_client : orvo::backend::Brain::instance().client();
}

UpdateStatus UpdateService::evaluate(const QByteArray &manifest, qint64 ownBuild, const QString &platform,
                                     const QString &defaultUrl)
{
    // Every early exit below answers this value, with defaultUrl as the page and no name or notes.
    const UpdateStatus none = UpdateStatus::noUpdate(defaultUrl);
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(manifest, &error);
        // The manifest must be a JSON object keyed by platform name; a missing, null or non-object
        // entry means no update for this platform.
        if (error.error != QJsonParseError::NoError || !document.isObject()) return none;
        const QJsonValue member = document.object().value(platform);
        if (member.isUndefined() || member.isNull()) return none;
        if (!member.isObject()) return none;
        const QJsonObject entry = member.toObject();

        const qint64 latestBuild = wholeNumber(entry, u"latest_build"_s);
        const qint64 minBuild = wholeNumber(entry, u"min_build"_s);
        const std::optional<QString> url = optionalText(entry, u"url"_s);
        const std::optional<QString> latestName = optionalText(entry, u"latest_name"_s);
        const std::optional<QString> notes = optionalText(entry, u"notes"_s);
        // A missing, empty or whitespace-only url falls back to defaultUrl.
        const QString page = url && !url->trimmed().isEmpty() ? *url : defaultUrl;

        // min_build is tested first so mandatory wins. With ownBuild 120: min_build 125 gives
        // mandatory; min_build 100 and latest_build 130 gives available; latest_build 120 or less
        // gives none, which drops the page, name and notes.
        if (ownBuild < minBuild) return {UpdateKind::mandatory, page, latestName, notes};
        if (ownBuild >= latestBuild) return none;
        return {UpdateKind::available, page, latestName, notes};
    } catch (const ManifestError &) {
        return none;
    }
}

QCoro::Task<UpdateStatus> UpdateService::check()
{
    // Declared outside the try so the catch can still answer with it; it stays empty if websiteUrl
    // throws first.
    QString defaultUrl;
    try {
        orvo::backend::BackendClient &backend = client();
        defaultUrl = backend.websiteUrl(u"/#download"_s).toString();
        const qint64 ownBuild = ownBuildNumber();

        // A fresh query each time, so that no cache on the way answers.
        QUrl manifestUrl = backend.websiteUrl(u"/version.json"_s);
        QUrlQuery query;
        query.addQueryItem(u"_"_s, QString::number(orvo::ui::OrvoClock::instance().msecsSinceEpoch()));
        manifestUrl.setQuery(query);

        // Bounded by kTimeout and kMaxManifestBytes; anything derived from std::exception thrown
        // on the way is caught below.
        const orvo::backend::HttpResponse response = co_await backend.get(manifestUrl, kTimeout, kMaxManifestBytes);
        // Any status other than 200 means no update, without looking at the body.
        if (response.status != 200) co_return UpdateStatus::noUpdate(defaultUrl);
        co_return evaluate(response.body, ownBuild, QString::fromLatin1(orvo::build::kPlatformName), defaultUrl);
    } catch (const std::exception &) {
        co_return UpdateStatus::noUpdate(defaultUrl);
    }
}

bool UpdateService::isOpenableDownload(const QUrl &url, bool developmentBuild)
{
    // A host is required, so an address without one is refused whatever its scheme.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s) return true;
    // https passes on any host; http passes only on a loopback host and only when developmentBuild
    // is set; every other scheme is refused. The scheme is compared in lower case.
    return developmentBuild && scheme == u"http"_s && orvo::backend::BackendClient::isLoopbackHost(url.host());
}

QCoro::Task<bool> UpdateService::_openDownload(QString url)
{
    // The page comes from the manifest: only a secure web page may reach the browser.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // The build's kDevOverrides flag decides whether loopback http is allowed.
    if (!isOpenableDownload(parsed, orvo::build::kDevOverrides)) co_return false;
    // Without an installed platform there is nothing to launch the browser with, so the answer is
    // false.
    if (!Platform::isInstalled()) co_return false;
    co_return co_await Platform::instance().launchUrl(parsed);
}

} // namespace orvo::update
