#pragma once
// The single facade through which the application talks to its backend.

#include "app/backend/brain_exception.h"
#include "app/backend/client/backend_client.h"
#include "app/backend/dwm_summary.h"
#include "app/backend/password_check_result.h"
#include "app/backend/vpn_config.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvo::backend {

class Brain : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Test seams; the defaults are the platform credential store, the application's preferences
        // and the build's version.
        std::shared_ptr<SecretStore> secrets;
        QString settingsFile;
        // Returns {version, build number}; throwing means the platform cannot tell.
        std::function<std::pair<QString, int>()> versionLookup;
    };

    // The one Brain of the process, created on first use. Tests build their own to simulate restarts.
    static Brain &instance();
    Brain();
    explicit Brain(Options options, QObject *parent = nullptr);
    ~Brain() override;

    // Starts the backend client (restoring the session) and reads the version; a second call does nothing.
    QCoro::Task<> initialize();
    bool initialized() const { return _initialized; }
    QString appVersion() const { return _appVersion; }
    // Valid after initialize.
    BackendClient &client();

    QCoro::Task<bool> ensureDevSession();
    std::optional<Session> currentSession() const;
    std::optional<User> currentUser() const;
    std::optional<QString> currentEmail() const;
    // The latest event at once, then every later one, until `context` goes.
    QMetaObject::Connection authStateChanges(QObject *context, std::function<void(const AuthState &)> listener);

    // Inserts one "client_errors" row in the background; never fails, nothing to await.
    void logError(const QString &area, const QString &message, const std::optional<QString> &detail = std::nullopt);

    // --- account
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> requestEmailOtp(QString email);
    QCoro::Task<> verifyEmailOtp(QString email, QString code);
    QCoro::Task<> attachEmail(QString email);
    QCoro::Task<> setPassword(QString password);
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();

    // --- protection
    QCoro::Task<VpnConfig> getVpnConfig(QString countryCode);
    QCoro::Task<bool> getThreatProtectionEnabled();
    QCoro::Task<> setThreatProtection(bool enabled);

    // --- breach monitoring
    QCoro::Task<DwmSummary> listBreaches();
    QCoro::Task<> addBreachEmail(QString email);
    QCoro::Task<PasswordCheckResult> checkPassword(QString password);

    // The two rules by which function answers become errors.
    static BrainException answerRuleError(const FunctionResult &result, const QString &fallback);
    static BrainException failureRuleError(const FunctionException &failure);
    // Upper-case hex SHA-1 of the UTF-8 bytes, split 5 + 35.
    static std::pair<QString, QString> passwordDigestParts(const QString &password);
    // The protection flag of a "profiles" row (none: no row).
    static bool _protectionEnabled(const std::optional<QJsonObject> &profileRow);
    // Build settings, with the ORVO_* environment overrides of development builds.
    static BackendClient::Config configFromBuild();

Q_SIGNALS:
    void authStateChanged(const orvo::backend::AuthState &state);

private:
    QCoro::Task<> _insertErrorRow(QJsonObject row);
    static bool _isObjectAnswer(const FunctionResult &result);

    Options _options;
    std::unique_ptr<BackendClient> _client;
    bool _initialized = false;
    bool _initializing = false;
    std::optional<AuthState> _latest;
    QString _appVersion = QStringLiteral("1.0.0");
};

} // namespace orvo::backend
