/*
 * Loads and saves the service's store as one JSON file in the app-data folder. Reading goes from
 * the file through parseStore into a StoreData, and writing goes from a StoreData through
 * printStore back to the file, so both must use the same key names. The JSON root has three
 * sections: "leaderboards" and "achievements" are arrays that keep their order, and "players" is
 * an object keyed by player. Parsing is all or nothing: one malformed entry rejects the whole
 * text. Nothing is cached here, so each readStore call opens the file again, and failures come
 * back as an Error.
 */
#include "platform/GameKit/GameKitStore.h"

#include "io/IOException.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/AppDataOutputStream.h"
#include "lang/Exception.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

namespace gamekit::detail {

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Every failure in reading or writing shares this domain and code, so only the description tells
// callers what went wrong.
Error storeError(const std::string& what) {
    return Error{GKErrorDomain, GKErrorUnknown, what};
}

// A missing or non-string member reads as empty text, which makes the fields fetched this way
// optional, unlike the category and identifier that parseStore insists on.
std::string textOf(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

/// Whole numbers that a double holds exactly.
bool wholeNumber(const cJSON* item, int64_t& value) {
    // The value is written only on success. 1200 is accepted, while 12.5, the string "1200" and
    // 1e16 are refused; the limit lies just below 2^53, above which neighbouring integers merge in
    // a double.
    if (!cJSON_IsNumber(item))
        return false;
    const double number = item->valuedouble;
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.007e15)
        return false;
    value = static_cast<int64_t>(number);
    return true;
}

} // namespace

// The three sections are read in turn. A section that is absent leaves its part of the result
// empty, while one of the wrong JSON type rejects the text.
std::optional<StoreData> parseStore(const std::string& text) {
    // The length is passed along, so parsing does not depend on a terminating zero. The tree is
    // freed on each return path, so strings must be copied out of it before then.
    const Json root(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
    if (!cJSON_IsObject(root.get()))
        return std::nullopt;
    StoreData data;
    const cJSON* boards = cJSON_GetObjectItemCaseSensitive(root.get(), "leaderboards");
    if (boards && !cJSON_IsArray(boards))
        return std::nullopt;
    const cJSON* entry = nullptr;
    // The loop macro runs zero times for a null array, which is how an absent section passes
    // through without a check of its own.
    cJSON_ArrayForEach(entry, boards) {
        const cJSON* category = cJSON_GetObjectItemCaseSensitive(entry, "category");
        if (!cJSON_IsObject(entry) || !cJSON_IsString(category))
            return std::nullopt;
        StoreData::Board board{category->valuestring, textOf(entry, "title"), {}};
        const cJSON* scores = cJSON_GetObjectItemCaseSensitive(entry, "scores");
        if (scores && !cJSON_IsObject(scores))
            return std::nullopt;
        const cJSON* score = nullptr;
        cJSON_ArrayForEach(score, scores) {
            int64_t value = 0;
            if (!wholeNumber(score, value))
                return std::nullopt;
            // If a player appears twice in one leaderboard, the later value wins; it is not
            // compared with the earlier one.
            board.scores[score->string] = value;
        }
        data.boards.push_back(std::move(board));
    }
    const cJSON* descriptions = cJSON_GetObjectItemCaseSensitive(root.get(), "achievements");
    if (descriptions && !cJSON_IsArray(descriptions))
        return std::nullopt;
    cJSON_ArrayForEach(entry, descriptions) {
        const cJSON* identifier = cJSON_GetObjectItemCaseSensitive(entry, "identifier");
        if (!cJSON_IsObject(entry) || !cJSON_IsString(identifier))
            return std::nullopt;
        // Hidden is true only for the JSON literal true; a missing member or the number 1 reads as
        // false.
        data.descriptions.push_back(
            {identifier->valuestring, textOf(entry, "title"), textOf(entry, "achievedDescription"),
             cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(entry, "hidden")) != 0});
    }
    const cJSON* players = cJSON_GetObjectItemCaseSensitive(root.get(), "players");
    if (players && !cJSON_IsObject(players))
        return std::nullopt;
    const cJSON* player = nullptr;
    cJSON_ArrayForEach(player, players) {
        if (!cJSON_IsObject(player))
            return std::nullopt;
        // Creating the entry before looking at its members keeps a player whose object is empty,
        // so that player survives a read followed by a write.
        std::map<std::string, double>& progress = data.achievements[player->string];
        const cJSON* achievement = nullptr;
        cJSON_ArrayForEach(achievement, player) {
            if (!cJSON_IsNumber(achievement) || !std::isfinite(achievement->valuedouble))
                return std::nullopt;
            progress[achievement->string] = achievement->valuedouble;
        }
    }
    return data;
}

