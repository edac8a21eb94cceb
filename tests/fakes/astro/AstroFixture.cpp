#include "fakes/astro/AstroFixture.h"

#include <png.h>
#include <sqlite3.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace AstroFixture {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kAstroEpoch = 978307200;

class Connection {
public:
    explicit Connection(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) fail("open");
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "";
            sqlite3_free(error);
            throw std::runtime_error("fixture SQL failed: " + text + " in " + sql);
        }
    }

    // Inserts one row; blobs are passed separately by column index.
    void insert(const std::string& table, const std::vector<std::string>& names, const std::vector<Cell>& values,
                const std::map<std::size_t, std::string>& blobs = {}) {
        std::string sql = "INSERT INTO \"" + table + "\" (";
        std::string marks;
        for (std::size_t i = 0; i < names.size(); ++i) {
            sql += (i ? "," : "") + names[i];
            marks += i ? ",?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail(sql);
        for (std::size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i) + 1, values[i]);
        for (const auto& [index, bytes] : blobs)
            sqlite3_bind_blob64(statement, static_cast<int>(index) + 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) fail(sql);
    }

    sqlite3* handle() const { return db_; }

    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("fixture: " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
    }

    static void bind(sqlite3_stmt* statement, int index, const Cell& value) {
        if (value.is_null()) sqlite3_bind_null(statement, index);
        else if (value.is_number_integer()) sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
        else if (value.is_number()) sqlite3_bind_double(statement, index, value.get<double>());
        else if (value.is_string()) sqlite3_bind_text(statement, index, value.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
        else throw std::runtime_error("fixture: unsupported cell");
    }

private:
    sqlite3* db_ = nullptr;
};

struct Column {
    std::string name;
    std::string type;
};

// Creates a table without the omitted columns; returns the columns kept.
std::vector<std::string> createTable(Connection& db, const Model& model, const std::string& table,
                                     const std::vector<Column>& columns, const std::string& key = "") {
    std::string sql = "CREATE TABLE \"" + table + "\" (";
    std::vector<std::string> kept;
    for (const auto& column : columns) {
        if (model.omit.count(table + "." + column.name)) continue;
        sql += (kept.empty() ? "" : ", ") + column.name + " " + column.type;
        kept.push_back(column.name);
    }
    if (!key.empty()) sql += ", " + key;
    db.exec(sql + ")");
    return kept;
}

// Inserts the named cells of a row that the table kept.
void insertRow(Connection& db, const std::string& table, const std::vector<std::string>& kept,
               const std::vector<std::pair<std::string, Cell>>& cells,
               const std::optional<std::pair<std::string, std::string>>& blob = std::nullopt) {
    std::vector<std::string> names;
    std::vector<Cell> values;
    std::map<std::size_t, std::string> blobs;
    auto keptColumn = [&](const std::string& name) { return std::find(kept.begin(), kept.end(), name) != kept.end(); };
    for (const auto& [name, value] : cells) {
        if (!keptColumn(name)) continue;
        names.push_back(name);
        values.push_back(value);
    }
    if (blob && keptColumn(blob->first)) {
        blobs[names.size()] = blob->second;
        names.push_back(blob->first);
        values.push_back(nullptr);
    }
    db.insert(table, names, values, blobs);
}

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

const std::vector<Column> kApplication = {
    {"Z_PK", "INTEGER PRIMARY KEY"}, {"Z_ENT", "INTEGER"}, {"Z_OPT", "INTEGER"},
    {"ZAPPID", ""}, {"ZNAME", "VARCHAR"}, {"ZICON", "BLOB"}};
const std::vector<Column> kKeyword = {
    {"Z_PK", "INTEGER PRIMARY KEY"}, {"Z_ENT", "INTEGER"}, {"Z_OPT", "INTEGER"}, {"ZAPPLICATION", "INTEGER"},
    {"ZSTORE", "VARCHAR"}, {"ZTEXT", "VARCHAR"}, {"ZPOPULARITY", "INTEGER"}, {"ZLASTUPDATE", "TIMESTAMP"},
    {"ZDIFFICULTY", "INTEGER"}, {"ZNOTE", "VARCHAR"}};
const std::vector<Column> kDataPoint = {
    {"Z_PK", "INTEGER PRIMARY KEY"}, {"Z_ENT", "INTEGER"}, {"Z_OPT", "INTEGER"},
    {"ZKEYWORD", "INTEGER"}, {"ZDATE", "TIMESTAMP"}, {"ZRANKING", "INTEGER"}};
