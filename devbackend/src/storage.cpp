/*
 * Serves files from disk over HTTP for two route families: public storage objects below
 * /storage/v1/object/public/<bucket>/ and a fixed set of web site pages. Each handler returns
 * false when a request is not its own, so another handler can try it, and true once it has written
 * a response. Every file name goes through resolveInside before sendFile reads the whole file into
 * the response. resolveInside rejects hidden or dotted segments and any canonical path that falls
 * outside the root.
 */
#include "devbackend/src/storage.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

namespace orvo::devbackend {

namespace fs = std::filesystem;

namespace {

// Files larger than this many bytes (256 MiB) are not served; sendFile reports them as failures,
// which callers answer as not found.
constexpr std::uintmax_t kMaxObjectBytes = 256u * 1024 * 1024;

// The HTTP status is always 400; the status the client should act on travels as text in the body's
// "statusCode" field, next to code, error and message.
void storageError(httplib::Response &res, const std::string &statusCode, const std::string &code,
                  const std::string &error, const std::string &message)
{
    sendJson(res, 400, {{"statusCode", statusCode}, {"code", code}, {"error", error}, {"message", message}});
}

bool sendFile(httplib::Response &res, const std::string &path)
{
    std::error_code ec;
    // On a stat error file_size returns the all-ones value, which is also above the limit; the ec
    // test covers that case as well.
    if (fs::file_size(path, ec) > kMaxObjectBytes || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // The whole file is read into memory, so the size cap above bounds how much one request can
    // hold.
    bytes << in.rdbuf();
    res.status = 200;
    res.set_content(bytes.str(), Storage::contentTypeFor(path).c_str());
    res.set_header("Cache-Control", "no-cache");
    return true;
}

} // namespace

std::optional<std::string> Storage::resolveInside(const std::string &root, const std::string &relative)
{
    // Empty names and names longer than 1024 characters are refused before any file system call.
    if (relative.empty() || relative.size() > 1024)
        return std::nullopt;
    fs::path path = root;
    std::size_t start = 0;
    // Splits on '/' one segment at a time, so a leading, trailing or doubled slash yields an empty
    // segment and a refusal. For "a/b.png" the loop appends "a", then "b.png", and stops at npos.
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const std::string segment = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Hidden names stay private (the atomic writers' temporary files among them).
        if (segment.empty() || segment == "." || segment == ".." || segment.front() == '.'
            || segment.find('\\') != std::string::npos || segment.find('\0') != std::string::npos)
            return std::nullopt;
        path /= segment;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::error_code ec;
    const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
    const fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec)
        return std::nullopt;
    // Symbolic links inside the folder must not lead out of it either.
    const auto [rootEnd, unused] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), canonical.begin(), canonical.end());
    (void)unused;
    // Directories and other non-regular entries are refused even when they lie inside the root.
    if (rootEnd != canonicalRoot.end() || !fs::is_regular_file(canonical, ec))
        return std::nullopt;
    return canonical.string();
}

std::string Storage::contentTypeFor(const std::string &path)
{
    // The extension comparison is case-sensitive, so "logo.PNG" falls through to
    // application/octet-stream.
    const std::string extension = fs::path(path).extension().string();
    if (extension == ".json")
        return "application/json";
    if (extension == ".html" || extension == ".htm")
        return "text/html; charset=utf-8";
    if (extension == ".txt")
        return "text/plain; charset=utf-8";
    if (extension == ".css")
        return "text/css";
    if (extension == ".png")
        return "image/png";
    if (extension == ".svg")
        return "image/svg+xml";
    return "application/octet-stream";
}

bool Storage::handleStorage(const httplib::Request &req, httplib::Response &res)
{
    static const std::string prefix = "/storage/v1/object/public/";
    // Any other /storage/v1/ path is claimed and answered with NoSuchKey rather than passed on;
    // only paths outside /storage/v1/ return false.
    if (req.path.compare(0, prefix.size(), prefix) != 0) {
        if (req.path.compare(0, 12, "/storage/v1/") == 0) {
            storageError(res, "404", "NoSuchKey", "not_found", "Object not found");
            return true;
        }
        return false;
    }
    if (req.method != "GET" && req.method != "HEAD") {
        storageError(res, "405", "MethodNotAllowed", "method_not_allowed", "Only GET is served for public objects");
        return true;
    }
    const std::string rest = req.path.substr(prefix.size());
    const auto slash = rest.find('/');
    // Requires a non-empty bucket and a non-empty object name after it: "avatars/x.png" passes,
    // while "avatars", "/x.png" and "avatars/" do not.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) {
        storageError(res, "400", "InvalidKey", "invalid_key", "Invalid key");
        return true;
    }
    const std::string bucket = rest.substr(0, slash);
    std::error_code ec;
    if (bucket.find('\\') != std::string::npos || bucket.front() == '.'
        || !fs::is_directory(fs::path(ctx_.config.storageDir()) / bucket, ec)) {
        storageError(res, "404", "NoSuchBucket", "not_found", "Bucket not found");
        return true;
    }
    const auto file = resolveInside(ctx_.config.storageDir(), rest);
    // A name that fails resolution and a file that cannot be read or is too large get the same
    // not-found answer.
    if (!file || !sendFile(res, *file))
        storageError(res, "404", "NoSuchKey", "not_found", "Object not found");
    return true;
}

bool Storage::handleWebsite(const httplib::Request &req, httplib::Response &res)
{
    // Other methods and unknown paths return false so that later handlers can answer them.
    if (req.method != "GET" && req.method != "HEAD")
        return false;
    static const std::map<std::string, std::string> pages = {{"/", "index.html"},
                                                             {"/index.html", "index.html"},
                                                             {"/version.json", "version.json"},
                                                             {"/privacy", "privacy.html"},
                                                             {"/privacy.html", "privacy.html"},
                                                             {"/terms", "terms.html"},
                                                             {"/terms.html", "terms.html"}};
    const auto page = pages.find(req.path);
    if (page == pages.end())
        return false;
    // The data folder's site is tried first, so a page placed there shadows the seed folder's copy
    // of the same name.
    for (const std::string &root : {ctx_.config.dataDir + "/site", ctx_.config.seedDir + "/site"}) {
        if (const auto file = resolveInside(root, page->second); file && sendFile(res, *file))
            return true;
    }
    return false;
}

} // namespace orvo::devbackend
