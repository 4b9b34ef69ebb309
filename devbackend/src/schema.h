#pragma once
// The database schema, applied as numbered migrations so an older data folder is brought forward.

namespace orvo::devbackend {

class Database;

// Applies every migration the database has not seen yet; answers the schema version reached.
int migrate(Database &db);

} // namespace orvo::devbackend