const std::vector<Column> kRating = {
    {"Z_PK", "INTEGER PRIMARY KEY"}, {"Z_ENT", "INTEGER"}, {"Z_OPT", "INTEGER"}, {"ZSTORE", "VARCHAR"}};
const std::vector<Column> kRatingPoint = {
    {"Z_PK", "INTEGER PRIMARY KEY"}, {"Z_ENT", "INTEGER"}, {"Z_OPT", "INTEGER"}, {"ZRATING", "INTEGER"},
    {"ZDATE", "TIMESTAMP"}, {"ZAVERAGEUSERRATING", "FLOAT"}, {"ZUSERRATINGCOUNT", "INTEGER"}};
const std::vector<Column> kTag = {
    {"Z_PK", "INTEGER PRIMARY KEY"}, {"Z_ENT", "INTEGER"}, {"Z_OPT", "INTEGER"}, {"ZNAME", "VARCHAR"}};

// Tables of every store, whatever the model holds.
struct Tables {
    std::vector<std::string> apps, keywords, points, ratings, ratingPoints, tags;
};

Tables createSchema(Connection& db, const Model& model) {
    Tables t;
    t.apps = createTable(db, model, "ZAPPLICATION", kApplication);
    t.keywords = createTable(db, model, "ZKEYWORD", kKeyword);
    if (model.dataPointTable) t.points = createTable(db, model, "ZDATAPOINT", kDataPoint);
    t.ratings = createTable(db, model, "ZRATING", kRating);
    t.ratingPoints = createTable(db, model, "ZRATINGDATAPOINT", kRatingPoint);
    t.tags = createTable(db, model, "ZTAG", kTag);
    const Entities& e = model.entities;
    std::string a = std::to_string(e.application), r = std::to_string(e.rating);
    std::string k = std::to_string(e.keyword), g = std::to_string(e.tag);
    db.exec("CREATE TABLE " + ratingJoinTable(e) + " (Z_" + a + "APPLICATIONS INTEGER, Z_" + r +
            "RATINGS INTEGER, PRIMARY KEY (Z_" + a + "APPLICATIONS, Z_" + r + "RATINGS))");
    db.exec("CREATE TABLE " + tagJoinTable(e) + " (Z_" + k + "KEYWORDS INTEGER, Z_" + g + "TAGS INTEGER, PRIMARY KEY (Z_" +
            k + "KEYWORDS, Z_" + g + "TAGS))");
    db.exec("CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB)");
    if (model.primaryKeyTable) {
        // Given rows may hold numbers of any type, so Z_ENT then has no type of its own.
        db.exec(model.primaryKeyRows ? "CREATE TABLE Z_PRIMARYKEY (Z_ENT, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER)"
                                     : "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER "
                                       "INTEGER, Z_MAX INTEGER)");
        std::vector<std::pair<Cell, Cell>> rows = model.primaryKeyRows.value_or(std::vector<std::pair<Cell, Cell>>{
            {"Application", e.application}, {"DataPoint", e.dataPoint}, {"Keyword", e.keyword},
            {"Rating", e.rating}, {"RatingDataPoint", e.ratingDataPoint}, {"Tag", e.tag}});
        for (const auto& [name, number] : rows)
            db.insert("Z_PRIMARYKEY", {"Z_NAME", "Z_ENT", "Z_SUPER", "Z_MAX"}, {name, number, 0, 0});
    }
    return t;
}

plist_t classInfo(const std::string& name) {
    plist_t info = plist_new_dict();
    plist_dict_set_item(info, "$classname", plist_new_string(name.c_str()));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string(name.c_str()));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(info, "$classes", classes);
    return info;
}

// A binary keyed archive of `objects` whose root is object 1; takes `objects`.
std::string keyedArchive(plist_t objects) {
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", objects);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    std::string out(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(archive);
    return out;
}

}  // namespace

