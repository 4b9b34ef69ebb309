#include "app/backend/brain.h"

namespace orvo::backend {

Brain &Brain::instance()
{
    // Never destroyed: the network manager must not outlive the application object's teardown order.
    static Brain *const brain = new Brain();
    return *brain;
}

Brain::Brain() : Brain(Options{}) {}
Brain::Brain(Options options, QObject *parent) : QObject(parent), _options(std::move(options)) {}
Brain::~Brain() = default;
QCoro::Task<> Brain::initialize() { co_return; }
BackendClient &Brain::client() { return *_client; }
QCoro::Task<bool> Brain::ensureDevSession() { co_return false; }
std::optional<Session> Brain::currentSession() const { return std::nullopt; }
std::optional<User> Brain::currentUser() const { return std::nullopt; }
std::optional<QString> Brain::currentEmail() const { return std::nullopt; }
QMetaObject::Connection Brain::authStateChanges(QObject *, std::function<void(const AuthState &)>) { return {}; }
void Brain::logError(const QString &, const QString &, const std::optional<QString> &) {}
QCoro::Task<> Brain::signIn(QString, QString) { co_return; }
QCoro::Task<> Brain::requestEmailOtp(QString) { co_return; }
QCoro::Task<> Brain::verifyEmailOtp(QString, QString) { co_return; }
QCoro::Task<> Brain::attachEmail(QString) { co_return; }
QCoro::Task<> Brain::setPassword(QString) { co_return; }
QCoro::Task<> Brain::signOut() { co_return; }
QCoro::Task<> Brain::deleteAccount() { co_return; }
QCoro::Task<VpnConfig> Brain::getVpnConfig(QString) { co_return VpnConfig{}; }
QCoro::Task<bool> Brain::getThreatProtectionEnabled() { co_return true; }
QCoro::Task<> Brain::setThreatProtection(bool) { co_return; }
QCoro::Task<DwmSummary> Brain::listBreaches() { co_return DwmSummary{}; }
QCoro::Task<> Brain::addBreachEmail(QString) { co_return; }
QCoro::Task<PasswordCheckResult> Brain::checkPassword(QString) { co_return PasswordCheckResult{}; }
BrainException Brain::answerRuleError(const FunctionResult &, const QString &fallback) { return BrainException(0, fallback); }
BrainException Brain::failureRuleError(const FunctionException &f) { return BrainException(f.status, QString()); }
std::pair<QString, QString> Brain::passwordDigestParts(const QString &) { return {}; }
BackendClient::Config Brain::configFromBuild() { return {}; }
QCoro::Task<> Brain::_insertErrorRow(QJsonObject) { co_return; }
bool Brain::_isObjectAnswer(const FunctionResult &) { return false; }

} // namespace orvo::backend