// Builds the tree that parseStore reads. Whatever is attached to the tree belongs to root and is
// freed with it, so the raw pointers here need no cleanup of their own.
std::string printStore(const StoreData& data) {
    Json root(cJSON_CreateObject(), &cJSON_Delete);
    cJSON* boards = cJSON_AddArrayToObject(root.get(), "leaderboards");
    for (const StoreData::Board& board : data.boards) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "category", board.category.c_str());
        cJSON_AddStringToObject(entry, "title", board.title.c_str());
        cJSON* scores = cJSON_AddObjectToObject(entry, "scores");
        for (const auto& [player, value] : board.scores)
            cJSON_AddNumberToObject(scores, player.c_str(), static_cast<double>(value));
        // The entry was created detached, and this call hands its ownership to the array; without
        // it the entry would be missing from the text and leak.
        cJSON_AddItemToArray(boards, entry);
    }
    cJSON* descriptions = cJSON_AddArrayToObject(root.get(), "achievements");
    for (const AchievementDescription& description : data.descriptions) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "identifier", description.identifier.c_str());
        cJSON_AddStringToObject(entry, "title", description.title.c_str());
        cJSON_AddStringToObject(entry, "achievedDescription",
                                description.achievedDescription.c_str());
        cJSON_AddBoolToObject(entry, "hidden", description.hidden);
        cJSON_AddItemToArray(descriptions, entry);
    }
    cJSON* players = cJSON_AddObjectToObject(root.get(), "players");
    for (const auto& [player, progress] : data.achievements) {
        cJSON* entry = cJSON_AddObjectToObject(players, player.c_str());
        for (const auto& [identifier, percent] : progress)
            cJSON_AddNumberToObject(entry, identifier.c_str(), percent);
    }
    // cJSON allocates this buffer apart from the tree, so it is copied and then released with
    // cJSON_free.
    char* text = cJSON_Print(root.get());
    std::string out = text ? text : "";
    cJSON_free(text);
    out.push_back('\n');
    return out;
}

std::optional<StoreData> readStore(std::optional<Error>& error) {
    std::string path;
    try {
        path = io::detail::rootedPath(io::detail::appdataPath(), Service::kStoreFile);
    } catch (const io::IOException& e) {
        error = storeError(e.getMessage().format());
        return std::nullopt;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // A file that does not exist is a normal first start and gives empty data without an
        // error; other reasons for a failed open are reported.
        if (errno == ENOENT)
            return StoreData{};
        error = storeError(std::string("Cannot read ") + Service::kStoreFile);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the stream's error flag decides, and it
    // has to be read before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    std::optional<StoreData> data = failed ? std::nullopt : parseStore(text);
    if (!data)
        error = storeError(std::string(Service::kStoreFile) + " is damaged");
    return data;
}

bool writeStore(const StoreData& data, std::optional<Error>& error) {
    try {
        // The text is built in full before the stream is opened. An exception from write skips
        // commit and ends in the handler below.
        const std::string text = printStore(data);
        io::AppDataOutputStream out(Service::kStoreFile);
        out.write(text.data(), static_cast<int>(text.size()));
        out.commit();
        return true;
    } catch (const lang::Exception& e) {
        error = storeError(e.getMessage().format());
        return false;
    }
}

} // namespace gamekit::detail