double date(const std::string& utc) {
    std::tm parts{};
    if (!strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%S", &parts)) throw std::runtime_error("fixture: bad date " + utc);
    return static_cast<double>(timegm(&parts) - kAstroEpoch);
}

std::string ratingJoinTable(const Entities& e) { return "Z_" + std::to_string(e.application) + "RATINGS"; }
std::string tagJoinTable(const Entities& e) { return "Z_" + std::to_string(e.keyword) + "TAGS"; }

void write(const fs::path& file, const Model& model) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ignored);
    Connection db(file);
    db.exec("BEGIN");
    Tables t = createSchema(db, model);
    const Entities& e = model.entities;
    for (const auto& app : model.apps) {
        std::optional<std::pair<std::string, std::string>> icon;
        if (app.icon) icon.emplace("ZICON", *app.icon);
        insertRow(db, "ZAPPLICATION", t.apps,
                  {{"Z_PK", app.pk}, {"Z_ENT", e.application}, {"Z_OPT", 1}, {"ZAPPID", app.appId}, {"ZNAME", app.name}},
                  icon);
    }
    for (const auto& k : model.keywords)
        insertRow(db, "ZKEYWORD", t.keywords,
                  {{"Z_PK", k.pk}, {"Z_ENT", e.keyword}, {"Z_OPT", 1}, {"ZAPPLICATION", k.app}, {"ZSTORE", k.store},
                   {"ZTEXT", k.text}, {"ZPOPULARITY", k.popularity}, {"ZLASTUPDATE", k.lastUpdate},
                   {"ZDIFFICULTY", k.difficulty}, {"ZNOTE", k.note}});
    for (const auto& p : model.points)
        insertRow(db, "ZDATAPOINT", t.points,
                  {{"Z_ENT", e.dataPoint}, {"Z_OPT", 1}, {"ZKEYWORD", p.keyword}, {"ZDATE", p.date},
                   {"ZRANKING", p.ranking}});
    for (const auto& r : model.ratings)
        insertRow(db, "ZRATING", t.ratings, {{"Z_PK", r.pk}, {"Z_ENT", e.rating}, {"Z_OPT", 1}, {"ZSTORE", r.store}});
    for (const auto& p : model.ratingPoints)
        insertRow(db, "ZRATINGDATAPOINT", t.ratingPoints,
                  {{"Z_ENT", e.ratingDataPoint}, {"Z_OPT", 1}, {"ZRATING", p.rating}, {"ZDATE", p.date},
                   {"ZAVERAGEUSERRATING", p.average}, {"ZUSERRATINGCOUNT", p.count}});
    for (const auto& g : model.tags)
        insertRow(db, "ZTAG", t.tags, {{"Z_PK", g.pk}, {"Z_ENT", e.tag}, {"Z_OPT", 1}, {"ZNAME", g.name}});
    std::string a = std::to_string(e.application), r = std::to_string(e.rating);
    for (const auto& [app, rating] : model.appRatings)
        db.insert(ratingJoinTable(e), {"Z_" + a + "APPLICATIONS", "Z_" + r + "RATINGS"}, {app, rating});
    std::string k = std::to_string(e.keyword), g = std::to_string(e.tag);
    for (const auto& [keyword, tag] : model.keywordTags)
        db.insert(tagJoinTable(e), {"Z_" + k + "KEYWORDS", "Z_" + g + "TAGS"}, {keyword, tag});
    if (!model.extraSql.empty()) db.exec(model.extraSql);
    db.exec("COMMIT");
}

void writeToWal(const fs::path& file, const std::string& sql) {
    Connection db(file);
    db.exec("PRAGMA journal_mode=WAL");
    int off = 0;
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off);
    db.exec("PRAGMA wal_autocheckpoint=0");
    db.exec(sql);
}

void generate(const fs::path& file, int apps, int keywords, std::int64_t points) {
    Model model;
    write(file, model);
    Connection db(file);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    for (int a = 1; a <= apps; ++a)
        db.insert("ZAPPLICATION", {"Z_PK", "Z_ENT", "Z_OPT", "ZAPPID", "ZNAME"},
                  {a, 1, 1, 1000000000 + a, "App " + std::to_string(a)});
    static const char* stores[] = {"us", "gb", "de", "fr"};
    const double start = date("2024-01-01T06:00:00");
    for (int k = 1; k <= keywords; ++k)
        db.insert("ZKEYWORD",
                  {"Z_PK", "Z_ENT", "Z_OPT", "ZAPPLICATION", "ZSTORE", "ZTEXT", "ZPOPULARITY", "ZLASTUPDATE",
                   "ZDIFFICULTY"},
                  {k, 3, 1, 1 + k % apps, stores[k % 4], "keyword " + std::to_string(k), 5 + k % 60,
                   start + 86400.0 * (k % 30), k % 100});
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.handle(), "INSERT INTO ZDATAPOINT (Z_ENT, Z_OPT, ZKEYWORD, ZDATE, ZRANKING) VALUES (2,1,?,?,?)",
                       -1, &statement, nullptr);
    const std::int64_t perKeyword = std::max<std::int64_t>(1, points / keywords);
    for (std::int64_t i = 0; i < points; ++i) {
        std::int64_t keyword = 1 + i / perKeyword % keywords;
        std::int64_t n = i % perKeyword;
        sqlite3_bind_int64(statement, 1, keyword);
        sqlite3_bind_double(statement, 2, start + 86400.0 * (n / 2) + 3600.0 * (n % 2));
        sqlite3_bind_int64(statement, 3, 1 + (i * 7) % 1200);
        if (sqlite3_step(statement) != SQLITE_DONE) db.fail("data point");
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    db.exec("COMMIT");
}

