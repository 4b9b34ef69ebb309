/*
 * Wraps the backend client in one application-wide object and turns its calls into account,
 * protection and breach-monitoring operations. initialize must finish before any call that goes
 * through client(), which throws logic_error until then; the session, user and email getters
 * simply read empty before that. Auth state changes from the client are stored in _latest and
 * re-emitted, so a late listener can receive the last state at once. Backend function answers are
 * checked by status and shape and turned into BrainException by two rules: one for answers that
 * came back, one for failures the client threw.
 */
#include "app/backend/brain.h"

#include "orvo/build_settings.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>
#include <openssl/evp.h>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcBrain, "orvo.backend.brain")

namespace orvo::backend {

namespace {

// Fallback error text for an answer or failure that carries no usable error of its own.
const QString kUnknown = QStringLiteral("unknown");

QString environment(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

// The default text form of a JSON value: a string unchanged, a number without a needless ".0".
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    // Shortest round-trip form: 3.0 becomes "3" and 2.5 stays "2.5".
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined values give an empty string.
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return {};
}

} // namespace

Brain &Brain::instance()
{
    // Never destroyed: it must not outlive the application object's teardown in a static destructor.
    static Brain *const brain = new Brain();
    return *brain;
}

// The default instance uses empty Options, so the version comes from the build settings.
Brain::Brain() : Brain(Options{}) {}

Brain::Brain(Options options, QObject *parent) : QObject(parent), _options(std::move(options)) {}

Brain::~Brain() = default;

// Client settings come from the build constants. Only when the build allows dev overrides do
// non-blank, trimmed environment variables replace them, and only then is an extra CA file set.
BackendClient::Config Brain::configFromBuild()
{
    BackendClient::Config config;
    config.baseUrl = QUrl(QString::fromUtf8(build::kBackendUrl));
    config.anonKey = QString::fromUtf8(build::kAnonKey);
    config.websiteUrl = QUrl(QString::fromUtf8(build::kWebsiteUrl));
    if constexpr (build::kDevOverrides) {
        if (const QString url = environment("ORVO_BACKEND_URL"); !url.isEmpty())
            config.baseUrl = QUrl(url);
        if (const QString key = environment("ORVO_ANON_KEY"); !key.isEmpty())
            config.anonKey = key;
        if (const QString site = environment("ORVO_WEBSITE_URL"); !site.isEmpty())
            config.websiteUrl = QUrl(site);
        config.extraCaFile = environment("ORVO_EXTRA_CA_FILE");
    }
    return config;
}

QCoro::Task<> Brain::initialize()
{
    // A second call, made while the first is running or after it has succeeded, returns at once
    // without waiting for the first.
    if (_initialized || _initializing)
        co_return;
    _initializing = true;
    // Members are touched after the await only if this object still exists.
    QPointer<Brain> self(this);
    try {
        BackendClient::Config config = configFromBuild();
        config.secrets = _options.secrets;
        config.settingsFile = _options.settingsFile;
        _client = std::make_unique<BackendClient>(std::move(config));
        // Connected before start() so that any auth state emitted during start is already recorded
        // and forwarded.
        connect(_client.get(), &BackendClient::authStateChanged, this, [this](const AuthState &state) {
            _latest = state;
            emit authStateChanged(state);
        });
        co_await _client->start();
    } catch (...) {
        if (self) {
            _client.reset();
            _initializing = false;
        }
        throw;
    }
    if (!self)
        co_return;

    try {
        // For example, version "1.2.0" with build 7 gives "1.2.0+7"; an empty version leaves
        // _appVersion as it was.
        const auto [version, build] = _options.versionLookup
                                          ? _options.versionLookup()
                                          : std::pair<QString, int>(QString::fromUtf8(build::kVersion), build::kBuildNumber);
        if (!version.isEmpty())
            _appVersion = version + u'+' + QString::number(build);
    } catch (...) {
        // The version only labels error reports; "1.0.0" will do.
    }
    _initialized = true;
    _initializing = false;
}

BackendClient &Brain::client()
{
    if (!_client)
        throw std::logic_error("the backend is used before Brain::initialize");
    return *_client;
}

// Only reports whether a session already exists; it does not create one.
QCoro::Task<bool> Brain::ensureDevSession()
{
    co_return currentSession().has_value();
}

std::optional<Session> Brain::currentSession() const
{
    return _client ? _client->currentSession() : std::nullopt;
}

std::optional<User> Brain::currentUser() const
{
    return _client ? _client->currentUser() : std::nullopt;
}

// An empty email counts as no email.
std::optional<QString> Brain::currentEmail() const
{
    const std::optional<User> user = currentUser();
    if (!user || user->email.isEmpty())
        return std::nullopt;
    return user->email;
}

// Calls the new listener at once with the latest state, then connects it for later changes. Before
// any state has been seen, only future changes reach it. The connection ends when context is
// destroyed.
QMetaObject::Connection Brain::authStateChanges(QObject *context, std::function<void(const AuthState &)> listener)
{
    if (_latest)
        listener(*_latest);
    return connect(this, &Brain::authStateChanged, context, std::move(listener));
}

// ---------------------------------------------------------------------------------------------------
// Client error log

void Brain::logError(const QString &area, const QString &message, const std::optional<QString> &detail)
{
    // Before initialize there is no client, and reports are dropped silently.
    if (!_client)
        return;
    QJsonObject row;
    if (const std::optional<User> user = currentUser())
        row.insert(QStringLiteral("user_id"), user->id);
    row.insert(QStringLiteral("platform"), QString::fromUtf8(build::kPlatformName));
    row.insert(QStringLiteral("app_version"), _appVersion);
    row.insert(QStringLiteral("area"), area);
    row.insert(QStringLiteral("message"), message);
    if (detail)
        row.insert(QStringLiteral("detail"), *detail);
    _insertErrorRow(std::move(row)); // runs on by itself; nobody waits for a report
}

// Failures are only logged to the brain category, so reporting an error never throws.
QCoro::Task<> Brain::_insertErrorRow(QJsonObject row)
{
    try {
        co_await client().insert(QStringLiteral("client_errors"), row);
    } catch (const std::exception &error) {
        qCInfo(lcBrain) << "an error report was lost:" << describe(error);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------------
// Answer and failure rules

bool Brain::_isObjectAnswer(const FunctionResult &result)
{
    // An answer counts as an object only when its body parsed as JSON and that JSON is an object.
    return result.data.kind == FunctionBody::Kind::json && result.data.json.isObject();
}

// Uses the answer's "error" field in text form when it is present and not null, so {"error": 42}
// gives "42"; otherwise it uses the given fallback. The answer's status is kept either way.
BrainException Brain::answerRuleError(const FunctionResult &result, const QString &fallback)
{
    if (_isObjectAnswer(result)) {
        const QJsonValue error = result.data.json.toObject().value(QStringLiteral("error"));
        if (!error.isUndefined() && !error.isNull())
            return BrainException(result.status, textForm(error));
    }
    return BrainException(result.status, fallback);
}

// Stricter than answerRuleError: only a string "error" is used, then the reason phrase, then
// "unknown".
BrainException Brain::failureRuleError(const FunctionException &failure)
{
    if (failure.details.kind == FunctionBody::Kind::json && failure.details.json.isObject()) {
        const QJsonValue error = failure.details.json.toObject().value(QStringLiteral("error"));
        if (error.isString())
            return BrainException(failure.status, error.toString());
    }
    if (!failure.reasonPhrase.isEmpty())
        return BrainException(failure.status, failure.reasonPhrase);
    return BrainException(failure.status, kUnknown);
}

// ---------------------------------------------------------------------------------------------------
// Account

QCoro::Task<> Brain::signIn(QString email, QString password)
{
    co_await client().signInWithPassword(email, password);
}

// The email is trimmed here and in verifyEmailOtp, but not in signIn.
QCoro::Task<> Brain::requestEmailOtp(QString email)
{
    co_await client().signInWithOtp(email.trimmed(), false);
}

QCoro::Task<> Brain::verifyEmailOtp(QString email, QString code)
{
    co_await client().verifyOtp(email.trimmed(), code.trimmed());
}

// Turns a refusal that mentions an existing address into 409 email_in_use, which the profile page
// shows as its own text. For example, "User already registered" matches "already" after toLower.
// Any other refusal becomes 400 with the server's message.
QCoro::Task<> Brain::attachEmail(QString email)
{
    const QJsonObject attributes{{QStringLiteral("email"), email.trimmed()}};
    try {
        co_await client().updateUser(attributes);
    } catch (const AuthException &refusal) {
        const QString lower = refusal.message.toLower();
        for (const char *word : {"already", "registered", "in use", "exists"}) {
            if (lower.contains(QLatin1String(word)))
                throw BrainException(409, QStringLiteral("email_in_use"));
        }
        throw BrainException(400, refusal.message);
    }
}

QCoro::Task<> Brain::setPassword(QString password)
{
    const QJsonObject attributes{{QStringLiteral("password"), password}};
    try {
        co_await client().updateUser(attributes);
    } catch (const AuthException &refusal) {
        throw BrainException(400, refusal.message);
    }
}

// Signs out everywhere first, then on this device. Each step swallows its own errors, so signOut
// never throws, and it always tries the local step while the client exists.
QCoro::Task<> Brain::signOut()
{
    if (!_client)
        co_return;
    QPointer<Brain> self(this);
    try {
        co_await _client->signOut(SignOutScope::global);
    } catch (...) {
    }
    if (!self || !_client)
        co_return;
    // Whatever the first step did, the device ends signed out.
    try {
        co_await _client->signOut(SignOutScope::local);
    } catch (...) {
    }
}

// Any status other than 200 throws with the answer's error text, or "delete_failed" if there is
// none. After a success the session is ended through signOut, which does not throw.
QCoro::Task<> Brain::deleteAccount()
{
    const QJsonObject body;
    const FunctionResult result = co_await client().invoke(QStringLiteral("admin-delete-user"), body);
    if (result.status != 200)
        throw answerRuleError(result, QStringLiteral("delete_failed"));
    co_await signOut();
}

// ---------------------------------------------------------------------------------------------------
// Protection

QCoro::Task<VpnConfig> Brain::getVpnConfig(QString countryCode)
{
    const QJsonObject body{{QStringLiteral("country_code"), countryCode}};
    FunctionResult result;
    try {
        // Only a thrown FunctionException is converted here; other exceptions pass through
        // unchanged.
        result = co_await client().invoke(QStringLiteral("get-vpn-config"), body);
    } catch (const FunctionException &failure) {
        throw failureRuleError(failure);
    }
    // A 200 answer that is not a JSON object is still an error, reported through answerRuleError
    // with "unknown" as the fallback.
    if (result.status == 200 && _isObjectAnswer(result))
        co_return VpnConfig::fromJson(result.data.json.toObject());
    throw answerRuleError(result, kUnknown);
}

QCoro::Task<bool> Brain::getThreatProtectionEnabled()
{
    const std::optional<User> user = currentUser();
    // With no user, protection is reported as on without asking the backend.
    if (!user)
        co_return true;
    const std::optional<QJsonObject> row = co_await client().selectMaybeSingle(
        QStringLiteral("profiles"), QStringLiteral("threat_protection_enabled"), QStringLiteral("id"), user->id);
    co_return _protectionEnabled(row);
}

bool Brain::_protectionEnabled(const std::optional<QJsonObject> &profileRow)
{
    // Only an explicit false turns protection off; no row or any other value keeps it on.
    if (!profileRow)
        return true;
    const QJsonValue value = profileRow->value(QStringLiteral("threat_protection_enabled"));
    // For example, false turns protection off; true, null, a missing field or the string "false"
    // all leave it on.
    return !(value.isBool() && !value.toBool());
}

QCoro::Task<> Brain::setThreatProtection(bool enabled)
{
    const std::optional<User> user = currentUser();
    // Unlike the read, a write without a user throws 401 no_session.
    if (!user)
        throw BrainException(401, QStringLiteral("no_session"));
    const QJsonObject values{{QStringLiteral("threat_protection_enabled"), enabled}};
    co_await client().update(QStringLiteral("profiles"), values, QStringLiteral("id"), user->id);
}

// ---------------------------------------------------------------------------------------------------
// Breach monitoring

QCoro::Task<DwmSummary> Brain::listBreaches()
{
    // Listing never marks hits as seen.
    const QJsonObject body{{QStringLiteral("ack"), false}};
    const FunctionResult result = co_await client().invoke(QStringLiteral("dwm-list"), body);
    if (result.status == 200 && _isObjectAnswer(result))
        co_return DwmSummary::fromJson(result.data.json.toObject());
    throw answerRuleError(result, kUnknown);
}

QCoro::Task<> Brain::addBreachEmail(QString email)
{
    const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("email")}, {QStringLiteral("email"), email}};
    const FunctionResult result = co_await client().invoke(QStringLiteral("dwm-add-asset"), body);
    // Only the status is checked; any body that comes with a 200 is accepted.
    if (result.status != 200)
        throw answerRuleError(result, kUnknown);
}

// Hashes the UTF-8 password with SHA-1 and splits the 40 uppercase hex digits into the first 5 and
// the remaining 35. Throws runtime_error when the digest fails or is not 20 bytes long.
std::pair<QString, QString> Brain::passwordDigestParts(const QString &password)
{
    const QByteArray bytes = password.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1 || length != 20)
        throw std::runtime_error("SHA-1 is not available");
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex()).toUpper();
    return {hex.left(5), hex.mid(5)};
}

// Only the two parts of the digest go into the request body; the password itself does not.
QCoro::Task<PasswordCheckResult> Brain::checkPassword(QString password)
{
    const auto [prefix, suffix] = passwordDigestParts(password);
    const QJsonObject body{{QStringLiteral("prefix"), prefix}, {QStringLiteral("suffix"), suffix}};
    const FunctionResult result = co_await client().invoke(QStringLiteral("dwm-check-password"), body);
    if (result.status == 200 && _isObjectAnswer(result))
        co_return PasswordCheckResult::fromJson(result.data.json.toObject());
    throw answerRuleError(result, kUnknown);
}

} // namespace orvo::backend
