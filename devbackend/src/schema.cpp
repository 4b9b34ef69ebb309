/*
 * Brings a database up to the current schema. That schema covers users, sessions, refresh-token
 * digests, e-mail codes, sign-in flow states, the dev mailbox, profiles, client errors, issued VPN
 * peers, dark-web assets and hits, and seed markers. migrate keeps one row in schema_version
 * counting how many entries of kMigrations have run, and it runs only the later entries.
 */
#include "devbackend/src/schema.h"

#include "devbackend/src/database.h"

#include <array>

namespace orvo::devbackend {

namespace {

// Append only: a data folder records how many of these it has applied.
const std::array kMigrations = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  email_confirmed_at TEXT,
  last_sign_in_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  method TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
-- Only digests of refresh tokens are kept: a copied database signs nobody in.
-- Kept after their session ends, so a late refresh is told "session not found".
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  used INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE email_codes (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL COLLATE NOCASE,
  code_hash TEXT NOT NULL,
  sent_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0,
  flow_hash TEXT
);
CREATE INDEX email_codes_email ON email_codes(email);
CREATE TABLE flow_states (
  auth_code_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  code_challenge TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE dev_mailbox (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL COLLATE NOCASE,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  code TEXT,
  link TEXT,
  sent_at TEXT NOT NULL
);
CREATE TABLE profiles (
  id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  threat_protection_enabled INTEGER DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE client_errors (
  id INTEGER PRIMARY KEY,
  created_at TEXT NOT NULL,
  user_id TEXT,
  platform TEXT,
  app_version TEXT,
  area TEXT,
  message TEXT,
  detail TEXT
);
CREATE TABLE issued_peers (
  id TEXT PRIMARY KEY,
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  country_code TEXT NOT NULL,
  public_key TEXT NOT NULL,
  address TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (country_code, address)
);
CREATE TABLE dwm_assets (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  value TEXT NOT NULL COLLATE NOCASE,
  label TEXT,
  status TEXT NOT NULL,
  last_scanned_at TEXT,
  created_at TEXT NOT NULL,
  UNIQUE (user_id, kind, value)
);
CREATE TABLE dwm_hits (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  asset_id INTEGER NOT NULL REFERENCES dwm_assets(id) ON DELETE CASCADE,
  breach_name TEXT NOT NULL,
  seen_by_user_at TEXT,
  UNIQUE (asset_id, breach_name)
);
CREATE TABLE seeds_applied (name TEXT PRIMARY KEY);
)sql",
};

} // namespace

// All steps run within one db.transaction call, so the version row is read and written in the same
// transaction as the scripts.
int migrate(Database &db)
{
    return db.transaction([&] {
        // IF NOT EXISTS lets this run on every start, whether or not the folder already has the
        // table.
        db.executeScript("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const auto row = db.queryOne("SELECT version FROM schema_version");
        int version = row ? int(row->integer("version")) : 0;
        // A new folder gets its single version row here, starting at 0.
        if (!row)
            db.execute("INSERT INTO schema_version (version) VALUES (0)");
        // Example: a new folder at version 0 with one migration runs script 0 and stores 1. The
        // next start reads 1 and runs nothing.
        for (; version < int(kMigrations.size()); ++version)
            db.executeScript(kMigrations[std::size_t(version)]);
        // Written even when nothing ran, which leaves the stored value unchanged.
        db.execute("UPDATE schema_version SET version = ?", {std::int64_t(version)});
        return version;
    });
}

} // namespace orvo::devbackend