std::string png(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 200, pixels[i + 1] = 40, pixels[i + 2] = 90, pixels[i + 3] = 255;
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("fixture: png");
    out.resize(size);
    return out;
}

std::string tiff(int width, int height) {
    fs::path path = fs::temp_directory_path() / ("astro-fixture-" + std::to_string(::getpid()) + ".tiff");
    TIFF* out = TIFFOpen(path.c_str(), "w");
    if (!out) throw std::runtime_error("fixture: tiff");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, extra);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    for (std::size_t i = 0; i < row.size(); i += 4) row[i] = 20, row[i + 1] = 120, row[i + 2] = 220, row[i + 3] = 255;
    for (int y = 0; y < height; ++y) TIFFWriteScanline(out, row.data(), static_cast<std::uint32_t>(y), 0);
    TIFFClose(out);
    std::string bytes = readAll(path);
    fs::remove(path);
    return bytes;
}

std::string jpeg(int width, int height) {
    tjhandle handle = tjInitCompress();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 128);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &data, &size, TJSAMP_444, 90, 0) != 0)
        throw std::runtime_error("fixture: jpeg");
    std::string out(reinterpret_cast<char*>(data), size);
    tjFree(data);
    tjDestroy(handle);
    return out;
}

std::string archivedImage(const std::string& imageData, const std::string& rootClass) {
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));  // 0
    plist_t image = plist_new_dict();                               // 1
    plist_dict_set_item(image, "NSReps", plist_new_uid(2));
    plist_dict_set_item(image, "NSSize", plist_new_string("{64, 64}"));
    plist_dict_set_item(image, "$class", plist_new_uid(6));
    plist_array_append_item(objects, image);
    plist_t reps = plist_new_dict();  // 2
    plist_t repList = plist_new_array();
    plist_array_append_item(repList, plist_new_uid(3));
    plist_dict_set_item(reps, "NS.objects", repList);
    plist_dict_set_item(reps, "$class", plist_new_uid(7));
    plist_array_append_item(objects, reps);
    plist_t rep = plist_new_dict();  // 3: (representation kind, data)
    plist_t pair = plist_new_array();
    plist_array_append_item(pair, plist_new_uid(4));
    plist_array_append_item(pair, plist_new_uid(5));
    plist_dict_set_item(rep, "NS.objects", pair);
    plist_dict_set_item(rep, "$class", plist_new_uid(8));
    plist_array_append_item(objects, rep);
    plist_array_append_item(objects, plist_new_uint(0));                                   // 4
    plist_array_append_item(objects, plist_new_data(imageData.data(), imageData.size()));  // 5
    plist_array_append_item(objects, classInfo(rootClass));                                // 6
    plist_array_append_item(objects, classInfo("NSMutableArray"));                         // 7
    plist_array_append_item(objects, classInfo("NSArray"));                                // 8

    return keyedArchive(objects);
}

std::string cyclicArchive() {
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "self", plist_new_uid(1));
    plist_dict_set_item(root, "next", plist_new_uid(2));
    plist_dict_set_item(root, "$class", plist_new_uid(3));
    plist_array_append_item(objects, root);
    plist_t next = plist_new_dict();
    plist_dict_set_item(next, "back", plist_new_uid(1));
    plist_array_append_item(objects, next);
    plist_array_append_item(objects, classInfo("NSImage"));
    return keyedArchive(objects);
}

std::string pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "not a PNG";
    auto be32 = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        return (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
}

}  // namespace AstroFixture
